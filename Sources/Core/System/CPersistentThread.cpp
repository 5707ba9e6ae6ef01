#include "Core/System/CPersistentThread.h"

#include "Core/System/CWorkerThread.h"
#include "Platform/CCriticalSection.h"


namespace qlx {

CPersistentThread::~CPersistentThread()
{
    delete next_;
    stopThread();
    delete job_;
}

void CPersistentThread::startJob()
{
    enterBySpinning(*poolLock_);
    isBusy_ = true;
    poolLock_->leave();
    wakeUp();
}

CErrorChain* CPersistentThread::run()
{
    for (;;) {
        getWakeUpEvent().wait();
        if (isStopRequested())
            return nullptr;
        job_->keepError(job_->run());
        // The pass may destroy the pool as soon as it sees the last job done, so nothing of the
        // pool is touched after its lock is left.
        enterBySpinning(*poolLock_);
        isBusy_ = false;
        if (*isPoolWaiting_) {
            *isPoolWaiting_ = false;
            poolEvent_->signal();
        }
        poolLock_->leave();
    }
}

void CPersistentThread::attachToPool(CCriticalSection* poolLock, CAutoResetEvent* poolEvent, bool* isPoolWaiting)
{
    poolLock_ = poolLock;
    poolEvent_ = poolEvent;
    isPoolWaiting_ = isPoolWaiting;
}

void CPersistentThread::setJob(CWorkerThread* job)
{
    delete job_;
    job_ = job;
}

} // namespace qlx
