// The process-wide state of the threads (internal to CThread and CWorkerThreadPool): the names
// of the running named threads and the free list of idle persistent threads, each under its own
// lock. Constant-initialised, so it is there before any static constructor runs and goes after
// every other static; at process exit it stops and deletes the idle threads first.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CPersistentThread;

struct CThreadRegistry {
    static constexpr std::uint32_t kSpinCount = 2000;

    constexpr CThreadRegistry() = default;
    ~CThreadRegistry();

    static CThreadRegistry& get();

    CCriticalSection nameLock{kSpinCount};
    CTreeMap<std::uint32_t, CFlexString> names;
    CCriticalSection freeListLock{kSpinCount};
    CPersistentThread* freeList = nullptr; // linked through next
};

} // namespace qlx
