// Timer queues on Linux: one thread per queue waiting on a condition variable for the earliest
// deadline of the steady clock.
#include "Platform/TimerQueue.h"

#include "Platform/Thread.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qlx {

namespace {

using Clock = std::chrono::steady_clock;

struct QueueTimer {
    uintptr_t id;
    QueueTimerProc procedure;
    void* parameter;
    Clock::duration period;
    Clock::time_point deadline;
};

// The timers and the state shared with the queue's thread, under mutex.
struct TimerQueue {
    std::mutex mutex;
    std::condition_variable wake;         // a timer was added, or the queue stops
    std::condition_variable callbackDone; // the running callback returned
    // In order of creation, not of due time; an addition or removal may move the entries.
    std::vector<QueueTimer> timers;
    // Ids count up from 1 and are not reused, which keeps 0 free to mean that no callback runs.
    uintptr_t lastTimerId = 0;
    uintptr_t runningTimerId = 0; // 0 while no callback runs
    bool isStopping = false;
    ThreadHandle thread = ThreadHandle::none;
    uint32_t threadId = 0;
};

// Scans the whole list, with the mutex held; at equal deadlines the timer added first wins, and an
// empty list gives null. The pointer is good only until the list changes.
QueueTimer* earliestTimer(std::vector<QueueTimer>& timers)
{
    QueueTimer* earliest = nullptr;
    for (QueueTimer& timer : timers)
        if (!earliest || timer.deadline < earliest->deadline)
            earliest = &timer;
    return earliest;
}

void runQueue(void* argument)
{
    TimerQueue& queue = *static_cast<TimerQueue*>(argument);
    std::unique_lock lock(queue.mutex);
    while (!queue.isStopping) {
        QueueTimer* due = earliestTimer(queue.timers);
        if (!due) {
            queue.wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (due->deadline > now) {
            // A copy: the timers may move while the lock is let go.
            const Clock::time_point deadline = due->deadline;
            // Ends early when a timer is added or the queue stops, so the next pass looks for the
            // earliest deadline afresh.
            queue.wake.wait_until(lock, deadline);
            continue;
        }
        // The callback runs unlocked and may add or delete timers, this one included, so due must
        // not be used after the unlock.
        const QueueTimer fired = *due;
        // Counts from the deadline, not from now, so small delays do not add up: due at 100 ms
        // with a period of 10 and run at 103, the timer is next due at 110.
        due->deadline += due->period;
        if (due->deadline <= now)
            due->deadline = now + due->period;
        queue.runningTimerId = fired.id;
        lock.unlock();
        fired.procedure(fired.parameter);
        lock.lock();
        queue.runningTimerId = 0;
        queue.callbackDone.notify_all();
    }
}

TimerQueue* queueOf(TimerQueueHandle handle)
{
    return reinterpret_cast<TimerQueue*>(handle);
}

} // namespace

int createTimerQueue(TimerQueueHandle& queueHandle)
{
    queueHandle = TimerQueueHandle::none;
    auto* queue = new TimerQueue;
    if (const int error = startThread(runQueue, queue, "timer-queue", false, queue->thread, queue->threadId)) {
        delete queue;
        return error;
    }
    queueHandle = static_cast<TimerQueueHandle>(reinterpret_cast<uintptr_t>(queue));
    return 0;
}

void deleteTimerQueue(TimerQueueHandle queueHandle)
{
    TimerQueue* queue = queueOf(queueHandle);
    if (!queue)
        return;
    {
        std::lock_guard lock(queue->mutex);
        // Set under the mutex, so the thread cannot miss it between testing the flag and starting
        // to wait.
        queue->isStopping = true;
        queue->timers.clear();
    }
    queue->wake.notify_all();
    // The thread still locks the queue's mutex after its last callback, so the queue may be freed
    // only once it has ended.
    joinThread(queue->thread);
    delete queue;
}

int createQueueTimer(TimerQueueHandle queueHandle, QueueTimerProc procedure, void* parameter, uint32_t dueMs,
                     uint32_t periodMs, QueueTimerHandle& timer)
{
    timer = QueueTimerHandle::none;
    TimerQueue* queue = queueOf(queueHandle);
    if (!queue || !procedure)
        return EINVAL;
    const Clock::duration period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
    {
        std::lock_guard lock(queue->mutex);
        const uintptr_t id = ++queue->lastTimerId;
        queue->timers.push_back({id, procedure, parameter, period, Clock::now() + std::chrono::milliseconds(dueMs)});
        // Still under the mutex, so the handle is written before the thread can see the timer and
        // call its procedure.
        timer = static_cast<QueueTimerHandle>(id);
    }
    queue->wake.notify_all();
    return 0;
}

void deleteQueueTimer(TimerQueueHandle queueHandle, QueueTimerHandle timer)
{
    TimerQueue* queue = queueOf(queueHandle);
    if (!queue)
        return;
    const auto id = static_cast<uintptr_t>(timer);
    std::unique_lock lock(queue->mutex);
    for (auto entry = queue->timers.begin(); entry != queue->timers.end(); ++entry)
        if (entry->id == id) {
            queue->timers.erase(entry);
            break;
        }
    // On the queue's own thread, a callback deleting its own timer would wait for itself without
    // end.
    if (currentThreadId() != queue->threadId)
        queue->callbackDone.wait(lock, [&] { return queue->runningTimerId != id; });
}

} // namespace qlx
