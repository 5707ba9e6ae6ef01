#include "Core/System/CThread.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/System/ThreadRegistry.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

CThread::CThread(const CFlexString& name) : name_(name) {}

CThread::~CThread()
{
    stopThread();
}

CErrorChain* CThread::runThread(bool isTimeCritical)
{
    if (isRunning_)
        return QLX_ERROR("@qlxstr_CThread_runThread_AlreadyRunning Thread is already running.");
    isRunning_ = true;
    isStopRequested_.store(false, std::memory_order_release);
    if (const int code = startThread(threadProc, this, name_.toUtf8().c_str(), isTimeCritical, handle_, threadId_)) {
        isRunning_ = false;
        return QLX_ERROR("@qlxstr_CThread_runThread_createThreadError Thread creation error %1.", code);
    }
    if (!name_.isEmpty()) {
        CThreadRegistry& registry = CThreadRegistry::get();
        CCriticalSectionLock lock(registry.nameLock);
        registry.names.findOrInsert(threadId_)->value = name_;
    }
    return nullptr;
}

void CThread::stopThread()
{
    if (!isRunning_)
        return;
    isStopRequested_.store(true, std::memory_order_release);
    wakeUpEvent_.signal();
    joinThread(handle_);
    handle_ = ThreadHandle::none;
    if (!name_.isEmpty()) {
        CThreadRegistry& registry = CThreadRegistry::get();
        CCriticalSectionLock lock(registry.nameLock);
        registry.names.eraseKey(threadId_);
    }
    isRunning_ = false;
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
    if (CErrorChain* error = static_cast<CThread*>(thread)->run()) {
        logError(error);
        discardError(error);
    }
}

} // namespace qlx
