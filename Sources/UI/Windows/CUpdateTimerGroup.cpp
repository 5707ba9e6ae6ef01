/*
 * Drives many update timers from one system timer child. init creates the child and links its tick
 * to the handler, which copies the sorted list and takes timers off the copy's end until it is
 * empty. removeTimer edits both the list and that copy, so a timer can leave while a pass runs.
 */
#include "UI/Windows/CUpdateTimerGroup.h"

#include "Core/Objects/CClassEventTable.h"
#include "UI/Windows/CUpdateTimer.h"

namespace qlx {

void CUpdateTimerGroup::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CUpdateTimerGroup::onSystemTimerTick>("system-timer-tick");
}

CErrorChain* CUpdateTimerGroup::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    CAttrMap creation;
    // The attribute counts thousandths of a second: 250 becomes 0.25.
    creation.valueFor("interval").setDouble(getAttrInt("interval") * 0.001);
    CObject* systemTimer = nullptr;
    if (CErrorChain* error = createChild(systemTimer, getAttrString("timer-tag"), "system-timer", true, &creation, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    mSystemTimer.init(*this, ".system-timer", CFlexString(), nullptr, CFlexString());
    mSystemTimer.addEventLink("tick", "system-timer-tick");
    return nullptr;
}

void CUpdateTimerGroup::addTimer(CUpdateTimer* timer)
{
    // Stops at the first timer whose order is not above the new one. Adding 3 to 5, 3, 1 gives
    // index 1; read from the end, the pass runs 1, the old 3, the new 3, then 5.
    int index = 0;
    while (index < mTimers.count() && timer->getOrderAsc() < mTimers[index]->getOrderAsc())
        ++index;
    mTimers.insertAt(index, timer);
}

void CUpdateTimerGroup::removeTimer(CUpdateTimer* timer)
{
    const int index = mTimers.indexOf(timer);
    if (index >= 0)
        mTimers.removeAt(index);
    if (!mRunningPass)
        return;
    const int passIndex = mRunningPass->indexOf(timer);
    if (passIndex >= 0)
        mRunningPass->removeAt(passIndex);
    if (mRunningPass->isEmpty())
        mRunningPass = nullptr;
}

CErrorChain* CUpdateTimerGroup::onSystemTimerTick()
{
    if (mTimers.isEmpty())
        return nullptr;
    Snapshot snapshot;
    snapshot.assign(mTimers);
    mRunningPass = &snapshot;
    // The shared data destroys a group emptied during its own pass only after the pass, so the
    // group may be touched to its end.
    mIsInPass = true;
    while (!snapshot.isEmpty()) {
        CUpdateTimer* timer = snapshot[snapshot.count() - 1];
        snapshot.removeAt(snapshot.count() - 1);
        // Cleared before the last timer ticks, since a handler has nothing left to take out, and
        // the pointer must not outlive the local snapshot.
        if (snapshot.isEmpty())
            mRunningPass = nullptr;
        if (CErrorChain* error = timer->sendTick()) {
            mRunningPass = nullptr;
            mIsInPass = false;
            return QLX_PASS_OBJ(error, getFullName());
        }
    }
    mIsInPass = false;
    return nullptr;
}

} // namespace qlx
