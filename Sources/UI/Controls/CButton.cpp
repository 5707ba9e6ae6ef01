// The button's push, active, disabled and shadow rules and its picture mode.
#include "UI/Controls/CButton.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CSharedAttribute.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Lists/CDynList.h"

namespace qlx {

namespace {

// "center" -> 0, the far-side name -> 1, anything else -> -1.
int32_t parseAlignment(const CFlexString& text, const char* farSide)
{
    if (text == CFlexString("center"))
        return 0;
    return text == CFlexString(farSide) ? 1 : -1;
}

} // namespace

void CButton::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    // The handlers are pointers to virtual methods, so an override in a derived control is reached
    // without registering it again.
    table.addAttr<&CButton::attrImageSetIndex>("image-set-index");
    table.addAttr<&CButton::attrIsItemListEmpty>("is-item-list-empty");
    table.addAttr<&CButton::attrIsActive>("is-active");
    table.addAttr<&CButton::attrIsTempPushed>("is-temp-pushed");
    table.addAttr<&CButton::attrSelectedItem>("selected-item");
    table.addAttr<&CButton::attrTitle>("title");
    table.addAttr<&CButton::attrUiStyleShadowHidden>("ui-style-shadow-hidden");
    table.addEvent<&CButton::onItemListUpdated>("item-list-updated");
    table.addEvent<&CButton::onPopupToggleCheckPress>("popup-toggle-check-press");
    table.addEvent<&CButton::onPopupToggleCheckRelease>("popup-toggle-check-release");
    table.addEvent<&CButton::onSharedAttrToggle>("shared-attr-toggle");
}

