// CReadOut ("ui:readout"): a text view that shows the value of one element of a UI parameter as
// text (its own "ui-param" child, and "ui-param-def" as the text source when the value has none)
// and parses an edited text back into the value in one edit gesture; on request a
// "ui-param-controller" child turns drags and wheel steps into value changes. Holds plain
// references to its children, which the tree owns. User-interface thread only.
#pragma once

#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Text/CTextView.h"

namespace qlx {

class CUIParam;
class CUIParamController;

class CReadOut : public CTextView, public CUIParamUpdateHandler {
public:
    CReadOut() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    // An edit of the text ended: a changed text becomes the value, and "text-changed" follows.
    [[nodiscard]] CErrorChain* sendTextChanged() override;
    // The controller drives the value, then the text view handles the event.
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;

    [[nodiscard]] virtual CErrorChain* attrElement(CAttrValue& value);

    // Binds the read-out to another element and shows its text.
    [[nodiscard]] CErrorChain* setElement(int32_t element);
    // Disabled while the value is inactive or no element is bound.
    [[nodiscard]] CErrorChain* updateEnabled();

    // CUIParamUpdateHandler, manual mode.
    void onRegisterUIParam(CUIParam& param) override;
    void onUIParamActivated(CUIParam& param) override;
    void onUIParamDeactivated(CUIParam& param) override { onUIParamActivated(param); }
    [[nodiscard]] CErrorChain* onUIParamChange(CUIParam& param, int32_t elementOffset, int32_t elementCount) override;

    int32_t getElement() const { return mElement; }
    CUIParamController* getController() const { return mController; }

private:
    // The text of the element in a UI parameter (null or no element: empty).
    void readText(CUIParam* param, CFlexString& text) const;
    [[nodiscard]] CErrorChain* createController();
    bool isDragging() const { return mController && !mIsDragDisabled; }

    int32_t mElement = -1;
    bool mHasSharedAttribute = false;
    bool mIsDragDisabled = false;
    CFlexString mValueText;
    CUIParam* mUIParam = nullptr;
    CUIParam* mUIParamDef = nullptr;
    CUIParamController* mController = nullptr;
};

} // namespace qlx
