// The threads that one parallel pass borrows from the process-wide free list of persistent
// threads: the pass adds one job per thread it wants, starts them, works on its own share on the
// calling thread, waits, and releases the threads for the next pass. Built on the stack of the
// pass and used by that one thread; no lock is held while a job runs.
//
//     CWorkerThreadPool pool;
//     for (...) if (CErrorChain* error = pool.addJob(new CMyJob(...))) { logError(error); discardError(error); }
//     pool.startJobs();
//     ... the caller's share ...
//     CErrorChain* error = pool.waitJobs(true);
//     pool.releaseThreads();
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Platform/AutoResetEvent.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

class CErrorChain;
class CPersistentThread;
class CWorkerThread;

class CWorkerThreadPool {
public:
    CWorkerThreadPool() = default;
    // Releases the threads still borrowed.
    ~CWorkerThreadPool();
    CWorkerThreadPool(const CWorkerThreadPool&) = delete;
    CWorkerThreadPool& operator=(const CWorkerThreadPool&) = delete;

    // Takes ownership of job and gives it to an idle persistent thread, or to a new one named
    // "worker-thread" when none is idle. When no thread can be started the job is deleted and
    // the error returned; the pass may go on with fewer threads.
    [[nodiscard]] CErrorChain* addJob(CWorkerThread* job);
    // Starts every job, in the order they were added.
    void startJobs();
    // Waits until every job has finished. With returnsError, the first error of a finished job
    // (in the order added) is returned at once, while other jobs may still run; without it each
    // error is written to the debug log and deleted. An error is returned or logged only once.
    [[nodiscard]] CErrorChain* waitJobs(bool returnsError);
    // Waits for every job (errors still held are logged), deletes the jobs and puts the threads
    // back on the free list, the last one first in line.
    void releaseThreads();

    int getThreadCount() const { return mThreads.count(); }

    // Stops and deletes every idle persistent thread; later passes make new ones. Run when the
    // user interface shuts down, and at process exit.
    static void destroyFreeThreads();
    // Idle persistent threads waiting in the free list.
    static int countFreeThreads();

private:
    // An idle thread from the free list, or a new started one; null with the error when none can
    // be started.
    static CPersistentThread* takeFreeThread(CErrorChain*& error);

    CCriticalSection mLock;
    CInlineArray<CPersistentThread*> mThreads;
    CAutoResetEvent mEvent;
    bool mIsWaiting = false; // under mLock: the pass sleeps on mEvent
};

} // namespace qlx
