// The button's ties to data outside it: the item list it steps through or cycles, the popup that
// keeps it active, the shared attribute it toggles and the parameter that mirrors its active flag.
// A choice is never applied here: the button raises "popup-result" on itself, as the popup list
// does, and the receiver named by "popup-result-target" applies it.
#include "UI/Controls/CButton.h"

#include "Core/Objects/CSharedAttribute.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Lists/CDynListValueList.h"

#include <cmath>

namespace qlx {

namespace {

// The title of the one item of an empty list.
constexpr const char* kEmptyListTitle = "---";
// A list of at most this many items never opens its popup.
constexpr int32_t kShortListItems = 2;
constexpr int32_t kNextItemButton = 1;
constexpr int32_t kPreviousItemButton = 2;

} // namespace

CErrorChain* CButton::bindItemList()
{
    // Not required: a button without a usable list is a plain button.
    if (CErrorChain* error = CDynListValueList::bindDynList(*this, mItemList, "item-list", "item-list-updated", false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::updateItemListFlags()
{
    bool isEmpty = false;
    if (CDynListObject* list = mItemList.resolve()) {
        const int32_t count = list->getItemCount(0);
        isEmpty = count == 0 || (count == 1 && list->getItemTitle(0, 0) == CFlexString(kEmptyListTitle));
    }
    const CFlexString& title = getAttrString("title");
    const bool isUndefined = title == CFlexString(kEmptyListTitle) || title == CFlexString("?") || isEmpty;
    if (CErrorChain* error = setAttrInt("is-value-undefined", isUndefined ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrInt("is-item-list-empty", isEmpty ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrSelectedItem(CAttrValue&) { return updateItemListFlags(); }
CErrorChain* CButton::attrTitle(CAttrValue&) { return updateItemListFlags(); }
CErrorChain* CButton::onItemListUpdated() { return updateItemListFlags(); }

CErrorChain* CButton::selectNextItem(int32_t step, bool combineChanges)
{
    CDynListObject* list = mItemList.resolve();
    if (!list)
        return nullptr;
    const int32_t current = getAttrInt("selected-item");
    const int32_t count = list->getItemCount(0);
    int32_t candidate = current;
    for (int32_t tries = count; tries > 0;) {
        // Wraps from any start, also one outside the list.
        candidate += step;
        if (candidate < 0)
            candidate = count - 1;
        if (candidate >= count)
            candidate = 0;
        const CFlexString title = list->getItemTitle(0, candidate);
        if (!isSelectableItemTitle(title)) {
            --tries;
            continue;
        }
        if (candidate == current)
            return nullptr;
        CAttrMap result;
        result.valueFor("combine-changes").setInt(combineChanges ? 1 : 0);
        result.valueFor("index").setInt(candidate);
        result.valueFor("text").setText(title);
        if (CErrorChain* error = runEvent("popup-result", result))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    return nullptr;
}

CErrorChain* CButton::onPopupToggleCheckPress(CAttrMap& parameters)
{
    // A short list is cycled by clicks instead.
    if (CDynListObject* list = mItemList.resolve())
        if (list->getItemCount(0) <= kShortListItems)
            return nullptr;
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onPopupToggleCheckRelease()
{
    CDynListObject* list = mItemList.resolve();
    if (!list)
        return nullptr;
    const int32_t count = list->getItemCount(0);
    if (count > kShortListItems)
        return nullptr;
    int32_t next = getAttrInt("selected-item") + 1;
    if (next >= count)
        next = 0;
    if (!isSelectableItemTitle(list->getItemTitle(0, next)))
        return nullptr;
    CAttrMap result;
    result.valueFor("index").setInt(next);
    if (CErrorChain* error = runEvent("popup-result", result))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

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
