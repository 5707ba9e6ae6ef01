/*
 * Hands out rescalers from one process-wide list, last in first out, so the buffers given back
 * most recently serve next.
 */
#include "Other/Image/CRescalerList.h"

#include "Other/Image/CLanczosScaler.h"

namespace qlx {
namespace {

constinit CRescalerList gRescalers;

} // namespace

CRescalerList& CRescalerList::instance() { return gRescalers; }

CRescalerList::~CRescalerList()
{
    while (CLanczosScaler* scaler = mHead) {
        mHead = scaler->mNext;
        delete scaler;
    }
}

CLanczosScaler* CRescalerList::take()
{
    {
        CSpinLock lock(mLock);
        if (CLanczosScaler* scaler = mHead) {
            mHead = scaler->mNext;
            scaler->mNext = nullptr;
            return scaler;
        }
    }
    // Reached only after the inner block has released the lock, so that no other thread spins
    // during the allocation.
    return new CLanczosScaler();
}

void CRescalerList::give(CLanczosScaler* scaler)
{
    CSpinLock lock(mLock);
    scaler->mNext = mHead;
    mHead = scaler;
}

} // namespace qlx
