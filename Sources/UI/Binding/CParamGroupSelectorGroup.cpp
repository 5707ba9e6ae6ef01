// The group of CParamGroupSelector read from and written to its group parameter: apart from the
// selector's header, which the CUIParams include.
#include "Core/Rounding.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Lists/CValueList.h"

namespace qlx {

// The list only filters the answer and mGroupIndex stays as set, so a choice returns once its
// group is active again. With items "A;2" and "B;4" the groups are 1 and 3: index 3 is kept, index
// 2 becomes 1. If no item has a usable number the result is 0.
std::int32_t CParamGroupSelector::getGroupIndex()
{
    std::int32_t index = mGroupIndex;
    if (CUIParam* param = findUIParam(mGroupSlotId))
        index = std::int32_t(roundHalfAway(param->getValues(0, -1)[0]));
    else if (index < 0)
        return index;
    CValueList* list = mActiveGroupsList.resolve();
    if (!list || list->getValues().isEmpty())
        return index;
    std::int32_t firstGroup = -1;
    for (const CFlexString* item : list->getValues()) {
        const std::int32_t group = getItemGroup(*item);
        if (group < 0)
            continue;
        if (firstGroup < 0)
            firstGroup = group;
        if (group == index)
            return index;
    }
    return firstGroup < 0 ? 0 : firstGroup;
}

CErrorChain* CParamGroupSelector::setGroupIndex(std::int32_t index)
{
    // With a group child, mGroupIndex stays untouched; the announcement follows when the child
    // reports its new value through onUIParamUpdate.
    if (CUIParam* param = findUIParam(mGroupSlotId)) {
        CUIParamValues values;
        values[0] = index;
        param->setValues(0, values);
        return nullptr;
    }
    mGroupIndex = index;
    if (CErrorChain* error = updateGroup())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
