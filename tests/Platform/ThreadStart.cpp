// Threads of the Linux layer: the control word a new thread starts with, its name as the
// kernel reports it, its id, its time slice; and the auto-reset event.
#include "Platform/AutoResetEvent.h"
#include "Platform/FloatControl.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace qlx {
namespace {

// The calling thread's slice in nanoseconds as the kernel reports it (Linux 6.6 and later; a slice
// of its own is taken from 6.12 on).
long long kernelSlice()
{
    std::ifstream sched("/proc/thread-self/sched");
    for (std::string line; std::getline(sched, line);)
        if (line.rfind("se.slice", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}

struct ThreadProbe {
    uint32_t controlWord = 0;
    uint32_t threadId = 0;
    std::string kernelName;
    long long slice = 0;
};

void probeThread(void* argument)
{
    auto* probe = static_cast<ThreadProbe*>(argument);
    probe->controlWord = getFloatControlWord();
    probe->threadId = currentThreadId();
    std::ifstream comm("/proc/thread-self/comm");
    std::getline(comm, probe->kernelName);
    probe->slice = kernelSlice();
}

// Whether the running kernel takes a slice of a thread's own (Linux 6.12 and later; older ones
// ignore the request, which is all the program needs of them).
bool kernelTakesSlices()
{
    utsname name{};
    int major = 0, minor = 0;
    return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
        (major > 6 || (major == 6 && minor >= 12));
}

ThreadProbe runProbe(const char* name)
{
    ThreadProbe probe;
    ThreadHandle handle;
    uint32_t threadId = 0;
    EXPECT_EQ(startThread(probeThread, &probe, name, false, handle, threadId), 0);
    joinThread(handle);
    EXPECT_EQ(threadId, probe.threadId);
    return probe;
}

TEST(PlatformThread, StartsWithDefaultControlWordWhateverTheCreatorRuns)
{
    const uint32_t saved = getFloatControlWord();
    enableFlushDenormals();
    ASSERT_EQ(getFloatControlWord() & kFlushDenormalsBits, kFlushDenormalsBits);
    const ThreadProbe probe = runProbe("fp-probe");
    setFloatControlWord(saved);
    EXPECT_EQ(probe.controlWord, kDefaultFloatControlWord);
}

TEST(PlatformThread, NamesAreCutToWhatTheKernelKeeps)
{
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"worker-thread", "worker-thread"},
        {"CProcessor_1234567", "CProcessor_1234"},
        {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn"}, // a two-byte character is not split
    };
    for (const auto& c : cases)
        EXPECT_EQ(runProbe(c.given).kernelName, c.kept) << c.given;
}

TEST(PlatformThread, IdIsTheNewThreadsOwn)
{
    const ThreadProbe probe = runProbe("");
    EXPECT_NE(probe.threadId, 0u);
    EXPECT_NE(probe.threadId, currentThreadId());
}

TEST(PlatformThread, TimeSliceChangesOnlyTheSliceAndStaysWithTheThread)
{
    // Every kernel keeps the nice value; only those that take a slice of a thread's own show it.
    const bool takesSlices = kernelTakesSlices();
    // On a thread of its own, so that the test process keeps its slice and nice value.
    std::thread([takesSlices] {
        const long long defaultSlice = kernelSlice();
        ASSERT_EQ(::setpriority(PRIO_PROCESS, ::gettid(), 3), 0);
        setCurrentThreadTimeSlice(0.015);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, ::gettid()), 3);
        if (!takesSlices)
            return;
        ASSERT_GT(defaultSlice, 0) << "the kernel reports no slice";
        EXPECT_EQ(kernelSlice(), 15000000);
        // Threads it starts later begin with the default, as their creator did.
        EXPECT_EQ(runProbe("").slice, defaultSlice);
    }).join();
    if (!takesSlices)
        GTEST_SKIP() << "the nice value stays; the slice is not checked: this kernel takes no slice of a "
                        "thread's own (Linux 6.12 or later)";
}

// The scheduler gives an idle thread only what no other thread wants; the rest of the process
// keeps its policy.
TEST(PlatformThread, AThreadRunWhenIdleIsScheduledSoAlone)
{
    std::thread([] {
        runCurrentThreadWhenIdle();
        EXPECT_EQ(::sched_getscheduler(0), SCHED_IDLE);
    }).join();
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

struct EventPingPong {
    CAutoResetEvent request;
    CAutoResetEvent reply;
    std::atomic<int> served{0};
};

void serveRequests(void* argument)
{
    auto* pingPong = static_cast<EventPingPong*>(argument);
    for (int i = 0; i < 1000; ++i) {
        pingPong->request.wait();
        pingPong->served.fetch_add(1);
        pingPong->reply.signal();
    }
}

TEST(PlatformAutoResetEvent, OneSignalLetsOneWaitThrough)
{
    // A signal before the wait is kept; two signals still let only one wait through, which
    // the ping-pong below would expose as a served count running ahead of the requests.
    EventPingPong pingPong;
    ThreadHandle handle;
    uint32_t threadId;
    ASSERT_EQ(startThread(serveRequests, &pingPong, "event-test", false, handle, threadId), 0);
    for (int i = 0; i < 1000; ++i) {
        pingPong.request.signal();
        pingPong.reply.wait();
        ASSERT_EQ(pingPong.served.load(), i + 1);
    }
    joinThread(handle);
}

} // namespace
} // namespace qlx
