// Events across threads: a job thread posting to and sending for objects of the test's thread,
// which runs the loop, and the user-interface bridge itself (copies, numbers that are no longer
// pending, release, handlers that wait for other posting threads, the idle worker threads).
#include "support/EventTestSupport.h"

#include "Core/System/CSystem.h"
#include "Core/Objects/CUIEventBridge.h"
#include "Core/System/CWorkerThread.h"
#include "Core/System/CWorkerThreadPool.h"
#include "Platform/Thread.h"

#include <cerrno>
#include <thread>

namespace eventtest {
namespace {

using EventBridge = EventFixture;

TEST_F(EventBridge, JobThreadPostsArriveOnceInOrderOnTheLoopThread)
{
    constexpr int kCount = 1000;
    CEventProbe* target = addProbe(ui, "target");
    const uint32_t loopThread = currentThreadId();
    bool isOnLoopThread = true;
    target->onPingAction = [&](CEventProbe&, CAttrMap& parameters) -> CErrorChain* {
        isOnLoopThread = isOnLoopThread && currentThreadId() == loopThread;
        EXPECT_EQ(text(parameters.valueFor("sender").getText()), "job");
        if (parameters.valueFor("n").getInt() == kCount - 1)
            postQuitMessage(0);
        return nullptr;
    };
    std::thread job([target] {
        for (int index = 0; index < kCount; ++index) {
            CAttrMap parameters;
            parameters.valueFor("n").setInt(index);
            target->postEvent("job", "ping", parameters);
        }
    });
    runLoopUntilQuit();
    job.join();
    pumpMessages();
    ASSERT_EQ(CEventProbe::trace.size(), size_t(kCount));
    for (int index = 0; index < kCount; ++index)
        ASSERT_EQ(CEventProbe::trace[index], "target:ping::" + std::to_string(index));
    EXPECT_TRUE(isOnLoopThread);
}

TEST_F(EventBridge, SendOnAJobThreadReachesSubscribersThroughTheirBridge)
{
    CObject* sender = add(ui, "job-status");
    CEventProbe* listener = addProbe(ui, "listener");
    listener->listenObject("ui.job-status", "progress", "ping");
    const uint32_t loopThread = currentThreadId();
    listener->onPingAction = [loopThread](CEventProbe&, CAttrMap& parameters) -> CErrorChain* {
        EXPECT_EQ(currentThreadId(), loopThread);
        EXPECT_EQ(text(parameters.valueFor("sender").getText()), "ui.job-status");
        postQuitMessage(0);
        return nullptr;
    };
    std::thread job([sender] {
        CAttrMap parameters;
        parameters.valueFor("n").setInt(50);
        EXPECT_EQ(takeFirstLine(sender->sendEvent("progress", parameters)), "");
    });
    job.join();
    EXPECT_TRUE(CEventProbe::trace.empty()) << "the job thread ran no handler";
    runLoopUntilQuit();
    EXPECT_EQ(CEventProbe::trace, (std::vector<std::string>{"listener:ping:progress:50"}));
}

// The poster reads the recipient's name while the loop thread keeps adding attributes to it: the
// posting side must not walk the attribute map (a thread checker sees the difference).
TEST_F(EventBridge, PostingWhileTheRecipientChangesItsAttributes)
{
    constexpr int kCount = 500;
    CEventProbe* target = addProbe(ui, "target");
    std::thread job([target] {
        for (int index = 0; index < kCount; ++index)
            target->postEvent("job", "plain");
    });
    for (int index = 0; index < kCount; ++index)
        EXPECT_EQ(takeFirstLine(target->setAttrInt(CFlexString(std::to_string(index).c_str()), index, true)), "");
    job.join();
    pumpMessages();
    EXPECT_EQ(CEventProbe::trace.size(), size_t(kCount));
}

// A bare bridge with a handler that counts what it receives.
struct CountingHandler : CObjectEventBridgeHandler {
    CErrorChain* handleBridgedEvent(CAttrMap& parameters) override
    {
        values.push_back(parameters.valueFor("n").getInt());
        if (onEvent)
            onEvent();
        return nullptr;
    }
    std::vector<int> values;
    std::function<void()> onEvent;
};

CAttrMap numbered(int value)
{
    CAttrMap parameters;
    parameters.valueFor("n").setInt(value);
    return parameters;
}

TEST(UIEventBridge, CopiesTheListAndDeliversEachNumberOnce)
{
    CountingHandler handler;
    CUIEventBridge bridge(handler);
    CAttrMap parameters = numbered(1);
    EXPECT_EQ(takeFirstLine(bridge.postEvent(parameters)), "");
    parameters.valueFor("n").setInt(2); // after the post: the copy keeps 1

    CWindowMessage message;
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.window, bridge.getWindow());
    EXPECT_EQ(message.message, WM_BRIDGE_EVENT);
    dispatchMessage(message);
    dispatchMessage(message); // its number is no longer pending
    EXPECT_EQ(takeFirstLine(bridge.deliverEvent(int32_t(message.lParam))), "");
    EXPECT_EQ(handler.values, (std::vector<int>{1}));
    EXPECT_FALSE(peekMessage(message));
}

TEST(UIEventBridge, UnregisteredBridgeDropsWhatWaitsAndWhatComes)
{
    CountingHandler handler;
    CUIEventBridge bridge(handler);
    EXPECT_EQ(takeFirstLine(bridge.postEvent(numbered(1))), "");
    bridge.unregisterBridge();
    EXPECT_EQ(takeFirstLine(bridge.postEvent(numbered(2))), "") << "a post after the release succeeds";
    pumpMessages();
    EXPECT_TRUE(handler.values.empty());
}

TEST(UIEventBridge, FailedPostReportsTheSystemError)
{
    WindowHandle window = WindowHandle::none;
    ASSERT_EQ(createMessageWindow([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }, window),
              0);
    destroyWindow(window);
    EXPECT_EQ(takeFirstLine(CSystem::sendEvent(window, WM_BRIDGE_EVENT, 1)),
              "Post message error " + std::to_string(EBADF) + ".");
}

// A delivered event's handler may wait for another thread that posts to the same bridge (a
// timer stopping waits for its callback, which posts): the bridge holds no lock meanwhile.
TEST(UIEventBridge, HandlerMayWaitForAnotherThreadThatPosts)
{
    CountingHandler handler;
    CUIEventBridge bridge(handler);
    handler.onEvent = [&] {
        if (handler.values.size() == 1) {
            std::thread poster([&] { EXPECT_EQ(takeFirstLine(bridge.postEvent(numbered(2))), ""); });
            poster.join();
        }
    };
    EXPECT_EQ(takeFirstLine(bridge.postEvent(numbered(1))), "");
    pumpMessages();
    EXPECT_EQ(handler.values, (std::vector<int>{1, 2}));
}

class CNoteThreadJob : public CWorkerThread {
public:
    CErrorChain* run() override { return nullptr; }
};

void runParallelPass()
{
    CWorkerThreadPool pool;
    EXPECT_EQ(takeFirstLine(pool.addJob(new CNoteThreadJob)), "");
    pool.startJobs();
    EXPECT_EQ(takeFirstLine(pool.waitJobs(true)), "");
    pool.releaseThreads();
}

TEST(UIEventBridge, DestructionStopsTheIdleWorkerThreads)
{
    runParallelPass();
    ASSERT_GT(CWorkerThreadPool::countFreeThreads(), 0);
    {
        CountingHandler handler;
        CUIEventBridge bridge(handler);
    }
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 0);
    runParallelPass(); // with a newly made thread
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 1);
}

} // namespace
} // namespace eventtest
