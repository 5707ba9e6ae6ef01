// The window renderer's activation, popup and close events, and the files dropped on it.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "Platform/NativeWindow.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

CErrorChain* CWindowRenderer::onActivateWindow()
{
    CWindowSharedData* sharedData = getSharedData();
    CWindowRenderer* popup = sharedData ? sharedData->getPopupWindow() : nullptr;
    CView* popupRoot = popup ? popup->mRootView : nullptr;
    // A window opened inside the popup keeps it open as well.
    if (!popupRoot || !mRootView || !mRootView->isSelfOrDescendantOf(popupRoot->getFullName()))
        return nullptr;
    if (CErrorChain* error = popup->setAttrInt("popup-deactivated", 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onCloseApp()
{
    // A window manager closes each window it manages (Alt+F4, a taskbar's close): an owned window
    // closes as its own close glyph closes it, never the program with the jobs it runs. A window
    // that a modal one blocks takes that no more than a click on its glyph, the main window
    // included while a manager runs: a user's close would end the program around an open
    // question, message or Settings. Without one only another program asks, and is obeyed.
    if (!mIsMainWindow) {
        if (!mRootView || getAttrBool("is-blocked"))
            return nullptr;
        // A window without a close glyph (a job's question) closes as the control it names
        // ("window-close-path") does, so that whoever waits for its answer gets one.
        const CFlexString& controlName = mRootView->getAttrString("window-close-path");
        CView* control = nullptr;
        if (!controlName.isEmpty()) {
            CFlexString controlPath(".");
            controlPath.append(controlName);
            control = dynamic_cast<CView*>(mRootView->findObject(controlPath));
        }
        if (CErrorChain* error = control ? control->runCommand("mouse-release", nullptr)
                                         : mRootView->runEvent("close-window"))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    CWindowSharedData* sharedData = getSharedData();
    CWindowRenderer* mainWindow = sharedData ? sharedData->getMainWindow() : nullptr;
    if (!mainWindow || mainWindow->mIsEmbedded || !mainWindow->mRootView ||
        (mainWindow->getAttrBool("is-blocked") && hasWindowManager()))
        return nullptr;
    if (CErrorChain* error = mainWindow->mRootView->runEvent("close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onCloseWindow()
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return nullptr;
    if (CErrorChain* error = sharedData->requestCloseWindow(this))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onDeactivateWindow()
{
    if (getPopupClosedByFocusLoss() != this)
        return nullptr;
    if (CErrorChain* error = setAttrInt("popup-deactivated", 1, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onDeactivateTimer()
{
    if (!getAttrBool("popup-deactivated"))
        return nullptr;
    if (CErrorChain* error = runEvent("close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onDropFiles(CAttrMap& parameters)
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return nullptr;
    sharedData->getHIDInfo().updateFromMouseEvent(parameters, true);
    if (CErrorChain* error = updateWindowPosition(false))
        return QLX_PASS_OBJ(error, getFullName());
    CView* view = sharedData->findViewAtCursor(this, false, false);
    while (view && !view->getAttrBool("is-drop-files-enabled"))
        view = view->mParentCView;
    if (!view)
        return nullptr;
    if (CErrorChain* error = view->runEvent("drop-files", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onMinimizeWindow()
{
    if (mWindowHandle)
        showWindow(WindowHandle(mWindowHandle), EShowCommand::minimize);
    return nullptr;
}

CErrorChain* CWindowRenderer::onPerformCloseWindow()
{
    // A second close queue for this window comes too late: by then the shared popup record may
    // name another popup, which it must not clear.
    if (mIsCloseDone)
        return nullptr;
    mIsCloseDone = true;
    CWindowSharedData* sharedData = getSharedData();
    if (mIsPopupWindow && sharedData) {
        CObject* recordedOpener = sharedData->findObject(sharedData->getPopupOpenerViewName());
        if (recordedOpener)
            if (CErrorChain* error = recordedOpener->runEvent("popup-closed"))
                return QLX_PASS_OBJ(error, getFullName());
        // A popup opened from this one replaced the shared record (and cleared it on closing): the
        // view that opened this one still shows it open.
        const CFlexString& ownOpenerPath = mRootView ? mRootView->getAttrString("opener") : CFlexString();
        CObject* ownOpener = ownOpenerPath.isEmpty() ? nullptr : findObject(ownOpenerPath);
        if (ownOpener && ownOpener != recordedOpener)
            if (CErrorChain* error = ownOpener->runEvent("popup-closed"))
                return QLX_PASS_OBJ(error, getFullName());
        sharedData->setPopupWindow(nullptr, nullptr);
    }
    if (mRootView)
        mRootView->releaseBridged();
    return nullptr;
}

CErrorChain* CWindowRenderer::onPopupChanged(CAttrMap& parameters)
{
    const CFlexString& openerPath = parameters.valueFor("opener").getText();
    CObject* opener = openerPath.isEmpty() ? nullptr : findObject(openerPath);
    CWindowRenderer* popup = nullptr;
    const CFlexString& popupPath = parameters.valueFor("popup").getText();
    if (CObject* popupRoot = popupPath.isEmpty() ? nullptr : findObject(popupPath))
        popup = dynamic_cast<CWindowRenderer*>(findObject(popupRoot->getAttrString("window")));
    if (CWindowSharedData* sharedData = getSharedData())
        sharedData->setPopupWindow(opener, popup);
    return nullptr;
}

CErrorChain* CWindowRenderer::onPopupClose()
{
    CWindowSharedData* sharedData = getSharedData();
    CWindowRenderer* popup = sharedData ? sharedData->getPopupWindow() : nullptr;
    if (!popup)
        return nullptr;
    if (CErrorChain* error = popup->runEvent("close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onPopupPositionTimer() { return nullptr; }

} // namespace qlx
