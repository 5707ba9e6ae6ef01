// CRescalerList: the process-wide image-scale lock and the free list of pooled rescalers it guards
// together with the scaled copies of every layer. Rescalers keep their kernels and buffers between
// uses; one is made whenever the list is empty and all are deleted at exit. Any thread.
#pragma once

#include "Platform/CCriticalSection.h"

namespace qlx {

class CLanczosScaler;

class CRescalerList {
public:
    constexpr CRescalerList() = default;
    CRescalerList(const CRescalerList&) = delete;
    CRescalerList& operator=(const CRescalerList&) = delete;
    ~CRescalerList();

    // The lock of the scaled copies and of this list; entered by spinning, held for a few steps.
    CCriticalSection& getLock() { return mLock; }
    // The last rescaler given back, or a new one; call without the lock.
    CLanczosScaler* take();
    void give(CLanczosScaler* scaler);

    static CRescalerList& instance();

private:
    CCriticalSection mLock;
    CLanczosScaler* mHead = nullptr;
};

} // namespace qlx
