// CTimerQueued ("core:timer"): the periodic clock of the object model. It sends "tick" to its
// subscribers every interval, set through "fps" or "interval". By default ("is-high-precision"
// true) it runs on the process-wide timer queue, whose thread only posts "sys-tick" to the object;
// otherwise on a system timer of the thread that started it.
#pragma once

#include "Core/Objects/CObject.h"
#include "Platform/CCriticalSection.h"
#include "Platform/TimerQueue.h"

#include <cstdint>

namespace qlx {

// Lives on the thread of its tree; only the queue callback runs on the queue's thread, and it
// shares the tick state below with the object's thread under the timer lock. In the queued mode
// at most one "sys-tick" is in flight: a new one is posted only when the last one was handled (or
// is 2 seconds old), and a "tick" whose handling took n whole intervals makes the next n periods
// pass without one.
class CTimerQueued : public CObject {
public:
    // Joins the count of timers; the first timer creates the timer queue.
    CTimerQueued();
    // Leaves the count; the last timer deletes the queue.
    ~CTimerQueued() override;

    static void registerHandlers(CClassEventTable& table);

    // Stops the timer, then CObject's release.
    void release() override;

    // Handlers
    // "fps": ticks per second, clamped to 0.001 .. 1000; the interval becomes 1 / fps.
    [[nodiscard]] virtual CErrorChain* attrFps(CAttrValue& value);
    // "interval": seconds, at least 0.001.
    [[nodiscard]] virtual CErrorChain* attrInterval(CAttrValue& value);
    // "is-high-precision": the timer queue (true) or the thread's system timer (false).
    [[nodiscard]] virtual CErrorChain* attrIsHighPrecision(CAttrValue& value);
    // "sys-tick", posted by the queue callback: sends "tick" and sets the periods to skip.
    [[nodiscard]] virtual CErrorChain* onSysTick();

    // Stops any timer and starts the one the fields ask for (none while the interval is 0).
    [[nodiscard]] CErrorChain* initTimer();
    // Removes the running timer; a queue callback that runs at that moment has returned after it.
    void stopTimer();

    // Seconds between ticks; 0 until "fps" or "interval" is set.
    double getInterval() const { return mInterval; }
    // The timer's period in whole milliseconds (the interval rounded half up).
    std::int32_t getPeriodMs() const;
    bool isRunning() const { return mIsRunning; }
    bool isHighPrecision() const { return mIsHighPrecision; }

private:
    // A new interval; the timer restarts unless it is within one epsilon of the old one.
    [[nodiscard]] CErrorChain* changeInterval(double interval);
    // On the queue's thread, every period.
    static void onQueueTimer(void* timer);
    // On the starting thread, from its message loop.
    static void onSetTimer(std::uintptr_t timerId);

    double mInterval = 0.0;
    bool mIsRunning = false;
    TimerQueueHandle mQueue = TimerQueueHandle::none; // the shared queue, alive as long as this timer
    QueueTimerHandle mQueueTimer = QueueTimerHandle::none;
    CCriticalSection mTimerLock; // taken by spinning; guards the three fields below
    bool mIsTickDone = true;     // no posted "sys-tick" outstanding
    std::int64_t mLastPostTime;  // performance counter
    std::int32_t mSkipCount = 0; // periods still to pass without a post
    std::uintptr_t mSystemTimerId = 0;
    bool mIsHighPrecision = true;
};

} // namespace qlx
