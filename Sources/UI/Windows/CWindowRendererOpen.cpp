// The window renderer's native window: opening on "content-ready" and creation.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CIntervalTimer.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CWindowClass.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

namespace {

// The display window a host put into the tree root's pointer attribute "ParentWindow"; 0 for none.
uint64_t findHostWindow(const CObject& renderer)
{
    const CObject* root = renderer.getRoot();
    const CAttrValue* value = root ? root->findAttr("ParentWindow") : nullptr;
    if (!value || value->getType() != CAttrValue::kTypePointer)
        return 0;
    return uint64_t(reinterpret_cast<uintptr_t>(value->getPointer()));
}

// What an owned window is to a window manager (NativeWindow.h), from its template: a window its
// user moves by the title (settings, editors, batch, process manager, messages, questions, errors)
// or one that is no popup is managed, a dialog when modal; a popup that its opener places (a list,
// copy and paste) drops down from it, except the on-screen keyboard, a helper beside its view.
EWindowKind ownedWindowKind(const CView& rootView, bool isPopupWindow, bool isHelperWindow)
{
    if (!isPopupWindow || rootView.mIsWindowDraggable)
        return rootView.getAttrBool("is-modal-window") ? EWindowKind::dialog : EWindowKind::utility;
    return isHelperWindow ? EWindowKind::popupMenu : EWindowKind::dropDownMenu;
}

} // namespace

CErrorChain* CWindowRenderer::onContentReady()
{
    if (CErrorChain* error = openWindow())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = pullIntoMonitor())
        return QLX_PASS_OBJ(error, getFullName());
    // The views under a pointer that has not moved yet: a move to where it is, without buttons or
    // keys. The user did not move it, so the position stays unsaved, and a skip the program asked
    // for stays for the move that comes.
    CWindowSharedData* shared = getSharedData();
    if (!shared)
        return nullptr;
    CAttrMap pointer;
    pointer.valueFor("x").setDouble(shared->getHIDInfo().mCursorX);
    pointer.valueFor("y").setDouble(shared->getHIDInfo().mCursorY);
    if (CErrorChain* error = trackMouse(pointer))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::openWindow()
{
    if (getLoadState() < kStateChildrenInitialised || !mRootView || !mRootView->mArea)
        return nullptr;
    const CAreaRect& size = mRootView->mArea->getClipRect();
    if (size.width < 1 || size.height < 1)
        return nullptr;
    if (mIsWindowOpen) {
        if (CErrorChain* error = updateWindowPlacement())
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    // No view keeps the key focus while a popup opens: its keys are the popup's. A helper window
    // (the on-screen keyboard) types into the focused view, so that view keeps it.
    if (CWindowSharedData* shared = mIsPopupWindow && !mIsHelperWindow ? getSharedData() : nullptr)
        if (CErrorChain* error = shared->setKeyFocusView(nullptr, false))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = alignWindow())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = restoreWindowPosition())
        return QLX_PASS_OBJ(error, getFullName());
    const double* scaleRecord = mRootView->mArea->getScaleRecord();
    if (mRootView->mSectorMap)
        mRootView->mSectorMap->resize(mRootView, size.width, size.height, scaleRecord[0]);
    if (CErrorChain* error = createWindow(size.width * scaleRecord[1], size.height * scaleRecord[1]))
        return QLX_PASS_OBJ(error, getFullName());

    const struct {
        CObject* timer;
        const char* eventName;
    } ticks[] = {{mAutoClickTimer, "auto-click-timer"},
                 {mDeactivateTimer, "deactivate-timer"},
                 {mRenderTimer, "render-timer"},
                 {mUpdateActualPosTimer, "update-actual-pos-timer"}};
    for (const auto& tick : ticks)
        if (tick.timer)
            listenObject(tick.timer->getFullName(), CFlexString("tick"), CFlexString(tick.eventName));
    mIsWindowOpen = true;
    return nullptr;
}

CErrorChain* CWindowRenderer::createWindow(double width, double height)
{
    const bool isTaskbar = getAttrBool("is-taskbar");
    mIsEmbedded = false;
    CNativeWindowParams params;
    const std::string className = CWindowClass::instance().getUIClassName().toUtf8();
    params.className = className.c_str();
    const std::string title = getAttrString("title").toUtf8();
    params.title = title.c_str();

    const uint64_t hostWindow = mIsMainWindow ? findHostWindow(*this) : 0;
    if (hostWindow) {
        mIsEmbedded = true;
        params.hostNativeId = hostWindow;
        // A host of this program keeps its handle as the owner; a foreign one has no handle here.
        mOuterWindow = findWindowByNativeId(hostWindow);
    } else if (mIsMainWindow) {
        mOuterWindow = WindowHandle::none;
    } else {
        mOuterWindow = WindowHandle::none;
        CWindowRenderer* parent = getParentWindow();
        if (!parent)
            return QLX_ERROR_OBJ(getFullName(),
                                 "@qlxstr_CWindow_createWindow_NoParentWindow Unable to locate parent window.");
        params.owner = parent->mOuterWindow;
    }
    params.isToolWindow = !isTaskbar || mIsEmbedded;
    params.acceptsFiles = getAttrBool("is-drop-files-enabled");
    if (!mIsMainWindow && mRootView)
        params.kind = ownedWindowKind(*mRootView, mIsPopupWindow, mIsHelperWindow);
    if (!mIsEmbedded) {
        params.x = int32_t(roundHalfAway(mPosX));
        params.y = int32_t(roundHalfAway(mPosY));
    }
    params.width = int32_t(roundHalfAway(width));
    params.height = int32_t(roundHalfAway(height));

    WindowHandle window = WindowHandle::none;
    if (const CSystemError failure = createNativeWindow(params, window); failure.isFailure())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindow_createWindow_CreateError Unable to create window (error %1).",
                             formatInt(failure.code));
    mWindowHandle = uintptr_t(window);
    if (CErrorChain* error = updateWindowPosition(false)) {
        // A window without its renderer could never be shown nor closed: it goes, and the next
        // "content-ready" starts again.
        destroyNativeWindow(window);
        mWindowHandle = 0;
        return QLX_PASS_OBJ(error, getFullName());
    }
    if (mOuterWindow == WindowHandle::none && !mIsEmbedded)
        mOuterWindow = window;
    setWindowUserData(window, this);
    showWindow(window, mIsMainWindow && !mIsEmbedded ? EShowCommand::show : EShowCommand::showNoActivate);
    return nullptr;
}

} // namespace qlx
