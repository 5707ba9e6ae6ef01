// The parts of the view base that reach the view's window: the sector map a root view owns, the
// window shared data, the window renderer's events and the window services of a view. Kept apart
// from the view classes so that these depend on no window header.
#include "UI/Views/CView.h"

#include "Core/Errors/DebugLog.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

CErrorChain* CViewBasePlacement::requireWindowSharedData()
{
    // The pointer is dropped on return: the call only tests that the shared data can be found, and
    // the error is its whole result.
    CWindowSharedData* sharedData = nullptr;
    return findObjectChecked(sharedData, "ui.window-shared-data");
}

CErrorChain* CView::attachToWindow()
{
    // Only a view without a parent creates a map; other views reach it through mRootCView.
    // Deleting the old one first lets a view attach again without leaking it.
    if (!mParentView) {
        delete mSectorMap;
        mSectorMap = new CSectorMap;
    }
    return findObjectChecked(mWindowSharedData, "ui.window-shared-data");
}

CErrorChain* CView::runWindowEvent(const char* name)
{
    CWindowRenderer* window = getWindowRenderer();
    // Without a window the event is skipped and the caller gets null, the same as success.
    return window ? window->runEvent(name) : nullptr;
}

void CView::moveInSectorMap(const CAreaRect& oldClip, const CAreaRect& newClip)
{
    if (mRootCView && mRootCView->mSectorMap)
        mRootCView->mSectorMap->moveView(this, oldClip, newClip);
}

CView::~CView()
{
    delete mPopupName;
    delete mSectorMap;
}

void CView::leaveSectorMap()
{
    if (mArea && mRootCView && mRootCView->mSectorMap)
        mRootCView->mSectorMap->invalidateViewArea(this, mArea->getClipRect());
}

void CView::invalidateWindowRect(CViewBasePlacement* view)
{
    // This tests the view's own map, not the root's, so the call does nothing on a view that holds
    // none. The cast passes null when view is not a CView.
    if (mSectorMap && mArea)
        mSectorMap->invalidateRect(mArea->getTotalRect(), dynamic_cast<CView*>(view));
}

CErrorChain* CView::updateViewLayout()
{
    if (CErrorChain* error = mArea->updateLayout())
        return QLX_PASS_OBJ(error, getFullName());
    // The layout can bring this view under a cursor that stands still, so the hover is checked
    // again here without waiting for a mouse move.
    CView* underCursor = mWindowSharedData->findViewAtCursor(getWindowRenderer(), false, false);
    if (underCursor == this)
        if (CErrorChain* error = mWindowSharedData->setMouseOverView(this))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

double CView::getCurrentTime() { return mWindowSharedData ? mWindowSharedData->getCurrentTime() : 0; }

const CFlexString& CView::getWindowPath() const
{
    return mRootView ? mRootView->getAttrString("window") : getEmptyString();
}

// Resolved from the root's "window" attribute on each call and not cached. Callers must expect
// null, which also results when the object found is of another class.
CWindowRenderer* CView::getWindowRenderer() const { return dynamic_cast<CWindowRenderer*>(findObject(getWindowPath())); }

uintptr_t CView::getWindowHandle() const
{
    CWindowRenderer* window = getWindowRenderer();
    return window ? window->mWindowHandle : 0;
}

void CView::getWindowOrigin(double& x, double& y) const
{
    x = y = 0;
    CWindowRenderer* window = getWindowRenderer();
    if (!window || !window->mIsWindowOpen)
        return;
    window->getWindowOrigin(x, y);
}

bool CView::getMousePosition(double& x, double& y, bool isClipped, bool isRelative) const
{
    CWindowRenderer* window = getWindowRenderer();
    if (!window || !window->mIsWindowOpen) {
        x = y = -1;
        return false;
    }
    double originX, originY;
    getWindowOrigin(originX, originY);
    // Screen pixels become window pixels: with the cursor at 500, the origin at 300 and a factor
    // of 2, x is 400. A rectangle starting at 150 then makes it 250 in the relative case.
    const double pixelFactor = mRootView->mArea->getScaleRecord()[0];
    x = (mWindowSharedData->getHIDInfo().mCursorX - originX) * pixelFactor;
    y = (mWindowSharedData->getHIDInfo().mCursorY - originY) * pixelFactor;
    if (!isRelative)
        return window->mIsMouseOver;
    const CAreaRect& rect = isClipped ? mArea->getClipRect() : mArea->getTotalRect();
    x -= rect.x;
    y -= rect.y;
    // The margin of 0.01 keeps a rounded position on an edge inside. x and y stay filled in when
    // the result is false, unlike the -1 of a closed window.
    return x > -0.01 && y > -0.01 && x < rect.width + 0.01 && y < rect.height + 0.01;
}

double CView::getMonitorScale() const
{
    CWindowRenderer* window = getWindowRenderer();
    return window && window->mIsWindowOpen ? window->getCursorMonitorScale() : 1.0;
}

CHIDInfo& CView::getHIDInfo() const { return mWindowSharedData->getHIDInfo(); }

bool CViewBasePlacement::isDisabledInTree() const
{
    // The walk starts at the view itself, so its own flag counts as well as those of its
    // ancestors.
    for (const CViewBasePlacement* view = this; view; view = view->mParentView)
        if (view->mIsDisabled)
            return true;
    return false;
}

CView* CView::getTopRootView() const
{
    CWindowRenderer* window = getWindowRenderer();
    return window ? window->getTopLevelRenderer()->mRootView : nullptr;
}

void CView::moveMouseCursorInView(double x, double y) const
{
    moveMouseCursor(x + mArea->getTotalRect().x, y + mArea->getTotalRect().y);
}

void CView::moveMouseCursor(double x, double y) const
{
    CWindowRenderer* window = getWindowRenderer();
    if (!window)
        return;
    // This runs before "actual-x" and "actual-y" are read below, so that they reflect where the
    // window is now. A failure is logged and the move goes on with the values at hand.
    if (CErrorChain* error = window->runEvent("update-window-origin")) {
        logError(error);
        discardError(error);
    }
    // The way back from getMousePosition: x = 400 with an inverse factor of 0.5 and "actual-x" at
    // 300 gives screen position 500.
    const double inversePixelFactor = mRootView->mArea->getScaleRecord()[1];
    CAttrMap parameters;
    parameters.valueFor("x").setDouble(window->getAttrDouble("actual-x") + x * inversePixelFactor);
    parameters.valueFor("y").setDouble(window->getAttrDouble("actual-y") + y * inversePixelFactor);
    if (CErrorChain* error = window->runEvent("move-mouse-cursor", parameters)) {
        logError(error);
        discardError(error);
    }
}

void CView::setCursorVisible(bool isVisible) const { mWindowSharedData->showCursor(isVisible); }

} // namespace qlx
