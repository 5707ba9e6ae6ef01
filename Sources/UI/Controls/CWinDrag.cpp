#include "UI/Controls/CWinDrag.h"

#include "UI/Windows/CHIDInfo.h"

namespace qlx {

CErrorChain* CWinDrag::init()
{
    if (CErrorChain* error = CFrame::init())
        return QLX_PASS_OBJ(error, getFullName());
    mWindow.init(*mRootView, CFlexString(), CFlexString(), nullptr, "window");
    mWindow.setRequired(true);
    mIsDraggable = mRootCView->mIsWindowDraggable;
    // The pointer runs ahead of the window it drags: a press on the frame keeps its moves and its
    // release wherever the pointer goes, also beyond the window.
    if (mIsDraggable)
        mIsIntercepting = true;
    return nullptr;
}

CErrorChain* CWinDrag::onMousePress(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-press", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mIsDraggable)
        return nullptr;
    CObject* window = mWindow.resolve();
    if (!window)
        return nullptr;
    mIsDragging = true;
    mWindowStartX = window->getAttrDouble("actual-x");
    mWindowStartY = window->getAttrDouble("actual-y");
    const CHIDInfo& pointer = getHIDInfo();
    mMouseStartX = pointer.mCursorX;
    mMouseStartY = pointer.mCursorY;
    return nullptr;
}

CErrorChain* CWinDrag::onMouseMove(CAttrMap& parameters)
{
    if (!mIsDragging || !mIsDraggable)
        return nullptr;
    if (CErrorChain* error = runCommand("mouse-move", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    CObject* window = mWindow.getChecked();
    if (!window)
        return nullptr;
    const CHIDInfo& pointer = getHIDInfo();
    const double x = pointer.mCursorX - mMouseStartX + mWindowStartX;
    const double y = pointer.mCursorY - mMouseStartY + mWindowStartY;
    // A window opened centred at its parent stays where the user puts it: its placement would
    // otherwise centre it again at once, and at every later change of its size.
    if ((x != mWindowStartX || y != mWindowStartY) && mRootView->getAttrBool("is-window-centered-at-parent"))
        if (CErrorChain* error = mRootView->setAttrText("is-window-centered-at-parent", "false", true))
            return QLX_PASS_OBJ(error, getFullName());
    // x waits for y, so the window moves once, to both.
    if (CErrorChain* error = window->setAttrDouble("x", x, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = window->setAttrDouble("y", y, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWinDrag::onMouseRelease(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-release", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mIsDraggable)
        return nullptr;
    mIsDragging = false;
    // Also after a click without movement: a window may have been placed off its monitor before.
    if (CObject* window = mWindow.resolve())
        if (CErrorChain* error = window->runEvent("constrain-window"))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
