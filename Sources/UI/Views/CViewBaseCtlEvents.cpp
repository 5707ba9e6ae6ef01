/*
 * Gives a view its default answers to control events and reads its routing flags during setup.
 * Mouse moves, presses, releases and cancels run a command named after the event. Entering and
 * leaving also switch the "hover" state, while key, focus, blur and wheel events do nothing and
 * report success. Failures travel up as an error chain, and null means success.
 */
#include "UI/Views/CViewBaseCtlEvents.h"

namespace qlx {

// The base level is set up first, and its failure leaves the five flags at their defaults. Of
// these flags only "is-click-through" has a handler in this class that refreshes the field later.
CErrorChain* CViewBaseCtlEvents::init()
{
    if (CErrorChain* error = CViewBaseState::init())
        return QLX_PASS_OBJ(error, getFullName());
    mIsClickThrough = getAttrBool("is-click-through");
    mIsFocusable = getAttrBool("is-focusable");
    mIsIntercepting = getAttrBool("is-intercepting");
    mIsInterceptingAllowChilds = getAttrBool("is-intercepting-allow-childs");
    mIsInterceptingHoverOther = getAttrBool("is-intercepting-hover-other");
    return nullptr;
}

CErrorChain* CViewBaseCtlEvents::attrIsClickThrough(CAttrValue& value)
{
    mIsClickThrough = value.getBool();
    return nullptr;
}

CErrorChain* CViewBaseCtlEvents::onBlur() { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onFocus(CAttrMap&) { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onKeyPress(CAttrMap&) { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onKeyRelease(CAttrMap&) { return nullptr; }
// Buttons run the commands of "mouse-xbutton-release" themselves; the top-level moves, the wheel
// and the extra buttons mean nothing to a plain view.
CErrorChain* CViewBaseCtlEvents::onMouseXbuttonRelease(CAttrMap&) { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onMouseEnterTop() { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onMouseExitTop() { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onMouseTopExit() { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onMouseWheel(CAttrMap&) { return nullptr; }
CErrorChain* CViewBaseCtlEvents::onMouseXbuttonPress(CAttrMap&) { return nullptr; }

CErrorChain* CViewBaseCtlEvents::onMouseCancel() { return runCommand("mouse-cancel", nullptr); }
CErrorChain* CViewBaseCtlEvents::onMouseCancelR() { return runCommand("mouse-cancel-r", nullptr); }
CErrorChain* CViewBaseCtlEvents::onMouseMove(CAttrMap& parameters) { return runCommand("mouse-move", &parameters); }
CErrorChain* CViewBaseCtlEvents::onMousePress(CAttrMap& parameters) { return runCommand("mouse-press", &parameters); }
CErrorChain* CViewBaseCtlEvents::onMousePressR(CAttrMap& parameters) { return runCommand("mouse-press-r", &parameters); }
CErrorChain* CViewBaseCtlEvents::onMouseRelease(CAttrMap& parameters) { return runCommand("mouse-release", &parameters); }
CErrorChain* CViewBaseCtlEvents::onMouseReleaseR(CAttrMap& parameters) { return runCommand("mouse-release-r", &parameters); }

// The command runs before the state changes, so a failing command returns with "hover" not yet
// set.
CErrorChain* CViewBaseCtlEvents::onMouseEnter()
{
    if (CErrorChain* error = runCommand("mouse-enter", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setState("hover", false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Mirrors onMouseEnter in the same order: the command still runs in the "hover" state, which is
// removed afterwards.
CErrorChain* CViewBaseCtlEvents::onMouseExit()
{
    if (CErrorChain* error = runCommand("mouse-exit", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = unsetState("hover", false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The window is looked up through the root view's "window" attribute on each call, so no window
// pointer is kept here. Without a root view or a matching object the call succeeds and does
// nothing.
CErrorChain* CViewBaseCtlEvents::sendFocusLost()
{
    CObject* window = mRootView ? findObject(mRootView->getAttrString("window")) : nullptr;
    if (!window)
        return nullptr;
    if (CErrorChain* error = window->runEvent("focus-lost"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
