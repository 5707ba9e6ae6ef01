// Threads on Linux: pthreads, pthread_setname_np, gettid; each with an alternate signal stack.
#include "Platform/Thread.h"

#include "Platform/CrashSignals.h"
#include "Platform/FloatControl.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qlx {

static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle));

namespace {

// Shared by the creator and the new thread until both are done with it: the creator waits for
// the thread's id, and whichever lets go last frees it.
struct StartRecord {
    ThreadEntry entry;
    void* argument;
    char name[kMaxThreadNameBytes + 1];
    std::atomic<uint32_t> threadId{0};
    std::atomic<int> holderCount{2};

    void release()
    {
        if (holderCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

// Cuts at kMaxThreadNameBytes without splitting a UTF-8 sequence.
void copyThreadName(char* target, const char* utf8Name)
{
    size_t length = std::strlen(utf8Name);
    if (length > kMaxThreadNameBytes) {
        length = kMaxThreadNameBytes;
        while (length > 0 && (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(target, utf8Name, length);
    target[length] = 0;
}

// The kernel's sched_attr in its first form (48 bytes), which glibc 2.36 does not declare.
struct SSchedAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;
    uint64_t deadline;
    uint64_t period;
};
static_assert(sizeof(SSchedAttributes) == 48);
constexpr uint64_t kSchedFlagResetOnFork = 0x01;

void* threadMain(void* recordPointer)
{
    auto* record = static_cast<StartRecord*>(recordPointer);
    // Linux threads inherit the creator's MXCSR; a thread of ours starts from the default.
    setFloatControlWord(kDefaultFloatControlWord);
    if (record->name[0])
        ::pthread_setname_np(::pthread_self(), record->name);
    const ThreadEntry entry = record->entry;
    void* const argument = record->argument;
    record->threadId.store(currentThreadId(), std::memory_order_release);
    record->threadId.notify_one();
    record->release();
    const CThreadCrashStack crashStack;
    entry(argument);
    return nullptr;
}

void raiseToTimeCritical(pthread_t thread)
{
    sched_param parameters{};
    parameters.sched_priority = ::sched_get_priority_max(SCHED_FIFO);
    // Without the privilege the thread keeps its normal priority, as the system allows.
    ::pthread_setschedparam(thread, SCHED_FIFO, &parameters);
}

} // namespace

int startThread(ThreadEntry entry, void* argument, const char* utf8Name, bool isTimeCritical,
                ThreadHandle& handle, uint32_t& threadId)
{
    handle = ThreadHandle::none;
    threadId = 0;
    auto* record = new StartRecord{entry, argument, {}};
    copyThreadName(record->name, utf8Name ? utf8Name : "");
    pthread_t thread;
    const int error = ::pthread_create(&thread, nullptr, threadMain, record);
    if (error != 0) {
        delete record;
        return error;
    }
    if (isTimeCritical)
        raiseToTimeCritical(thread);
    record->threadId.wait(0, std::memory_order_acquire);
    threadId = record->threadId.load(std::memory_order_acquire);
    record->release();
    handle = static_cast<ThreadHandle>(thread);
    return 0;
}

void joinThread(ThreadHandle handle)
{
    ::pthread_join(static_cast<pthread_t>(handle), nullptr);
}

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::gettid());
}

void setCurrentThreadTimeSlice(double seconds)
{
    // Linux 6.12 and later take a fair-share thread's slice from sched_runtime; earlier kernels
    // ignore the field. The policy and nice value are read first so that only the slice changes.
    // Reset on fork: threads and processes started later begin with the default slice (and, by
    // the same rule, a nice value of at least 0), not with this one.
    SSchedAttributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0)
        return;
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH)
        return; // real-time and deadline threads are scheduled by other rules
    attributes.size = sizeof attributes;
    attributes.flags = kSchedFlagResetOnFork;
    attributes.runtime = static_cast<uint64_t>(seconds * 1e9);
    (void)::syscall(SYS_sched_setattr, 0, &attributes, 0);
}

void runCurrentThreadWhenIdle()
{
    const sched_param parameters{};
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
}

} // namespace qlx
