/*
 * Turns a frame rate or an interval in seconds into whole milliseconds and keeps the timer
 * registered with the window shared data under that interval. Both attribute handlers end in
 * setInterval, which leaves the old registration, stores the interval and registers again. Ticks
 * come back through sendTick, and release ends the registration.
 */
#include "UI/Windows/CUpdateTimer.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CTarget.h"
#include "Core/Rounding.h"
#include "UI/Windows/CWindowSharedData.h"

#include <algorithm>
#include <limits>

namespace qlx {

namespace {

constexpr double kMinFps = 0.001;
constexpr double kMaxFps = 1000.0;

// Milliseconds as a whole number, rounded half away from zero; an interval of years saturates
// instead of overflowing.
int32_t roundMs(double milliseconds)
{
    constexpr double kLargest = std::numeric_limits<int32_t>::max();
    // The negated comparison is also true for NaN, which would otherwise reach the integer cast,
    // where its conversion is undefined.
    if (!(milliseconds < kLargest))
        return milliseconds != milliseconds ? 1 : std::numeric_limits<int32_t>::max(); // NaN: the least
    if (milliseconds < -kLargest)
        return 1;
    return int32_t(roundHalfAway(milliseconds));
}

} // namespace

void CUpdateTimer::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CUpdateTimer::attrFps>("fps");
    table.addAttr<&CUpdateTimer::attrInterval>("interval");
}

CErrorChain* CUpdateTimer::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mOrderAsc = getAttrInt("order-asc");
    return nullptr;
}

void CUpdateTimer::release()
{
    // Unregisters first, while the object is still whole, so that no later tick is sent to a
    // released timer.
    if (CWindowSharedData* sharedData = findSharedData())
        sharedData->removeUpdateTimer(this);
    CObject::release();
}

CErrorChain* CUpdateTimer::attrFps(CAttrValue& value)
{
    double fps = value.getDouble();
    // Clamping before the division keeps it away from zero: 60 fps gives 16.67 and so 17 ms, 0 or
    // a negative rate gives 1000 / 0.001 = 1000000 ms.
    fps = fps >= kMinFps ? std::min(fps, kMaxFps) : kMinFps; // NaN too
    if (CErrorChain* error = setInterval(roundMs(1000.0 / fps)))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUpdateTimer::attrInterval(CAttrValue& value)
{
    // 0.5 seconds gives 500 ms; zero and negative values are raised to 1 by setInterval.
    if (CErrorChain* error = setInterval(roundMs(value.getDouble() * 1000.0)))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUpdateTimer::setInterval(int32_t intervalMs)
{
    intervalMs = std::max(intervalMs, 1);
    if (intervalMs == mInterval)
        return nullptr;
    CWindowSharedData* sharedData = findSharedData();
    // Must come before mInterval changes, since timers are grouped by interval and the old value
    // identifies the group to leave.
    if (sharedData)
        sharedData->removeUpdateTimer(this);
    mInterval = intervalMs;
    // Without the shared data the timer keeps its interval and ticks nowhere.
    if (!sharedData)
        return nullptr;
    if (CErrorChain* error = sharedData->addUpdateTimer(this))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUpdateTimer::sendTick()
{
    if (CErrorChain* error = sendEvent("tick"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Looked up anew on each call and not kept, so callers must handle null each time.
CWindowSharedData* CUpdateTimer::findSharedData()
{
    CTarget<CWindowSharedData*> sharedData;
    sharedData.init(*this, "ui.window-shared-data", CFlexString(), nullptr, CFlexString());
    return sharedData.getChecked();
}

} // namespace qlx
