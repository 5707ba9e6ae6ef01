// Timer queues of the layer: the first callback at once or after its due time, the period,
// deleting a timer while its callback runs (and from inside it), and deleting a queue with timers.
#include "Platform/TimerQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qlx {
namespace {

using Clock = std::chrono::steady_clock;

// The fields that tests read while callbacks run are atomic. The plain fields callDuration and
// deletesItself are set before the timer starts.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> isInside{false};
    std::chrono::milliseconds callDuration{0};
    TimerQueueHandle queue = TimerQueueHandle::none;
    QueueTimerHandle timer = QueueTimerHandle::none;
    bool deletesItself = false;
};

void countingProc(void* parameter)
{
    auto& counter = *static_cast<Counter*>(parameter);
    counter.isInside = true;
    std::this_thread::sleep_for(counter.callDuration);
    if (counter.deletesItself)
        deleteQueueTimer(counter.queue, counter.timer);
    // Counted after the sleep and the self-deletion, so a count of 1 also tells that
    // deleteQueueTimer returned inside the callback. isInside falls last: whoever sees it fall
    // finds the call counted.
    ++counter.calls;
    counter.isInside = false;
}

// Polls about once a millisecond. The condition is tested before the deadline, so one that already
// holds returns without a sleep; false means that the time ran out.
bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class TimerQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(createTimerQueue(queue), 0); }
    void TearDown() override { deleteTimerQueue(queue); }

    QueueTimerHandle start(Counter& counter, uint32_t dueMs, uint32_t periodMs)
    {
        // Stored before the timer exists, because a callback that deletes its own timer needs the
        // queue.
        counter.queue = queue;
        EXPECT_EQ(createQueueTimer(queue, countingProc, &counter, dueMs, periodMs, counter.timer), 0);
        return counter.timer;
    }

    TimerQueueHandle queue = TimerQueueHandle::none;
};

TEST_F(TimerQueue, FirstCallbackAtItsDueTimeThenEveryPeriod)
{
    Counter atOnce, later;
    const Clock::time_point begin = Clock::now();
    start(atOnce, 0, 100000);
    // Due after 10 s, while the wait below lasts 5 s at most, so a count other than 0 means that
    // the due time was ignored.
    start(later, 10000, 100000);
    ASSERT_TRUE(waitFor([&] { return atOnce.calls == 1; }, 5.0));
    EXPECT_EQ(later.calls, 0);

    Counter periodic;
    start(periodic, 0, 10);
    ASSERT_TRUE(waitFor([&] { return periodic.calls >= 6; }, 10.0));
    // Callbacks come late under load, never early: the sixth lies five periods after the first.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(50));
    deleteQueueTimer(queue, periodic.timer);
    const int calls = periodic.calls;
    // Five periods long: a timer that survived its deletion would raise the count here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(periodic.calls, calls);
}

TEST_F(TimerQueue, DeletingATimerWaitsForItsRunningCallback)
{
    Counter slow;
    // The long callback leaves time to delete the timer while it runs; the period of 1 s keeps a
    // second call out of the count.
    slow.callDuration = std::chrono::milliseconds(100);
    start(slow, 0, 1000);
    ASSERT_TRUE(waitFor([&] { return slow.isInside.load(); }, 5.0));
    deleteQueueTimer(queue, slow.timer);
    EXPECT_FALSE(slow.isInside);
    EXPECT_EQ(slow.calls, 1);
}

TEST_F(TimerQueue, CallbackMayDeleteItsOwnTimer)
{
    Counter once;
    once.deletesItself = true;
    // With a period of 1 ms, a timer that outlived its self-deletion would fire again during the
    // 20 ms below.
    start(once, 0, 1);
    ASSERT_TRUE(waitFor([&] { return once.calls == 1; }, 5.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(once.calls, 1);
}

TEST_F(TimerQueue, DeletingTheQueueEndsItsTimers)
{
    TimerQueueHandle other;
    ASSERT_EQ(createTimerQueue(other), 0);
    Counter counter;
    counter.queue = other;
    ASSERT_EQ(createQueueTimer(other, countingProc, &counter, 0, 1, counter.timer), 0);
    // Two calls prove that the timer repeats, so a count that stands still after the deletion
    // means something.
    ASSERT_TRUE(waitFor([&] { return counter.calls >= 2; }, 5.0));
    deleteTimerQueue(other);
    const int calls = counter.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter.calls, calls);
}

} // namespace
} // namespace qlx
