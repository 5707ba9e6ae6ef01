/*
 * Shows one item per audio group with the group's name and its value of a parameter, in a panel
 * centred over an anchor view. show switches the panel and the controller's multi-change mode
 * together, and updateItems does its work only while that switch is on. It collects the texts,
 * matches the number of child items to them, fills the items and finally places the panel by its
 * new width.
 */
#include "UI/Controls/CMultiChangeDisplay.h"

#include "Core/Text/NumberText.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"

#include <algorithm>
#include <limits>

namespace qlx {

namespace {

// "name;n" with n one-based: the group index n - 1 (clamped to 32 bits), -1 when n is no number.
// False for an entry that is not two pieces.
bool parseGroupEntry(const CFlexString& entry, CFlexString& name, int32_t& group)
{
    // "A;3" gives the name "A" and group 2. "A;x" is still accepted, with group -1, while "A" or
    // "A;3;4" is refused.
    COwnedArray<CFlexString> pieces;
    entry.split(';', pieces, true, true);
    if (pieces.count() != 2)
        return false;
    name = *pieces[0];
    const CFlexString& number = *pieces[1];
    bool isValid = false;
    // The parser has to match the string's storage, wide or narrow.
    const int64_t n = number.isWide() ? parseIntW(number.textW(), &isValid) : parseIntA(number.textA(), &isValid);
    group = isValid ? int32_t(std::max<int64_t>(n - 1, std::numeric_limits<int32_t>::min())) : -1;
    return true;
}

} // namespace

CErrorChain* CMultiChangeDisplay::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mElementIndex = getAttrInt("element-index");
    mTopOffset = getAttrDouble("top-offset");
    mIsShown = false;
    mAnchor.init(*this, getEmptyString(), getEmptyString(), nullptr, "anchor");
    mController.init(*this, getEmptyString(), getEmptyString(), nullptr, "ui-param-controller");
    return nullptr;
}

CErrorChain* CMultiChangeDisplay::show(bool isOn)
{
    // Without a controller nothing changes, mIsShown included; repeating the current state does
    // nothing either.
    CUIParamController* controller = mController.resolve();
    if (!controller || isOn == mIsShown)
        return nullptr;
    // The view state goes first: if it fails, the controller and mIsShown are untouched and the
    // same call can be tried again.
    if (CErrorChain* error = isOn ? setState("show", false) : unsetState("show", false))
        return QLX_PASS_OBJ(error, getFullName());
    controller->setMultiChange(isOn);
    mIsShown = isOn;
    return nullptr;
}

CErrorChain* CMultiChangeDisplay::collectItems(COwnedArray<CFlexString>& names, COwnedArray<CFlexString>& values)
{
    // Cleared up front, so a missing controller or parameter yields two empty lists and no error.
    names.clear();
    values.clear();
    CUIParamController* controller = mController.resolve();
    CUIParam* param = controller ? controller->getUIParam() : nullptr;
    if (!param)
        return nullptr;
    CValueList* groups = nullptr;
    if (CErrorChain* error = findObjectByAttr(groups, "active-audio-groups", true))
        return QLX_PASS_OBJ(error, getFullName());
    for (const CFlexString* entry : groups->getValues()) {
        CFlexString name;
        int32_t group = -1;
        if (!parseGroupEntry(*entry, name, group))
            continue;
        // Name and value are added in pairs, so equal indices belong together. The group comes
        // from the entry, not from its position: "A;1", "bad", "B;3" give two pairs, for groups 0
        // and 2.
        names.addNew(name);
        param->getValueText(mElementIndex, *values.addNew(), 0, group);
    }
    return nullptr;
}

CErrorChain* CMultiChangeDisplay::updateItems()
{
    const CView* anchor = mAnchor.resolve();
    if (!mIsShown || !anchor)
        return nullptr;
    COwnedArray<CFlexString> names, values;
    if (CErrorChain* error = collectItems(names, values))
        return QLX_PASS_OBJ(error, getFullName());
    CView* items = nullptr;
    if (CErrorChain* error = findObjectChecked(items, ".items"))
        return QLX_PASS_OBJ(error, getFullName());
    const int32_t count = names.count();
    const CFlexString& itemTag = getAttrString("multichange-item-tag");
    // Existing items are reused: with 2 present and 5 needed, three are made. With 5 present and 3
    // needed, the next loop releases indices 4 and 3.
    while (items->getChildren().count() < count) {
        CView* item = nullptr;
        if (CErrorChain* error = items->createChild(item, itemTag, "item", true, nullptr, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // Surplus items vanish at once and go when the event bridge gets to them.
    for (int32_t index = items->getChildren().count() - 1; index >= count; --index) {
        CObject* item = items->getChildren()[index];
        // A failure to hide is dropped on purpose, so the item is released in any case.
        discardError(item->setAttrText("is-hidden", "true", true));
        item->releaseBridged();
    }
    // Surplus items were taken from the end, so the first count children are the ones to fill.
    for (int32_t index = 0; index < count; ++index) {
        CObject* item = items->getChildren()[index];
        if (CErrorChain* error = item->setAttrText("group-name", *names[index], true))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = item->setAttrText("value", *values[index], true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // The new texts can change the panel's width, which placeOverAnchor reads, so the layout has
    // to be updated first.
    if (CErrorChain* error = mArea->updateLayout())
        return QLX_PASS_OBJ(error, getFullName());
    placeOverAnchor(*anchor);
    return nullptr;
}

void CMultiChangeDisplay::placeOverAnchor(const CView& anchor)
{
    // Centred over the anchor, but never beyond the window's left or right edge.
    const CAreaRect& anchorRect = anchor.mArea->getTotalRect();
    // The border is an offset from the anchor's left edge. With x = 10, a = 40, w = 100 and a
    // window of 800, centring gives -30, but -x limits it to -10, the window's left edge. With x =
    // 760 the right limit is 800 - 100 - 760 = -60, so the panel ends at 800.
    const double a = anchorRect.width, x = anchorRect.x, w = mArea->getTotalRect().width;
    const double windowWidth = mRootCView ? mRootCView->mArea->getTotalRect().width : 0;
    mArea->setOuterBorderLeft(std::min(windowWidth - w - x, std::max(-x, (a - w) / 2)));
    // The offset attribute is in unscaled units: 8 at a visual scale of 1.5 becomes 12.
    mArea->setOuterBorderTop(mTopOffset * getVisualScale());
}

} // namespace qlx
