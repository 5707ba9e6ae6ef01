// The renderer's questions to the shared window state (the main and popup windows, the pointer),
// apart from the renderer's own source: the shared data names renderers too.
#include "UI/Windows/CWindowRenderer.h"

#include "Platform/MessageLoop.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"
#include "UI/Windows/MonitorLookup.h"

#include <algorithm>

namespace qlx {

bool CWindowRenderer::isFocusLossIgnored(WindowHandle newFocus)
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return false;
    if (CWindowRenderer* lastPress = sharedData->getLastPressWindow(); lastPress && lastPress->mIsHelperWindow)
        return true;
    for (const CFlexString* name : sharedData->getOpenWindows())
        if (auto* window = dynamic_cast<CWindowRenderer*>(findObject(*name)); window && window->mOuterWindow == newFocus)
            return window->mIsHelperWindow;
    return false;
}

CWindowRenderer* CWindowRenderer::getOpenPopup()
{
    CWindowSharedData* sharedData = getSharedData();
    return sharedData ? sharedData->getPopupWindow() : nullptr;
}

CWindowRenderer* CWindowRenderer::getPopupClosedByFocusLoss()
{
    CWindowRenderer* popup = getOpenPopup();
    if (!popup || (popup->mRootView && popup->mRootView->getAttrBool("is-modal-window")) ||
        popup->hasDialogProgramInside())
        return nullptr;
    return popup;
}

// A file dialog holds the window it was started from disabled while its program runs. That program's
// window counts as one inside this window: the focus it takes loses the user none of the edits made
// before asking for it, and its answer has a window to come back to.
bool CWindowRenderer::hasDialogProgramInside()
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData || !mRootView)
        return false;
    for (const CFlexString* name : sharedData->getOpenWindows())
        if (auto* window = dynamic_cast<CWindowRenderer*>(findObject(*name));
            window && window->mWindowHandle && window->mRootView &&
            window->mRootView->isSelfOrDescendantOf(mRootView->getFullName()) &&
            isWindowInputDisabled(WindowHandle(window->mWindowHandle)))
            return true;
    return false;
}

CWindowSharedData* CWindowRenderer::getSharedData()
{
    return dynamic_cast<CWindowSharedData*>(findObject("ui.window-shared-data"));
}

CWindowRenderer* CWindowRenderer::getMainWindow()
{
    CWindowSharedData* sharedData = getSharedData();
    CWindowRenderer* mainWindow = sharedData ? sharedData->getMainWindow() : nullptr;
    return mainWindow ? mainWindow : mIsMainWindow ? this : nullptr;
}

double CWindowRenderer::getCursorMonitorScale()
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return 1.0;
    const CHIDInfo& pointer = sharedData->getHIDInfo();
    const std::optional<CMonitorInfo> monitor =
        findMonitorAt(static_cast<int32_t>(pointer.mCursorX), static_cast<int32_t>(pointer.mCursorY));
    const int32_t side = monitor ? std::min(monitor->rect.width, monitor->rect.height) : 0;
    return side > 0 ? 1080.0 / side : 1.0;
}

} // namespace qlx
