// The queued timer: intervals from "fps" and "interval", ticks from the timer queue and from the
// loop's system timer, skipped periods after a slow "tick", the re-post of a lost "sys-tick".
// Timings are checked only where load cannot make them pass wrongly: ticks may come late, never
// early.
#include "Core/Objects/CTimerQueued.h"

#include "support/NotificationTestSupport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace notifytest;
using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class QueuedTimer : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        ensureCreator("core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers);
        timer = static_cast<CTimerQueued*>(add(ui, "clock", "core:timer"));
        probe = addProbe(ui, "probe");
        probe->listenObject(timer->getFullName(), "tick", "tick");
    }

    int ticks() const { return probe->count("tick"); }

    CTimerQueued* timer = nullptr;
    CProbe* probe = nullptr;
};

TEST_F(QueuedTimer, IntervalAndPeriodFromFpsAndInterval)
{
    const struct {
        const char* attribute;
        const char* value;
        double interval;
        int periodMs;
    } cases[] = {
        {"fps", "40", 0.025, 25},         {"fps", "60", 1.0 / 60, 17},
        {"fps", "0", 1000.0, 1000000},    {"fps", "-5", 1000.0, 1000000},
        {"fps", "5000", 0.001, 1},        {"interval", "0", 0.001, 1},
        {"interval", "-3", 0.001, 1},     {"interval", "0.0125", 0.0125, 13}, // half rounds up
        {"interval", "2.5", 2.5, 2500},   {"interval", "1e12", 1e12, 2147483647},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.attribute) + " " + testCase.value);
        setText(timer, testCase.attribute, testCase.value);
        EXPECT_DOUBLE_EQ(timer->getInterval(), testCase.interval);
        EXPECT_EQ(timer->getPeriodMs(), testCase.periodMs);
        EXPECT_TRUE(timer->isRunning());
    }
}

TEST_F(QueuedTimer, NewQueueTimerTicksAtOnceAndAnUnchangedIntervalDoesNotRestartIt)
{
    // A period of 10 s: a tick within seconds can only be the one a new timer gives at once.
    setText(timer, "interval", "10");
    ASSERT_TRUE(pumpUntil([&] { return ticks() == 1; }, 5.0));
    setText(timer, "interval", "10");
    setText(timer, "fps", "0.1");
    setText(timer, "interval", "10.000000000000002"); // within one epsilon
    pumpFor(0.3);
    EXPECT_EQ(ticks(), 1);
    setText(timer, "interval", "9");
    EXPECT_TRUE(pumpUntil([&] { return ticks() == 2; }, 5.0));
}

TEST_F(QueuedTimer, TicksComeNoFasterThanTheInterval)
{
    const Clock::time_point start = Clock::now();
    setText(timer, "fps", "50");
    ASSERT_TRUE(pumpUntil([&] { return ticks() >= 10; }, 10.0));
    // The first tick comes at once, nine periods of 20 ms lie before the tenth.
    EXPECT_GE(secondsBetween(start, Clock::now()), 0.17);
}

TEST_F(QueuedTimer, SlowTickHandlerMakesThePeriodsItTookPass)
{
    std::vector<Clock::time_point> tickTimes;
    probe->onTickAction = [&] {
        tickTimes.push_back(Clock::now());
        if (tickTimes.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(175)); // 3.5 periods
    };
    setText(timer, "interval", "0.05");
    ASSERT_TRUE(pumpUntil([&] { return tickTimes.size() >= 2; }, 10.0));
    // Without skipping, the callback at 200 ms would post; three skipped periods put the next
    // post at 350 ms or later.
    EXPECT_GE(secondsBetween(tickTimes[0], tickTimes[1]), 0.3);
}

TEST_F(QueuedTimer, SysTickThatDoesNotRunIsPostedAgainAfterTwoSeconds)
{
    setText(timer, "interval", "0.1");
    // The loop does not run: the first "sys-tick" waits, and 24 periods are dropped until the
    // 2 seconds are over.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    pumpMessages();
    EXPECT_GE(ticks(), 2);
    EXPECT_LE(ticks(), 3); // the second post, and at most one regular tick after it ran
}

TEST_F(QueuedTimer, SystemTimerFirstTicksAfterOnePeriodThroughTheBridge)
{
    setText(timer, "is-high-precision", "false");
    setText(timer, "interval", "10");
    EXPECT_FALSE(timer->isHighPrecision());
    pumpFor(0.3);
    EXPECT_EQ(ticks(), 0);
    setText(timer, "interval", "0.02");
    EXPECT_TRUE(pumpUntil([&] { return ticks() >= 3; }, 10.0));
    setText(timer, "is-high-precision", "true");
    const int before = ticks();
    EXPECT_TRUE(pumpUntil([&] { return ticks() > before; }, 5.0));
}

TEST_F(QueuedTimer, ReleasedTimerStopsAndTheNextTimerMakesTheQueueAgain)
{
    setText(timer, "interval", "0.01");
    ASSERT_TRUE(pumpUntil([&] { return ticks() >= 2; }, 5.0));
    CObject::destroyObject(timer); // the last timer: the queue goes with it
    pumpFor(0.05);
    const int ticksAfterRelease = ticks();
    pumpFor(0.1);
    EXPECT_EQ(ticks(), ticksAfterRelease);

    auto* next = static_cast<CTimerQueued*>(add(ui, "clock", "core:timer"));
    ASSERT_EQ(takeFirstLine(next->setAttrText("interval", "0.01", true)), "");
    EXPECT_TRUE(pumpUntil([&] { return ticks() > ticksAfterRelease; }, 5.0));
}

TEST_F(QueuedTimer, TimersDestroyedWhileTheQueueCallsThemBack)
{
    // Each release waits for a callback that runs at that moment, so none touches a freed timer
    // (the sanitizer build watches for it). Many timers at 1 ms make such moments likely.
    constexpr int kRounds = 40;
    constexpr int kTimerCount = 25;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<CObject*> timers;
        for (int index = 0; index < kTimerCount; ++index) {
            timers.push_back(add(ui, "fast", "core:timer"));
            ASSERT_EQ(takeFirstLine(timers.back()->setAttrText("interval", "0.001", true)), "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (round % 2 == 0)
            pumpMessages();
        for (CObject* fast : timers)
            CObject::destroyObject(fast);
    }
    pumpMessages(); // "sys-tick"s still queued find nobody
}

TEST_F(QueuedTimer, TimerBelowNoBridgeTicksNobodyAndStopsCleanly)
{
    auto* lonely = static_cast<CTimerQueued*>(add(root, "lonely", "core:timer"));
    probe->listenObject(lonely->getFullName(), "tick", "tick");
    setText(lonely, "interval", "0.005");
    pumpFor(0.1);
    EXPECT_EQ(ticks(), 0);
    CObject::destroyObject(lonely);
}

} // namespace
