#include "Core/System/CPersistentThread.h"

#include "Core/System/CWorkerThread.h"
#include "Platform/CCriticalSection.h"


namespace qlx {

CPersistentThread::~CPersistentThread()
{
    delete mNext;
    stopThread();
    delete mJob;
}

void CPersistentThread::startJob()
{
    enterBySpinning(*mPoolLock);
    mIsBusy = true;
    mPoolLock->leave();
    wakeUp();
}

CErrorChain* CPersistentThread::run()
{
    for (;;) {
        getWakeUpEvent().wait();
        if (isStopRequested())
            return nullptr;
        mJob->keepError(mJob->run());
        // The pass may destroy the pool as soon as it sees the last job done, so nothing of the
        // pool is touched after its lock is left.
        enterBySpinning(*mPoolLock);
        mIsBusy = false;
        if (*mIsPoolWaiting) {
            *mIsPoolWaiting = false;
            mPoolEvent->signal();
        }
        mPoolLock->leave();
    }
}

void CPersistentThread::attachToPool(CCriticalSection* poolLock, CAutoResetEvent* poolEvent, bool* isPoolWaiting)
{
    mPoolLock = poolLock;
    mPoolEvent = poolEvent;
    mIsPoolWaiting = isPoolWaiting;
}

void CPersistentThread::setJob(CWorkerThread* job)
{
    delete mJob;
    mJob = job;
}

} // namespace qlx
