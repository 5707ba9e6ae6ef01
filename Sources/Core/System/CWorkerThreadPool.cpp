/*
 * Lends persistent threads to parallel passes and takes them back, so that later passes can reuse
 * them. addJob pops an idle thread off the registry's free list or starts a new one, startJobs
 * sets them going, waitJobs sleeps until none is busy, and releaseThreads pushes them back. The
 * registry's freeListLock guards the list shared by the process; the pool's mLock guards the busy
 * state and waiting flag of one pass.
 */
#include "Core/System/CWorkerThreadPool.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/System/CPersistentThread.h"
#include "Core/System/CWorkerThread.h"
#include "Core/System/ThreadRegistry.h"

namespace qlx {

namespace {

constexpr const char* kWorkerThreadName = "worker-thread";

} // namespace

CThreadRegistry& CThreadRegistry::get()
{
    static constinit CThreadRegistry registry;
    return registry;
}

CThreadRegistry::~CThreadRegistry()
{
    delete freeList; // stops and joins every idle thread while the name map still exists
    freeList = nullptr;
}

CPersistentThread* CWorkerThreadPool::takeFreeThread(CErrorChain*& error)
{
    CThreadRegistry& registry = CThreadRegistry::get();
    CCriticalSectionLock lock(registry.freeListLock);
    if (CPersistentThread* thread = registry.freeList) {
        registry.freeList = thread->mNext;
        thread->mNext = nullptr;
        return thread;
    }
    auto* thread = new CPersistentThread(kWorkerThreadName);
    if ((error = thread->runThread(false))) {
        delete thread;
        return nullptr;
    }
    return thread;
}

CWorkerThreadPool::~CWorkerThreadPool()
{
    releaseThreads();
}

CErrorChain* CWorkerThreadPool::addJob(CWorkerThread* job)
{
    CErrorChain* error = nullptr;
    CPersistentThread* thread = takeFreeThread(error);
    if (!thread) {
        // The pool owns the job from the call on, so it must go here too.
        delete job;
        return QLX_PASS(error);
    }
    thread->attachToPool(&mLock, &mEvent, &mIsWaiting);
    thread->setJob(job);
    mThreads.append(thread);
    return nullptr;
}

void CWorkerThreadPool::startJobs()
{
    for (CPersistentThread* thread : mThreads)
        thread->startJob();
}

CErrorChain* CWorkerThreadPool::waitJobs(bool returnsError)
{
    for (;;) {
        enterBySpinning(mLock);
        int busyCount = 0;
        for (CPersistentThread* thread : mThreads) {
            if (thread->mIsBusy) {
                ++busyCount;
            } else if (thread->mJob && thread->mJob->hasError()) {
                // Taking the error empties the job, so a later round of the loop does not log it
                // again.
                CErrorChain* error = thread->mJob->takeError();
                if (returnsError) {
                    mLock.leave();
                    return QLX_PASS(error);
                }
                logError(error);
                discardError(error);
            }
        }
        if (busyCount == 0) {
            mIsWaiting = false;
            mLock.leave();
            return nullptr;
        }
        // Set in the same hold of mLock as the count. With three threads and one still busy,
        // busyCount is 1, the pass sleeps, and after waking it scans all three again.
        mIsWaiting = true;
        mLock.leave();
        mEvent.wait();
    }
}

void CWorkerThreadPool::releaseThreads()
{
    // Without returnsError the wait ends only when no thread is busy, so no job is dropped while
    // it runs.
    discardError(waitJobs(false));
    CThreadRegistry& registry = CThreadRegistry::get();
    for (CPersistentThread* thread : mThreads) {
        thread->setJob(nullptr);
        CCriticalSectionLock lock(registry.freeListLock);
        thread->mNext = registry.freeList;
        registry.freeList = thread;
    }
    mThreads.clear();
}

void CWorkerThreadPool::destroyFreeThreads()
{
    CThreadRegistry& registry = CThreadRegistry::get();
    CPersistentThread* list;
    {
        CCriticalSectionLock lock(registry.freeListLock);
        list = registry.freeList;
        registry.freeList = nullptr;
    }
    // Deleted outside the lock, because joining threads takes time and would hold up passes that
    // need the list.
    delete list;
}

int CWorkerThreadPool::countFreeThreads()
{
    CThreadRegistry& registry = CThreadRegistry::get();
    CCriticalSectionLock lock(registry.freeListLock);
    int count = 0;
    for (const CPersistentThread* thread = registry.freeList; thread; thread = thread->mNext)
        ++count;
    return count;
}

} // namespace qlx
