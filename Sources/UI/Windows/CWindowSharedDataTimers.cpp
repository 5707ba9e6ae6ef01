// The shared data's update-timer groups: one child group per interval, made for the first timer of
// that interval and destroyed when its last timer leaves.
#include "UI/Windows/CWindowSharedData.h"

#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CUpdateTimerGroup.h"

namespace qlx {

CErrorChain* CWindowSharedData::addUpdateTimer(CUpdateTimer* timer)
{
    auto* entry = mUpdateTimerGroups.find(timer->getInterval());
    CUpdateTimerGroup* group = entry ? entry->value : nullptr;
    if (!group) {
        CAttrMap creation;
        creation.valueFor("interval").setInt(timer->getInterval());
        if (CErrorChain* error = createChild(group, "ui:update-timer-group", "group-timer", true, &creation, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
        mUpdateTimerGroups.findOrInsert(timer->getInterval())->value = group;
    }
    group->addTimer(timer);
    return nullptr;
}

void CWindowSharedData::release()
{
    mUpdateTimerGroups.clear();
    CObject::release();
}

void CWindowSharedData::removeUpdateTimer(CUpdateTimer* timer)
{
    auto* entry = mUpdateTimerGroups.find(timer->getInterval());
    if (!entry)
        return;
    CUpdateTimerGroup* group = entry->value;
    group->removeTimer(timer);
    if (!group->isEmpty())
        return;
    mUpdateTimerGroups.erase(entry);
    // Inside its own pass the group's system timer is still delivering the tick and touches
    // itself after it: the group goes once that delivery has returned.
    if (group->isInPass())
        group->releaseBridged();
    else
        CObject::destroyObject(group);
}

} // namespace qlx
