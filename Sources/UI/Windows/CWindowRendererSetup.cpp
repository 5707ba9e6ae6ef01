// The window renderer's set-up from its data-set template and its teardown: the root view, sector
// map, shared data and event bridge it binds to, the kind of window, the timers it finds.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Errors/DebugLog.h"
#include "Core/System/ProcessValues.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "Platform/NativeWindow.h"
#include "Platform/Thread.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CIntervalTimer.h"
#include "UI/Windows/CKeyboardHook.h"
#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <cstdio>

namespace qlx {

namespace {

void logOpenTime(const CFlexString& fullName)
{
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "Open window on: %.4f s", secondsSinceStart());
    // snprintf returns the length the full text needs, so the check keeps the remaining size from
    // wrapping below zero.
    if (!fullName.isEmpty() && length > 0 && size_t(length) < sizeof line) {
        const std::string name = fullName.toUtf8();
        std::snprintf(line + length, sizeof line - size_t(length), " // %s", name.c_str());
    }
    writeDebugLog(line);
}

} // namespace

// Binds the window to the objects it depends on and stops at the first one missing. The root view
// comes first, because the scale, the sector map and the window attributes are all reached through
// it.
CErrorChain* CWindowRenderer::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    logOpenTime(getFullName());
    mIsMainWindow = getAttrBool("is-main-window");
    mRootView = dynamic_cast<CView*>(getParent());
    if (!mRootView)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindow_init_NoRootView Unable to find root view.");
    if (CErrorChain* error = mRootView->setAttrText("window", getFullName(), true))
        return QLX_PASS_OBJ(error, getFullName());
    // The initial call fills the scale record unconditionally and returns before any layout or
    // placement, which a window still being set up is not ready for.
    if (CErrorChain* error = updateVisualScale(true))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mRootView->mSectorMap)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindow_init_NoSectorMap Unable to find sector map.");
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData) {
        // The checked lookup is made for its error alone; the pointer only tells it which type is
        // wanted.
        CWindowSharedData* required = nullptr;
        return QLX_PASS_OBJ(findObjectChecked(required, CFlexString("ui.window-shared-data")), getFullName());
    }
    // Paired with unregisterWindow in detach.
    if (CErrorChain* error = sharedData->registerWindow(this))
        return QLX_PASS_OBJ(error, getFullName());
    // Window messages run on the thread that made the window: so must the events bridged to it.
    uint32_t bridgeThreadId = 0;
    CObjectEventBridge* bridge = nullptr;
    // A bridge on another thread is refused just like a missing one.
    if (!findBridge(bridgeThreadId, bridge) || bridgeThreadId != currentThreadId())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");

    mInitialX = mRootView->getAttrInt("window-x");
    mInitialY = mRootView->getAttrInt("window-y");
    // The handlers run with the other queued ones in postInit.
    if (CErrorChain* error = setAttrDouble("x", mInitialX, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("y", mInitialY, false))
        return QLX_PASS_OBJ(error, getFullName());
    // initChilds and detach rely on these flags, so they have to be read here.
    mIsHelperWindow = mRootView->getAttrBool("is-helper-window");
    mIsPopupWindow = mRootView->getAttrBool("is-popup-window");
    if (mIsPopupWindow)
        sharedData->setPopupWindow(findObject(mRootView->getAttrString("opener")), this);
    mIsPositionStored = mRootView->getAttrBool("is-window-position-stored");
    mIsPositionStoredGlobally = mRootView->getAttrBool("is-window-position-stored-globally");
    // The parameter owner may have queued messages for the client before any window existed.
    if (mIsMainWindow)
        if (auto* client = dynamic_cast<CParamInterfaceClient*>(findObject("ui.interface-client")))
            if (CParamInterfaceClientConnector* connector = client->getConnector())
                if (CErrorChain* error = connector->pollBaseData())
                    return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Only now does the shared data learn of the main window. Until then getMainWindow falls back on
// mIsMainWindow, so the scale computed in init still finds a main window when this is the one.
CErrorChain* CWindowRenderer::postInit()
{
    if (CErrorChain* error = CObject::postInit())
        return QLX_PASS_OBJ(error, getFullName());
    if (mIsMainWindow)
        if (CWindowSharedData* sharedData = getSharedData())
            sharedData->setMainWindow(this);
    return nullptr;
}

// Looks up the timers by paths relative to this object. It depends on init having run, since the
// root view and the popup flag decide which timers are needed.
CErrorChain* CWindowRenderer::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    const struct {
        CUpdateTimer** timer;
        const char* path;
        bool isNeeded;
    } updateTimers[] = {
        {&mAutoClickTimer, ".auto-click-timer", mRootView && mRootView->getAttrDouble("auto-click-timeout") > 0},
        {&mDeactivateTimer, ".deactivate-timer", mIsPopupWindow},
        {&mRenderTimer, ".render-timer", true},
    };
    // A timer the window does not need is not looked up, so its absence is no error; a needed one
    // that is missing fails the set-up.
    for (const auto& entry : updateTimers)
        if (entry.isNeeded)
            if (CErrorChain* error = findObjectChecked(*entry.timer, CFlexString(entry.path)))
                return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectChecked(mUpdateActualPosTimer, CFlexString(".update-actual-pos-timer")))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Undoes the set-up from the outside in: the position is saved while the window still exists,
// other objects drop their references, then the native window goes and the base class detaches
// last. The checks let it run after an init that stopped early.
void CWindowRenderer::detach()
{
    saveWindowPosition();
    if (mRootView) {
        const CFlexString& tag = mRootView->getAttrString("window-tag");
        // Popups are listed at the top root view under their tag; one without a tag has no entry
        // to erase.
        if (CView* topRoot = tag.isEmpty() ? nullptr : mRootView->getTopRootView())
            topRoot->mPopupWindows.eraseKey(tag);
    }
    if (CWindowSharedData* sharedData = getSharedData())
        if (CErrorChain* error = sharedData->unregisterWindow(this)) {
            // The method has no way to return an error, and the teardown has to go on, so the
            // error is logged and dropped.
            logError(error);
            discardError(error);
        }
    if (mIsWindowOpen) {
        // Cleared before the native window is destroyed, so a render pass started from here on
        // returns early.
        mIsPainted = false;
        if (CWindowSharedData* sharedData = getSharedData())
            sharedData->showCursorForced();
        if (mWindowHandle) {
            const WindowHandle window = WindowHandle(mWindowHandle);
            if (!mIsHelperWindow)
                CKeyboardHook::instance().releaseTargetWindow(window);
            // Destroying a window can deliver messages to it; clearing its user data first means
            // they find no pointer there.
            setWindowUserData(window, nullptr);
            destroyNativeWindow(window);
            // Zero marks the window as gone; invalidateUpdatedArea checks for it before using the
            // handle.
            mWindowHandle = 0;
        }
        mIsWindowOpen = false;
    }
    CObject::detach();
}

} // namespace qlx
