// CIntervalTimer ("ui:interval-timer"): sends "tick" at a slow interval in seconds (caret blink,
// window-position refresh, the opener's wait loop). It has no timer of its own: on each tick of the
// update timer named by its attribute "update-timer" (normally its child) it checks whether its
// interval has passed since its last tick, so its period is the interval rounded up to whole update
// ticks; lateness is not made up. Owns the reference to its update timer. User-interface thread.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"

#include <cstdint>

namespace qlx {

class CUpdateTimer;

class CIntervalTimer : public CObject {
public:
    // The first tick comes one interval after construction.
    CIntervalTimer();

    static void registerHandlers(CClassEventTable& table);

    // CObject's, then the subscription to the "tick" of the update timer.
    [[nodiscard]] CErrorChain* initChilds() override;

    // Handlers
    // "interval": seconds (0 when no number: a tick on every update tick); counts from the last tick.
    [[nodiscard]] virtual CErrorChain* attrInterval(CAttrValue& value);
    // "update-timer": one update tick.
    [[nodiscard]] virtual CErrorChain* onUpdateTimer();

    double getInterval() const { return mInterval; }

private:
    double mInterval = 0; // seconds
    int64_t mLastTick;    // performance counter
    CTarget<CUpdateTimer*> mUpdateTimer;
};

} // namespace qlx
