// The button's ties to data outside it: the item list it steps through or cycles, the popup that
// keeps it active, the shared attribute it toggles and the parameter that mirrors its active flag.
// A choice is never applied here: the button raises "popup-result" on itself, as the popup list
// does, and the receiver named by "popup-result-target" applies it.
#include "UI/Controls/CButton.h"

#include "Core/Objects/CSharedAttribute.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"

#include <cmath>

namespace qlx {

namespace {

constexpr int32_t kNextItemButton = 1;
constexpr int32_t kPreviousItemButton = 2;

} // namespace

CErrorChain* CButton::updateItemListFlags()
{
    const bool isEmpty = false;
    const CFlexString& title = getAttrString("title");
    const bool isUndefined = title == CFlexString("---") || title == CFlexString("?") || isEmpty;
    if (CErrorChain* error = setAttrInt("is-value-undefined", isUndefined ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrInt("is-item-list-empty", isEmpty ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrSelectedItem(CAttrValue&) { return updateItemListFlags(); }
CErrorChain* CButton::attrTitle(CAttrValue&) { return updateItemListFlags(); }
CErrorChain* CButton::onItemListUpdated() { return updateItemListFlags(); }

CErrorChain* CButton::selectNextItem(int32_t, bool) { return nullptr; }

CErrorChain* CButton::onPopupToggleCheckPress(CAttrMap& parameters)
{
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onPopupToggleCheckRelease() { return nullptr; }

CErrorChain* CButton::onMouseWheel(CAttrMap& parameters)
{
    if (mIsMouseWheelDisabled)
        return nullptr;
    CGlobalSettings* settings = mGlobalSettings.getChecked();
    if (!settings || !settings->mMouseWheelOnLists)
        return nullptr;
    CAttrMap buttons;
    buttons.valueFor("xbutton").setInt(parameters.valueFor("delta").getDouble() < 0 ? kNextItemButton
                                                                                    : kPreviousItemButton);
    return onMouseXbuttonRelease(buttons);
}

CErrorChain* CButton::onMouseXbuttonRelease(CAttrMap& parameters)
{
    if (mIsMouseWheelDisabled)
        return nullptr;
    if (CErrorChain* error = runCommand("mouse-xbutton-release", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mIsXButtonAllowed)
        return nullptr;
    const int32_t button = parameters.valueFor("xbutton").getInt();
    if (button != kNextItemButton && button != kPreviousItemButton)
        return nullptr;
    if (CErrorChain* error = selectNextItem(button == kNextItemButton ? 1 : -1, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onPopupToggle(CAttrMap& parameters)
{
    if (CErrorChain* error = CFrame::onPopupToggle(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mIsPopupOpen)
        return nullptr;
    if (CErrorChain* error = setAttrInt("is-active", 1, true))
        return QLX_PASS_OBJ(error, getFullName());
    mIsPushed = false;
    if (CErrorChain* error = showPushed(false, "pushed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onPopupClosed()
{
    if (CErrorChain* error = CFrame::onPopupClosed())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrInt("is-active", 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onSharedAttrToggle()
{
    CSharedAttribute* shared = mSharedAttribute.resolve();
    if (!shared)
        return nullptr;
    const CFlexString& name = shared->getAttrString("attribute");
    const CAttrValue* value = shared->getAttributes().findValue(name);
    shared->storeValue(value && value->getBool() ? "false" : "true");
    return nullptr;
}

CErrorChain* CButton::onUIParamUpdate(const CUIParamUpdateInfo& info)
{
    if (info.slotId != mActivitySlot || !info.param)
        return nullptr;
    // The value rounded half away from zero is not 0; NaN counts as 0.
    const bool isActive = std::fabs(info.param->getValues(0)[0]) >= 0.5;
    if (isActive == mIsActive)
        return nullptr;
    // Not written back to the parameter it came from.
    if (CErrorChain* error = setAttrInt("is-active", isActive ? 1 : 0, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setActive(isActive, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