CErrorChain* CButton::init()
{
    if (CErrorChain* error = CFrame::init())
        return QLX_PASS_OBJ(error, getFullName());
    mSharedAttribute.init(*this, CFlexString(), CFlexString(), nullptr, "shared-attribute");
    mGlobalSettings.init(*this, "ui.global-settings", CFlexString(), nullptr, CFlexString());
    mGlobalSettings.setRequired(true);
    // The slot does not count for activity, so a button without an activity parameter is still
    // usable. A parameter that is present but inactive disables it through isActivityParamInactive
    // instead.
    mActivitySlot = declareUIParam(".ui-param-activity", false);
    mIsMouseWheelDisabled = getAttrBool("is-mouse-wheel-disabled");
    mIsPicture = getAttrBool("is-picture");
    mIsXButtonAllowed = getAttrBool("is-x-button-allowed");
    // Outside picture mode the alignments keep their default of -1 and are not used.
    if (mIsPicture) {
        mPictureAlignH = parseAlignment(getAttrString("pic-alignment-h"), "right");
        mPictureAlignV = parseAlignment(getAttrString("pic-alignment-v"), "bottom");
    }
    mIsInverse = getAttrBool("is-inverse");
    mIsCheckbox = getAttrBool("is-checkbox");
    mIsRightClickAllowed = getAttrBool("is-right-click-allowed");
    if (CErrorChain* error = bindItemList())
        return QLX_PASS_OBJ(error, getFullName());
    // Runs after bindItemList because the flags are derived from the bound list.
    if (CErrorChain* error = updateItemListFlags())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The push state machine

CErrorChain* CButton::showPushed(bool isPushed, const char* states)
{
    // Changes the look only and leaves mIsPushed alone, which lets the mouse leave and return
    // during a push. The states string may name several view states separated by a space.
    if (CErrorChain* error = isPushed ? setState(states, false) : unsetState(states, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = onPushStateChanged(isPushed))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateShadowState(isPushed))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::press(const char* command)
{
    // Set before the command runs, so that a command which ends the push can clear it and the test
    // below notices.
    mIsPushed = true;
    if (CErrorChain* error = runCommand(command, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // A command may have ended the push already, by opening a popup.
    if (!mIsPushed)
        return nullptr;
    if (CErrorChain* error = showPushed(true, "pushed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::endPush(const char* command)
{
    // Cleared before the command, so code the command triggers already sees the button as
    // released.
    mIsPushed = false;
    if (CErrorChain* error = runCommand(command, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // Runs whatever the current look is. After a press, an exit and then a cancel,
    // onPushStateChanged receives false twice, so overrides must tolerate a repeat.
    if (CErrorChain* error = showPushed(false, "pushed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::onMousePress(CAttrMap&) { return press("mouse-press"); }
CErrorChain* CButton::onMouseRelease(CAttrMap&) { return endPush("mouse-release"); }
CErrorChain* CButton::onMouseCancel() { return endPush("mouse-cancel"); }
// Both mouse buttons share the one pushed flag and the same view state; only the command names
// differ. When right clicks are not allowed, the three right-button handlers do nothing and report
// success.
CErrorChain* CButton::onMousePressR(CAttrMap&) { return mIsRightClickAllowed ? press("mouse-press-r") : nullptr; }
CErrorChain* CButton::onMouseReleaseR(CAttrMap&) { return mIsRightClickAllowed ? endPush("mouse-release-r") : nullptr; }
CErrorChain* CButton::onMouseCancelR() { return mIsRightClickAllowed ? endPush("mouse-cancel-r") : nullptr; }

CErrorChain* CButton::onMouseEnterTop()
{
    if (isDisabledInTree())
        return nullptr;
    // Coming back while the mouse button is held makes it look pushed again.
    CErrorChain* error = mIsPushed ? showPushed(true, "hover pushed") : setState("hover", false);
    // The command runs after the states have changed and is skipped if that failed, so the first
    // error is the one returned.
    if (!error)
        error = runCommand("mouse-enter", nullptr);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

CErrorChain* CButton::onMouseExitTop()
{
    if (isDisabledInTree())
        return nullptr;
    // Leaving while pushed looks released; the pushed flag stays until the release or cancel.
    CErrorChain* error = mIsPushed ? showPushed(false, "hover pushed") : unsetState("hover", false);
    if (!error)
        error = runCommand("mouse-exit", nullptr);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

// An empty hook for derived controls; showPushed calls it after the view states have changed and
// before the shadow is updated.
CErrorChain* CButton::onPushStateChanged(bool) { return nullptr; }

// Active, disabled, shadow and temporary push

CErrorChain* CButton::updateShadowState(bool isPushed)
{
    // The pushed look comes in as an argument because it can differ from mIsPushed: after the
    // mouse leaves during a push, the flag is true but the look is released. An active check box
    // keeps its shadow, while other active buttons lose it.
    const bool isHidden = getAttrBool("ui-style-shadow-hidden") || isPushed || (mIsActive && !mIsCheckbox);
    if (CErrorChain* error = setAttrInt("is-shadow-hidden", isHidden ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrUiStyleShadowHidden(CAttrValue&)
{
    // The new value is not taken from the argument; updateShadowState reads the attribute itself.
    if (CErrorChain* error = updateShadowState(mIsPushed))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::setActive(bool isActive, bool writeParameter)
{
    // Setting the same value again ends here, without a parameter write or a "state-changed"
    // event. This also stops a loop if a written value comes back as another call.
    if (isActive == mIsActive)
        return nullptr;
    // Must precede updateShadowState, which reads the member.
    mIsActive = isActive;
    if (CErrorChain* error = updateShadowState(mIsPushed))
        return QLX_PASS_OBJ(error, getFullName());
    // findUIParam also returns null when no activity parameter has registered or the handler is
    // inactive; the button then changes its own state only.
    if (CUIParam* param = writeParameter ? findUIParam(mActivitySlot) : nullptr) {
        // The write is bracketed as one complete edit, and only the first of the four values
        // carries the flag, as 1 or 0.
        param->beginEdit();
        CUIParamValues values;
        values[0] = isActive ? 1.0 : 0.0;
        param->setValues(0, values);
        param->endEdit();
    }
    // With is-inverse the state shows while the flag is false.
    CErrorChain* error = isActive != mIsInverse ? setState("active", false) : unsetState("active", false);
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    // Sent last, so listeners find the flag, the shadow, the parameter and the view state already
    // changed.
    if (CErrorChain* error = sendEvent("state-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrIsActive(CAttrValue& value)
{
    // A change through the attribute is also written to the activity parameter.
    if (CErrorChain* error = setActive(value.getBool(), true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

bool CButton::isActivityParamInactive()
{
    CUIParam* param = findUIParam(mActivitySlot);
    // A missing parameter gives false, so it is not a reason to disable the button.
    return param && !param->checkActive();
}

CErrorChain* CButton::applyDisabledState(bool isDisabled)
{
    // Any one of the three reasons is enough. With "is-disabled" at 0 and the parameter active, an
    // empty item list still turns the button off.
    const bool isOff = isActivityParamInactive() || isDisabled || getAttrBool("is-item-list-empty");
    // Names the base method explicitly; calling the button's own setDisabled here would come
    // straight back to this method without end.
    if (CErrorChain* error = CFrame::setDisabled(isOff))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::setDisabled(bool isDisabled) { return applyDisabledState(isDisabled); }

CErrorChain* CButton::attrIsDisabled(CAttrValue& value)
{
    if (CErrorChain* error = applyDisabledState(value.getBool()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrIsItemListEmpty(CAttrValue&)
{
    // Passes the button's own attribute on, so a list that fills up again does not enable a button
    // whose "is-disabled" is set.
    if (CErrorChain* error = applyDisabledState(getAttrBool("is-disabled")))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CButton::attrIsTempPushed(CAttrValue& value)
{
    const bool isTempPushed = value.getBool();
    if (isTempPushed == mIsTempPushed)
        return nullptr;
    // Separate from the mouse push: neither mIsPushed, the push hook nor the shadow is touched.
    mIsTempPushed = isTempPushed;
    CErrorChain* error = isTempPushed ? setState("temp-pushed", false) : unsetState("temp-pushed", false);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

// Picture mode

CErrorChain* CButton::attrImageSetIndex(CAttrValue& value)
{
    mImageIndex = value.getInt(); // 0 when it does not convert
    // The index is stored in either mode, but only a picture button draws from it and needs a
    // repaint.
    if (mIsPicture)
        invalidate();
    return nullptr;
}

bool CButton::prepareDraw()
{
    if (!mIsPicture)
        return CFrame::prepareDraw();
    // The image is readied here so that draw has only to output mPicture.
    prepareImageSetImage(mPicture, mImageIndex, true, 1.0, false, nullptr);
    return true;
}

void CButton::draw(CSector& sector)
{
    if (!mIsPicture) {
        CFrame::draw(sector);
        return;
    }
    // Uses the position worked out by the last handleViewAreaUpdate; nothing is aligned while
    // drawing.
    drawPreparedImage(sector, mPicture, mPictureX, mPictureY, 1, false, false);
}

CErrorChain* CButton::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    // The base handles the new area first, and the picture is aligned after that.
    if (CErrorChain* error = CFrame::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    if (mIsPicture)
        getAlignedImageCoords(mImageIndex, true, mPictureAlignH, mPictureAlignV, 1, mPictureX, mPictureY);
    return nullptr;
}

CErrorChain* CButton::updateCompactSize()
{
    // A button that is not a picture leaves both compact size attributes as they are.
    if (!mIsPicture)
        return nullptr;
    double width = 0, height = 0;
    getImageSize(mImageIndex, true, width, height, false);
    if (CErrorChain* error = setAttrDouble("compact-width", width, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("compact-height", height, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
