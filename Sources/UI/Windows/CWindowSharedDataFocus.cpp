// The shared data's key focus: one view of all windows, with the keyboard hook pointed at its
// window.
#include "UI/Windows/CWindowSharedData.h"

#include "Core/Objects/CAttrMap.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CKeyboardHook.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

CView* CWindowSharedData::getKeyFocusView() const
{
    return mKeyFocusViewName.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(mKeyFocusViewName));
}

CErrorChain* CWindowSharedData::setKeyFocusView(CView* view, bool isTab)
{
    CView* oldView = getKeyFocusView();
    if (view == oldView)
        return nullptr;
    CWindowRenderer* oldWindow = oldView ? oldView->getWindowRenderer() : nullptr;
    CWindowRenderer* newWindow = view ? view->getWindowRenderer() : nullptr;
    // A window that has closed in between keeps its view from the blur and the hook from a release.
    bool isBlurred = false;
    if (oldView && !mKeyFocusWindowName.isEmpty() && mOpenWindows.indexOf(mKeyFocusWindowName) >= 0) {
        isBlurred = !oldView->isDisabledInTree();
        if (oldWindow)
            CKeyboardHook::instance().releaseTargetWindow(WindowHandle(oldWindow->mWindowHandle));
    }
    const bool isFocused = view && view->mIsFocusable && !view->isDisabledInTree();
    if (isFocused) {
        mKeyFocusViewName = view->getFullName();
        if (newWindow)
            CKeyboardHook::instance().setTargetWindow(WindowHandle(newWindow->mWindowHandle));
    } else {
        mKeyFocusViewName = CFlexString();
    }
    mKeyFocusWindowName = newWindow ? newWindow->getFullName() : CFlexString();
    if (isBlurred)
        if (CErrorChain* error = oldView->runEvent("blur"))
            return QLX_PASS_OBJ(error, getFullName());
    if (isFocused) {
        CAttrMap parameters;
        parameters.valueFor("is-tab").setInt(isTab ? 1 : 0);
        if (CErrorChain* error = view->runEvent("focus", parameters))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

} // namespace qlx
