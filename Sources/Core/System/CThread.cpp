/*
 * Runs an object's run() on a system thread and ends it cooperatively. runThread starts
 * threadProc, which calls run(); stopThread raises the stop flag, signals the wake-up event and
 * joins. Names of running threads are kept in a shared registry under its lock.
 */
#include "Core/System/CThread.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/CrashReport.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/System/ThreadRegistry.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

CThread::CThread(const CFlexString& name) : mName(name) {}

CThread::~CThread()
{
    stopThread();
}

CErrorChain* CThread::runThread(bool isTimeCritical)
{
    if (mIsRunning)
        return QLX_ERROR("@qlxstr_CThread_runThread_AlreadyRunning Thread is already running.");
    mIsRunning = true;
    // Cleared before the start, since the new thread may run at once and must not see the request
    // that ended an earlier run.
    mIsStopRequested.store(false, std::memory_order_release);
    if (const int code = startThread(threadProc, this, mName.toUtf8().c_str(), isTimeCritical, mHandle, mThreadId)) {
        mIsRunning = false;
        return QLX_ERROR("@qlxstr_CThread_runThread_createThreadError Thread creation error %1.", code);
    }
    if (!mName.isEmpty()) {
        CThreadRegistry& registry = CThreadRegistry::get();
        CCriticalSectionLock lock(registry.nameLock);
        registry.names.findOrInsert(mThreadId)->value = mName;
    }
    return nullptr;
}

void CThread::stopThread()
{
    // mIsRunning stays set when run() returns by itself, so a finished thread still has to be
    // joined here before runThread accepts it again.
    if (!mIsRunning)
        return;
    // Raised before the signal, so that a thread woken by it finds the request.
    mIsStopRequested.store(true, std::memory_order_release);
    mWakeUpEvent.signal();
    joinThread(mHandle);
    mHandle = ThreadHandle::none;
    if (!mName.isEmpty()) {
        CThreadRegistry& registry = CThreadRegistry::get();
        CCriticalSectionLock lock(registry.nameLock);
        registry.names.eraseKey(mThreadId);
    }
    mIsRunning = false;
}

CFlexString CThread::findThreadName(std::uint32_t threadId)
{
    CThreadRegistry& registry = CThreadRegistry::get();
    CCriticalSectionLock lock(registry.nameLock);
    const auto* node = registry.names.find(threadId);
    return node ? node->value : CFlexString();
}

void CThread::threadProc(void* thread)
{
    if (CErrorChain* error = static_cast<CThread*>(thread)->run())
        showErrorReport(error);
}

} // namespace qlx
