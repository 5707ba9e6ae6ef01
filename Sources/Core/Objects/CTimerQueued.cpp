// The queued timer: the shared timer queue, the table of system timers and the tick logic.
#include "Core/Objects/CTimerQueued.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/MessageLoop.h"
#include "Platform/SystemClock.h"

#include <cmath>

namespace qlx {

namespace {

// The "fps" range corresponds to intervals from 1000 s down to 0.001 s, so both attributes share
// the same shortest interval, which getPeriodMs turns into 1 ms.
constexpr double kMinFps = 0.001;
constexpr double kMaxFps = 1000.0;
constexpr double kMinInterval = 0.001;
constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
// A posted "sys-tick" older than this counts as lost, and the next period posts again.
constexpr double kLostTickSeconds = 2.0;
constexpr double kLargestInt32 = 2147483647.0;

// The queue exists while at least one timer does. Constant-initialised; a queue left at exit is
// deleted then.
struct TimerQueueState {
    constexpr TimerQueueState() = default;
    ~TimerQueueState()
    {
        if (queue != TimerQueueHandle::none)
            deleteTimerQueue(queue);
    }

    CCriticalSection lock{2000};
    TimerQueueHandle queue = TimerQueueHandle::none; // under lock
    std::int32_t timerCount = 0;                     // under lock
};

// System timers by id, for their callback; the lock is held while a callback sends its "tick".
struct SystemTimerTable {
    constexpr SystemTimerTable() = default;

    CCriticalSection lock{2000};
    CTreeMap<std::uint64_t, CTimerQueued*> timers; // under lock
};

constinit TimerQueueState gQueueState;
constinit SystemTimerTable gSystemTimers;

// The tolerance grows with the two values: 1.0 / 50 and 0.02 count as the same, while a change
// from the initial 0 to 0.001 does not, as 0.001 is far above 0.001 * 2^-52.
bool isSameInterval(double newInterval, double oldInterval)
{
    return std::fabs(newInterval - oldInterval) <= (std::fabs(newInterval) + std::fabs(oldInterval)) * kEpsilon;
}

} // namespace

CTimerQueued::CTimerQueued() : mLastPostTime(readPerformanceCounter())
{
    CCriticalSectionLock lock(gQueueState.lock);
    // Only the timer that raises the count from 0 tries to create the queue. If that fails the
    // handle stays none, and initTimer reports it once the queued mode is asked for.
    if (gQueueState.timerCount++ == 0) {
        TimerQueueHandle queue;
        if (createTimerQueue(queue) == 0)
            gQueueState.queue = queue;
    }
    // The copy can be used later without the lock, because this timer is counted and the queue
    // therefore outlives it.
    mQueue = gQueueState.queue;
}

CTimerQueued::~CTimerQueued()
{
    // Normally done by release; a timer destroyed without it must not tick on either.
    stopTimer();
    // This has to follow stopTimer: the decrement may delete the queue, and this object's timer
    // must be out of it by then.
    CCriticalSectionLock lock(gQueueState.lock);
    if (--gQueueState.timerCount == 0 && gQueueState.queue != TimerQueueHandle::none) {
        deleteTimerQueue(gQueueState.queue);
        gQueueState.queue = TimerQueueHandle::none;
    }
}

void CTimerQueued::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CTimerQueued::attrFps>("fps");
    table.addAttr<&CTimerQueued::attrInterval>("interval");
    table.addAttr<&CTimerQueued::attrIsHighPrecision>("is-high-precision");
    table.addEvent<&CTimerQueued::onSysTick>("sys-tick");
}

void CTimerQueued::release()
{
    // Stopping first keeps the timer callbacks from sending to the object while CObject's release
    // runs.
    stopTimer();
    CObject::release();
}

// --- Handlers ---

