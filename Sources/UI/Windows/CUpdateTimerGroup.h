// CUpdateTimerGroup ("ui:update-timer-group"): the update timers of one interval, a child of the
// window shared data. It owns one system timer (its child "system-timer", from the run-time
// template named by "timer-tag") and, on each of its ticks, sends "tick" for every timer in
// ascending "order-asc", ties in the order of joining. User-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"

namespace qlx {

class CUpdateTimer;

class CUpdateTimerGroup : public CObject {
public:
    static void registerHandlers(CClassEventTable& table);

    // CObject's, then the system timer with the group's interval in seconds, bound to
    // "system-timer-tick".
    [[nodiscard]] CErrorChain* init() override;

    // Handler of "system-timer-tick": one pass over a snapshot of the timers. Timers that leave
    // during the pass are taken out of the snapshot; those that join tick from the next pass.
    [[nodiscard]] virtual CErrorChain* onSystemTimerTick();

    // Inserts the timer after those of a lower "order-asc" and before the others, so that among
    // equal values the newest ticks last.
    void addTimer(CUpdateTimer* timer);
    // Takes the timer out of the list and out of a running pass.
    void removeTimer(CUpdateTimer* timer);

    bool isEmpty() const { return mTimers.isEmpty(); }
    // True from the start to the end of a tick pass: the system timer is then delivering.
    bool isInPass() const { return mIsInPass; }

private:
    // Snapshots hold up to 8 timers inline: passes over up to 7 allocate nothing.
    using Snapshot = CInlineArray<CUpdateTimer*, 8 * sizeof(CUpdateTimer*)>;

    CInlineArray<CUpdateTimer*> mTimers; // descending "order-asc": the last ticks first; not owned
    Snapshot* mRunningPass = nullptr;    // the pass's remaining timers, while one runs
    bool mIsInPass = false;
    CTarget<CObject*> mSystemTimer;
};

} // namespace qlx
