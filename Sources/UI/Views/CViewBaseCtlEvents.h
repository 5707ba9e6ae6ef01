// CViewBaseCtlEvents: the view level of the mouse, key and focus events and the flags that steer
// how the window routes them. User-interface thread.
#pragma once

#include "UI/Views/CViewBaseState.h"

namespace qlx {

// Declares one virtual handler per control event, so that a derived view replaces just the
// reactions it needs and inherits the defaults for the rest. Handlers that take a CAttrMap receive
// the details of the event in it; the others are told only that it happened. Each returns null on
// success or an error chain that the caller must not drop.
class CViewBaseCtlEvents : public CViewBaseState {
public:
    [[nodiscard]] CErrorChain* init() override;

    [[nodiscard]] virtual CErrorChain* attrIsClickThrough(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onBlur();
    [[nodiscard]] virtual CErrorChain* onFocus(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onKeyPress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onKeyRelease(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseCancel();
    [[nodiscard]] virtual CErrorChain* onMouseCancelR();
    [[nodiscard]] virtual CErrorChain* onMouseEnter();
    [[nodiscard]] virtual CErrorChain* onMouseEnterTop();
    [[nodiscard]] virtual CErrorChain* onMouseExit();
    [[nodiscard]] virtual CErrorChain* onMouseExitTop();
    [[nodiscard]] virtual CErrorChain* onMouseTopExit();
    [[nodiscard]] virtual CErrorChain* onMouseMove(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMousePress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMousePressR(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseRelease(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseReleaseR(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseWheel(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseXbuttonPress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseXbuttonRelease(CAttrMap& parameters);

    // Runs "focus-lost" on the view's window, when it has one.
    [[nodiscard]] CErrorChain* sendFocusLost();

    // The five flags are false until init copies them from the attributes of the same names.
    // Writing a field directly does not change the attribute behind it.
    bool mIsClickThrough = false;
    bool mIsFocusable = false;
    bool mIsIntercepting = false;
    bool mIsInterceptingAllowChilds = false;
    bool mIsInterceptingHoverOther = false;
};

} // namespace qlx