CErrorChain* CTimerQueued::attrFps(CAttrValue& value)
{
    double fps = value.getDouble();
    if (!(fps >= kMinFps)) // NaN too
        fps = kMinFps;
    else if (fps > kMaxFps)
        fps = kMaxFps;
    // For example, 50 becomes 0.02 s, and 0 or a negative value is clamped to 0.001, which gives
    // 1000 s.
    if (CErrorChain* error = changeInterval(1.0 / fps))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTimerQueued::attrInterval(CAttrValue& value)
{
    double interval = value.getDouble();
    if (!(interval >= kMinInterval)) // NaN too
        interval = kMinInterval;
    if (CErrorChain* error = changeInterval(interval))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTimerQueued::attrIsHighPrecision(CAttrValue& value)
{
    const bool isHighPrecision = value.getBool();
    if (isHighPrecision == mIsHighPrecision)
        return nullptr;
    // The flag may change while the old timer still runs, because stopTimer tells the kind of
    // timer by mSystemTimerId and not by this flag.
    mIsHighPrecision = isHighPrecision;
    if (CErrorChain* error = initTimer())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTimerQueued::changeInterval(double interval)
{
    if (isSameInterval(interval, mInterval))
        return nullptr;
    mInterval = interval;
    if (CErrorChain* error = initTimer())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CTimerQueued::onSysTick()
{
    const std::int64_t start = readPerformanceCounter();
    // The error is kept until the tick state is updated. Returning at once would leave mIsTickDone
    // false, and onQueueTimer would drop its periods until the 2 seconds had passed.
    CErrorChain* error = sendEvent("tick");
    const std::int64_t end = readPerformanceCounter();
    // With an interval of 0.1 s, a "tick" that took 0.35 s gives floor(3.5) = 3 periods to skip.
    // The interval is read after the event, so one set by a subscriber during it already counts.
    const double periods = std::floor(double(end - start) / performanceCounterFrequency() / mInterval);
    {
        CSpinLock lock(mTimerLock);
        mIsTickDone = true;
        // The value is capped before the cast, since converting a double outside the range of the
        // integer is undefined.
        mSkipCount = static_cast<std::int32_t>(periods < kLargestInt32 ? periods : kLargestInt32);
    }
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// --- The timer ---

std::int32_t CTimerQueued::getPeriodMs() const
{
    // 60 ticks per second give 16.67 ms, which becomes floor(17.17) = 17.
    const double periodMs = std::floor(mInterval * 1000.0 + 0.5);
    // An "interval" of weeks would not fit the system's millisecond counts.
    return static_cast<std::int32_t>(periodMs < kLargestInt32 ? periodMs : kLargestInt32);
}

CErrorChain* CTimerQueued::initTimer()
{
    // The old timer goes first, whatever its kind, so the object is never driven by two. If a
    // later step fails, no timer runs.
    stopTimer();
    if (mInterval <= 0.0)
        return nullptr;
    const std::int32_t periodMs = getPeriodMs();
    if (mIsHighPrecision) {
        mSystemTimerId = 0;
        if (mQueue == TimerQueueHandle::none)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CTimerQueued_initTimer_createTimerQueue Timer queue creation error.");
        {
            // What the previous timer left behind, an unhandled "sys-tick" or periods to skip,
            // would otherwise hold back the first posts of the new one.
            CSpinLock lock(mTimerLock);
            mIsTickDone = true;
            mSkipCount = 0;
        }
        if (const int code = createQueueTimer(mQueue, onQueueTimer, this, 0, static_cast<std::uint32_t>(periodMs), mQueueTimer))
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CTimerQueued_initTimer_createTimer Timer creation error %1.", code);
        mIsRunning = true;
        return nullptr;
    }
    // Held across creation and filing, so that onSetTimer cannot look for the id before it is in
    // the table.
    CCriticalSectionLock lock(gSystemTimers.lock);
    int code = 0;
    const std::uintptr_t timerId = setSystemTimer(static_cast<std::uint32_t>(periodMs), onSetTimer, &code);
    if (timerId == 0)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CTimerQueued_initTimer_createTimerHWND Timer creation error %1.", code);
    mSystemTimerId = timerId;
    gSystemTimers.timers.findOrInsert(timerId)->value = this;
    mIsRunning = true;
    return nullptr;
}

void CTimerQueued::stopTimer()
{
    if (!mIsRunning)
        return;
    // A nonzero id means a system timer is running; zero means a queue timer.
    if (mSystemTimerId != 0) {
        CCriticalSectionLock lock(gSystemTimers.lock);
        gSystemTimers.timers.eraseKey(mSystemTimerId);
        killSystemTimer(mSystemTimerId);
        mSystemTimerId = 0;
    } else {
        // mTimerLock must not be held here: the call waits for a running callback, and that
        // callback may be waiting for the lock.
        deleteQueueTimer(mQueue, mQueueTimer);
        mQueueTimer = QueueTimerHandle::none;
    }
    mIsRunning = false;
}

void CTimerQueued::onQueueTimer(void* timerPointer)
{
    CTimerQueued& timer = *static_cast<CTimerQueued*>(timerPointer);
    const std::int64_t now = readPerformanceCounter();
    {
        CSpinLock lock(timer.mTimerLock);
        const double secondsSincePost = double(now - timer.mLastPostTime) / performanceCounterFrequency();
        if (!timer.mIsTickDone && secondsSincePost < kLostTickSeconds)
            return; // the last "sys-tick" is still on its way: this period is dropped
        // Reached only when no "sys-tick" is outstanding or the last one counts as lost, so
        // periods dropped above do not use up the skip count.
        if (timer.mSkipCount > 0) {
            --timer.mSkipCount;
            return;
        }
        // Both fields are set before the post. The object's thread may handle the event before
        // postEvent returns, and a later write would undo the mIsTickDone it has set.
        timer.mIsTickDone = false;
        timer.mLastPostTime = now;
    }
    timer.postEvent("timer", "sys-tick");
}

void CTimerQueued::onSetTimer(std::uintptr_t timerId)
{
    CCriticalSectionLock lock(gSystemTimers.lock);
    // An id that stopTimer has already taken out is not found, and the call does nothing.
    const auto* entry = gSystemTimers.timers.find(timerId);
    if (!entry)
        return;
    // The entry is not read again after the event, because a subscriber that stops or restarts the
    // timer erases it.
    if (CErrorChain* error = entry->value->sendEvent("tick", true)) {
        logError(error);
        discardError(error);
    }
}

} // namespace qlx
