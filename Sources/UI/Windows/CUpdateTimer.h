// CUpdateTimer ("ui:update-timer"): the periodic tick source of the user interface. It owns no
// system timer: all update timers of one interval in milliseconds share one CUpdateTimerGroup of
// the window shared data, which sends "tick" for each of them, in ascending "order-asc", on every
// tick of the group's system timer. User-interface thread.
#pragma once

#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CWindowSharedData;

class CUpdateTimer : public CObject {
public:
    static void registerHandlers(CClassEventTable& table);

    // CObject's, then "order-asc" (read here only: a later change has no effect).
    [[nodiscard]] CErrorChain* init() override;
    // Leaves the timer's group, then CObject's release.
    void release() override;

    // Handlers
    // "fps": frames per second, clamped to 0.001 .. 1000; the interval is round(1000 / fps) ms.
    [[nodiscard]] virtual CErrorChain* attrFps(CAttrValue& value);
    // "interval": seconds; round(seconds x 1000) ms, at least 1.
    [[nodiscard]] virtual CErrorChain* attrInterval(CAttrValue& value);

    // Moves the timer to the group of the interval (ms, below 1 taken as 1); the same interval
    // changes nothing.
    [[nodiscard]] CErrorChain* setInterval(int32_t intervalMs);
    // "tick" to the subscribers; called by the group.
    [[nodiscard]] CErrorChain* sendTick();

    // Milliseconds; -1 until the first interval is set (in no group).
    int32_t getInterval() const { return mInterval; }
    int32_t getOrderAsc() const { return mOrderAsc; }

private:
    // "ui.window-shared-data", logged when it is missing.
    CWindowSharedData* findSharedData();

    int32_t mInterval = -1;
    int32_t mOrderAsc = 0;
};

} // namespace qlx
