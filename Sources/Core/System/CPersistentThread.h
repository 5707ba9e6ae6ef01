// Pooled worker threads: a CPersistentThread stays alive between parallel passes, waiting on its
// wake-up event, and runs one CWorkerThread job each time a pass starts it. Idle threads wait in
// the process-wide free list; CWorkerThreadPool lends them to one pass at a time.
#pragma once

#include "Core/System/CThread.h"

namespace qlx {

class CCriticalSection;
class CWorkerThread;

class CPersistentThreadBase : public CThread {
public:
    using CThread::CThread;

    // Marks the thread busy and wakes it to run its job once.
    virtual void startJob() = 0;
};

class CPersistentThread : public CPersistentThreadBase {
public:
    explicit CPersistentThread(const CFlexString& name) : CPersistentThreadBase(name) {}
    // Deletes the rest of its free-list chain (deleting the head deletes the list), stops the
    // thread and deletes its job.
    ~CPersistentThread() override;

    void startJob() override;

private:
    friend class CWorkerThreadPool;

    [[nodiscard]] CErrorChain* run() override;
    // Joins the pool: its lock, event and waiting flag serve this thread until it is released.
    void attachToPool(CCriticalSection* poolLock, CAutoResetEvent* poolEvent, bool* isPoolWaiting);
    // Gives the thread a new job, deleting the one it still holds.
    void setJob(CWorkerThread* job);

    CPersistentThread* mNext = nullptr;       // free-list link
    CCriticalSection* mPoolLock = nullptr;     // of the pool it serves
    CWorkerThread* mJob = nullptr;             // owned
    CAutoResetEvent* mPoolEvent = nullptr;
    bool* mIsPoolWaiting = nullptr;
    bool mIsBusy = false;                      // under the pool lock
};

} // namespace qlx
