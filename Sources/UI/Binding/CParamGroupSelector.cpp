/*
 * Several triggers lead to one check: the group child's value, the "group-index" attribute, the
 * interface client and the list of active groups all end in updateGroup. It asks getGroupIndex for
 * the effective group and sends "group-change" when that differs from mLastGroup. A CUIParam whose
 * "group-selector" names this object listens for that event and reads its "index" parameter.
 */
#include "UI/Binding/CParamGroupSelector.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Lists/CValueList.h"

namespace qlx {

void CParamGroupSelector::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CParamGroupSelector::attrGroupIndex>("group-index");
    table.addEvent<&CParamGroupSelector::onUpdateGroupCount>("update-group-count");
}

CErrorChain* CParamGroupSelector::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mDisableWhenAbsent = false;
    mGroupSlotId = declareUIParam(".ui-param-group", true);
    mLastGroup = -1;
    mGroupIndex = -1;
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    mInterfaceClient.setRequired(true);
    // Both links raise this object's own "update-group-count", so onUpdateGroupCount serves the
    // interface client and the list alike.
    mInterfaceClient.addEventLink("update-group-count", "update-group-count");
    mActiveGroupsList.init(*this, CFlexString(), CFlexString(), nullptr, "active-groups-list");
    mActiveGroupsList.addEventLink("values-changed", "update-group-count");
    return nullptr;
}

CErrorChain* CParamGroupSelector::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mActiveGroupsList.resolve();
    if (CErrorChain* error = sendEvent("group-selector-ready"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CParamGroupSelector::attrGroupIndex(CAttrValue& value)
{
    if (CErrorChain* error = setGroupIndex(value.getInt()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CParamGroupSelector::onUpdateGroupCount()
{
    if (CErrorChain* error = updateGroup())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CParamGroupSelector::onUIParamUpdate(const CUIParamUpdateInfo&)
{
    if (CErrorChain* error = updateGroup())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CParamGroupSelector::updateGroup()
{
    const std::int32_t group = getGroupIndex();
    if (group == mLastGroup)
        return nullptr;
    // Stored before the event goes out, so a listener that calls back into updateGroup finds no
    // change and the event does not repeat.
    mLastGroup = group;
    CAttrMap parameters;
    parameters.valueFor("index").setInt(group);
    if (CErrorChain* error = sendEvent("group-change", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The last ';' counts, so a name may contain one: "A;B;3" gives 2 and "Side" gives 0. "Side;x" and
// "Side;0" both give -1, which getGroupIndex skips.
std::int32_t CParamGroupSelector::getItemGroup(const CFlexString& item)
{
    const int position = item.findLast(';');
    if (position < 0)
        return 0;
    const CFlexString rest = item.substring(position + 1);
    bool isValid = false;
    const std::int32_t number = rest.isWide() ? parseIntW(rest.textW(), &isValid) : parseIntA(rest.textA(), &isValid);
    return isValid ? number - 1 : -1;
}

} // namespace qlx
