// Threads of the Linux layer: the control word a new thread starts with, its name as the
// kernel reports it, its id; and the auto-reset event.
#include "Platform/AutoResetEvent.h"
#include "Platform/FloatControl.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

namespace qlx {
namespace {

struct ThreadProbe {
    uint32_t controlWord = 0;
    uint32_t threadId = 0;
    std::string kernelName;
};

void probeThread(void* argument)
{
    auto* probe = static_cast<ThreadProbe*>(argument);
    probe->controlWord = getFloatControlWord();
    probe->threadId = currentThreadId();
    std::ifstream comm("/proc/thread-self/comm");
    std::getline(comm, probe->kernelName);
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
