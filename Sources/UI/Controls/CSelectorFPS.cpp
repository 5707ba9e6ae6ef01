/*
 * Keeps a row of buttons and one numeric setting in step. A changed "value" runs selectByValue,
 * which sets "active-button"; a click arrives in setActiveButton, which stores the new button's
 * title in the shared attribute. Only a call marked as coming from the user writes, so showing a
 * value does not store it again.
 */
#include "UI/Controls/CSelectorFPS.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Text/NumberText.h"
#include "UI/Controls/CButton.h"

namespace qlx {

void CSelectorFPS::registerHandlers(CClassEventTable& table)
{
    CSelector::registerHandlers(table);
    table.addAttr<&CSelectorFPS::attrValue>("value");
}

CErrorChain* CSelectorFPS::initChilds()
{
    if (CErrorChain* error = CSelector::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mSharedAttribute.init(*this, CFlexString(), CFlexString(), nullptr, "shared-attribute");
    if (CErrorChain* error = selectByValue())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorFPS::setActiveButton(int32_t index, bool fromUser)
{
    // Read before the base call, which may change it: a click on the button already active then
    // stores nothing.
    const int32_t old = getActiveIndex();
    if (CErrorChain* error = CSelector::setActiveButton(index, fromUser))
        return QLX_PASS_OBJ(error, getFullName());
    if (getActiveIndex() == old || !fromUser)
        return nullptr;
    CSharedAttribute* setting = mSharedAttribute.resolve();
    if (!setting || index < 0 || index >= getButtons().count())
        return nullptr;
    setting->storeValue(getButtons()[index]->getAttrString("title"));
    return nullptr;
}

CErrorChain* CSelectorFPS::attrValue(CAttrValue&)
{
    if (CErrorChain* error = selectByValue())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorFPS::selectByValue()
{
    const int32_t value = getAttrInt("value");
    int32_t match = -1;
    // With titles "30", "60" and "120", value 60 gives index 1. The first match ends the loop, so
    // of equal titles the leftmost wins.
    for (int32_t index = 0; index < getButtons().count() && match < 0; ++index)
        if (parseIntFlex(getButtons()[index]->getAttrString("title")) == value)
            match = index;
    if (CErrorChain* error = setAttrInt("active-button", match, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
