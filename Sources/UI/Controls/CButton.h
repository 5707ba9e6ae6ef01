// CButton ("ui:button-base"): the push button and the base of every clickable control built from
// button templates (toggle, check box, picture, drop-down, selector rows). A frame with a pushed
// flag driven by the mouse, an active flag, a temporary push and a picture mode that draws one image
// of its set instead of the frame. It never draws a state itself: it switches the view states
// "hover", "pushed", "active" and "temp-pushed" and runs the view commands of its mouse events, and
// the data set says what they change. Binds to an item list, a shared attribute and an activity
// parameter (CButtonItemList.cpp). User-interface thread; draw only reads the prepared picture.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Controls/CFrame.h"

namespace qlx {

class CDynListObject;
class CGlobalSettings;
class CSharedAttribute;

class CButton : public CFrame, public CUIParamUpdateHandler {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* attrIsDisabled(CAttrValue& value) override;
    // Every change of the disabled flag goes through the button's rule (applyDisabledState).
    [[nodiscard]] CErrorChain* setDisabled(bool isDisabled) override;

    // The push state machine.
    [[nodiscard]] CErrorChain* onMouseCancel() override;
    [[nodiscard]] CErrorChain* onMouseCancelR() override;
    [[nodiscard]] CErrorChain* onMouseEnterTop() override;
    [[nodiscard]] CErrorChain* onMouseExitTop() override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePressR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseReleaseR(CAttrMap& parameters) override;
    // The wheel and the extra buttons step through the item list.
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseXbuttonRelease(CAttrMap& parameters) override;
    // The button is active while a popup it opened is open.
    [[nodiscard]] CErrorChain* onPopupClosed() override;
    [[nodiscard]] CErrorChain* onPopupToggle(CAttrMap& parameters) override;

    void draw(CSector& sector) override;
    bool prepareDraw() override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;
    [[nodiscard]] CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) override;

    // Handlers of the class table.
    [[nodiscard]] virtual CErrorChain* attrImageSetIndex(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsItemListEmpty(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsActive(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsTempPushed(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrSelectedItem(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTitle(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrUiStyleShadowHidden(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onItemListUpdated();
    [[nodiscard]] virtual CErrorChain* onPopupToggleCheckPress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPopupToggleCheckRelease();
    [[nodiscard]] virtual CErrorChain* onSharedAttrToggle();
    // Raises "popup-result" for the next selectable item in direction step (+1, -1), wrapping.
    [[nodiscard]] virtual CErrorChain* selectNextItem(int32_t step, bool combineChanges);
    // Called with true whenever the button starts to look pushed, with false when it stops.
    [[nodiscard]] virtual CErrorChain* onPushStateChanged(bool isPushed);

    // The one place where the active flag changes; writeParameter writes it to the activity
    // parameter.
    [[nodiscard]] CErrorChain* setActive(bool isActive, bool writeParameter);
    [[nodiscard]] CErrorChain* applyDisabledState(bool isDisabled);
    // "is-shadow-hidden" for the given pushed look.
    [[nodiscard]] CErrorChain* updateShadowState(bool isPushed);
    // "is-value-undefined" and "is-item-list-empty" from the title and the item list.
    [[nodiscard]] CErrorChain* updateItemListFlags();

    bool isActive() const { return mIsActive; }
    bool isPushed() const { return mIsPushed; }

private:
    // The rows of the push state machine.
    [[nodiscard]] CErrorChain* press(const char* command);
    [[nodiscard]] CErrorChain* endPush(const char* command);
    // The pushed look on (hover pushed) or off; the hook and the shadow follow.
    [[nodiscard]] CErrorChain* showPushed(bool isPushed, const char* states);
    bool isActivityParamInactive();
    [[nodiscard]] CErrorChain* bindItemList();

    CTarget<CGlobalSettings*> mGlobalSettings;
    CPreparedImage mPicture;
    int32_t mPictureAlignH = -1; // -1 left, 0 centre, 1 right
    int32_t mPictureAlignV = -1; // -1 top, 0 centre, 1 bottom
    int32_t mImageIndex = 0;
    bool mIsActive = false;
    bool mIsInverse = false;
    bool mIsCheckbox = false;
    bool mIsMouseWheelDisabled = false;
    bool mIsPicture = false;
    bool mIsPushed = false;
    bool mIsRightClickAllowed = false;
    bool mIsTempPushed = false;
    bool mIsXButtonAllowed = false;
    CTarget<CDynListObject*> mItemList;
    int32_t mPictureX = 0; // window pixels
    int32_t mPictureY = 0;
    CTarget<CSharedAttribute*> mSharedAttribute;
    int32_t mActivitySlot = -1;
};

} // namespace qlx
