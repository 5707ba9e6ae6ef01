/*
 * Derives a slow "tick" from a faster update timer by comparing performance counter readings on
 * each of its ticks.
 */
#include "UI/Windows/CIntervalTimer.h"

#include "Core/Objects/CClassEventTable.h"
#include "Platform/SystemClock.h"
#include "UI/Windows/CUpdateTimer.h"

namespace qlx {

CIntervalTimer::CIntervalTimer() : mLastTick(readPerformanceCounter()) {}

void CIntervalTimer::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CIntervalTimer::attrInterval>("interval");
    table.addEvent<&CIntervalTimer::onUpdateTimer>("update-timer");
}

CErrorChain* CIntervalTimer::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mUpdateTimer.init(*this, CFlexString(), CFlexString(), nullptr, "update-timer");
    // Links the timer's "tick" to this object's "update-timer" event, which runs onUpdateTimer.
    mUpdateTimer.addEventLink("tick", "update-timer");
    return nullptr;
}

CErrorChain* CIntervalTimer::attrInterval(CAttrValue& value)
{
    mInterval = value.getDouble();
    return nullptr;
}

CErrorChain* CIntervalTimer::onUpdateTimer()
{
    const int64_t now = readPerformanceCounter();
    const double elapsed = double(now - mLastTick) / performanceCounterFrequency();
    // With an interval of 0.5 and updates every 0.2 seconds, 0.4 is too early and 0.6 ticks. The
    // negated test also returns for NaN.
    if (!(mInterval <= elapsed))
        return nullptr;
    // Set before sending, so time spent in the receivers counts towards the next interval.
    mLastTick = now;
    if (CErrorChain* error = sendEvent("tick"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
