// One running conversion job of the process-manager window: the key its events carry, the title
// its progress item shows, and the job itself. Owned by the scheduler's job list; UI thread.
#pragma once

#include "Apps/zentrova/Job/CProcessorBase.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

struct CProcessJob : CPooled {
    CProcessJob() = default;
    CProcessJob(const CProcessJob&) = delete;
    CProcessJob& operator=(const CProcessJob&) = delete;
    // Deleting a job joins its thread first, so nothing of the job goes while its body runs.
    ~CProcessJob() { delete processor; }

    std::int32_t processId = 0; // the task's processId
    CFlexString title;          // the task's input file
    CProcessorBase* processor = nullptr; // owned; null only until it is made
};

} // namespace qlx
