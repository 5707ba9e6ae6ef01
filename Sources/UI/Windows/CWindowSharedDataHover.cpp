// The shared data's pointer answers: the hit test under the shared cursor, the mouse-over view with
// its enter and exit events, and the hover view whose hint the window's status object shows.
#include "UI/Windows/CWindowSharedData.h"

#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

namespace {

// Runs the event on each object in order; the first error ends the run.
[[nodiscard]] CErrorChain* runOnEach(const CInlineArray<CObject*>& objects, const char* eventName)
{
    for (CObject* object : objects)
        if (CErrorChain* error = object->runEvent(eventName))
            return QLX_PASS(error);
    return nullptr;
}

} // namespace

// Chooses the popup if the cursor lies in its bounds, otherwise the given window, then rules out
// the border around the inner area and lets the root view's sector map name the view.
CView* CWindowSharedData::findViewAtCursor(CWindowRenderer* window, bool isHintSearch, bool skipClickThrough)
{
    const double x = mHIDInfo.mCursorX;
    const double y = mHIDInfo.mCursorY;
    double x0, y0, width, height;
    CWindowRenderer* target = getPopupWindow();
    if (target)
        target->getWindowBounds(x0, y0, width, height);
    // The bounds include the left and top edges but not the right and bottom ones: with x0 100 and
    // width 50, x 100 hits and 150 misses. Without a popup the first test decides, so the bounds
    // are not read before they are set. The given window matters only when the popup is not hit.
    if (!target || !(x >= x0 && x < x0 + width && y >= y0 && y < y0 + height)) {
        if (!window || window->getAttrBool("is-blocked"))
            return nullptr;
        target = window;
        target->getWindowBounds(x0, y0, width, height);
    }
    CView* root = target->mRootView;
    if (!root || !root->mArea || !root->mSectorMap)
        return nullptr;
    // Cursor and window bounds share one unit, the area's values and the sector map another. The
    // first factor converts to the area's unit, the second converts back.
    const double pixelFactor = root->mArea->getScaleRecord()[0];
    const double inversePixelFactor = root->mArea->getScaleRecord()[1];
    // Here all four comparisons are strict, so a point exactly on the inner edge misses. With x0
    // 100, an inner left of 10 and an inverse factor of 0.5, x must be greater than 105.
    if (!(x > x0 + root->mArea->getValue(varInnerLeft) * inversePixelFactor &&
          y > y0 + root->mArea->getValue(varInnerTop) * inversePixelFactor &&
          x < x0 + width - root->mArea->getValue(varInnerRight) * inversePixelFactor &&
          y < y0 + height - root->mArea->getValue(varInnerBottom) * inversePixelFactor))
        return nullptr;
    // The map expects a position relative to the window: with x0 100 and a factor of 2, x 110
    // becomes 20.
    return root->mSectorMap->findHintView((x - x0) * pixelFactor, (y - y0) * pixelFactor, isHintSearch,
                                          skipClickThrough);
}

CView* CWindowSharedData::getTopMouseOverView() const
{
    return mMouseOverChain.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(*mMouseOverChain[0]));
}

CErrorChain* CWindowSharedData::setMouseOverView(CView* view)
{
    // Event handlers may call back while a pass is sending its events. A nested pass would replace
    // the chain under the outer one, so only the request is noted, by name, since the view may be
    // gone when its turn comes.
    if (mIsMouseOverUpdating) {
        mIsMouseOverPending = true;
        mPendingMouseOverViewName = view ? view->getFullName() : CFlexString();
        return nullptr;
    }
    CView* previousTop = getTopMouseOverView();
    if (mMouseOverChain.isEmpty() ? !view : previousTop == view)
        return nullptr;
    mIsMouseOverUpdating = true;
    CErrorChain* error = sendMouseOverEvents(view, previousTop);
    // Also after an error, so that the next pass is not ignored; the pending request is served
    // only after a pass that sent all its events.
    mIsMouseOverUpdating = false;
    if (error) {
        mIsMouseOverPending = false;
        return QLX_PASS_OBJ(error, getFullName());
    }
    if (!mIsMouseOverPending)
        return nullptr;
    // Cleared before the call below, so that a request made during the next pass counts as a new
    // one. Such passes follow one another until one leaves no request.
    mIsMouseOverPending = false;
    // A requested view that has gone in the meantime becomes null, which asks for no mouse-over
    // view at all.
    CView* pending = mPendingMouseOverViewName.isEmpty() ? nullptr
                                                         : dynamic_cast<CView*>(findObject(mPendingMouseOverViewName));
    if (CErrorChain* pendingError = setMouseOverView(pending))
        return QLX_PASS_OBJ(pendingError, getFullName());
    return nullptr;
}

CErrorChain* CWindowSharedData::sendMouseOverEvents(CView* view, CView* previousTop)
{
    // Takes the old names out of the member as a working list, which is why the caller looks up
    // previousTop beforehand.
    COwnedArray<CFlexString> oldChain(std::move(mMouseOverChain));
    COwnedArray<CFlexString> newChain;
    CInlineArray<CObject*> entered;
    // Names in both chains are struck from the old one, so what remains there was left. Moving
    // from a button to a label in the same panel, the old chain is button, panel, root and the new
    // one label, panel, root: the button is exited, the label entered, and panel and root get
    // neither event.
    for (CViewBasePlacement* v = view; v; v = v->mParentView) {
        const CFlexString& name = v->getFullName();
        newChain.addCopy(name);
        const int oldIndex = oldChain.indexOf(name);
        if (oldIndex >= 0)
            oldChain.removeAt(oldIndex);
        else if (!v->isDisabledInTree())
            entered.append(v);
    }
    CInlineArray<CObject*> exited;
    for (const CFlexString* name : oldChain) {
        CObject* object = findObject(*name);
        if (!object)
            continue;
        // Two different names can still lead to the same object; it was then neither left nor
        // entered.
        const int enteredIndex = entered.indexOf(object);
        if (enteredIndex >= 0)
            entered.removeAt(enteredIndex);
        else
            exited.append(object);
    }
    // Handlers of the events below already see the new chain. An error in one of them leaves it in
    // place and the remaining events unsent.
    mMouseOverChain = std::move(newChain);
    if (CErrorChain* error = runOnEach(exited, "mouse-exit"))
        return error;
    if (CErrorChain* error = runOnEach(entered, "mouse-enter"))
        return error;
    for (CViewBasePlacement* v = view ? view->mParentView : nullptr; v; v = v->mParentView)
        if (CErrorChain* error = v->runEvent("mouse-top-exit"))
            return QLX_PASS(error);
    if (previousTop == view)
        return nullptr;
    // Null when there was no top view before or when it has gone since.
    if (previousTop)
        if (CErrorChain* error = previousTop->runEvent("mouse-exit-top"))
            return QLX_PASS(error);
    if (view)
        if (CErrorChain* error = view->runEvent("mouse-enter-top"))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWindowSharedData::setHoverView(CView* view, CWindowRenderer* window)
{
    CView* current = mHoverViewName.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(mHoverViewName));
    if (view == current)
        return nullptr;
    mHoverViewName = view ? view->getFullName() : CFlexString();
    if (!window && view)
        window = view->getWindowRenderer();
    // A null view has no window of its own, so the one that showed the last hint is used.
    // updateModalBlocking relies on this when it passes two nulls to clear the hint.
    if (!window)
        window = findWindow(mHintWindowName);
    if (!window)
        return nullptr;
    // setHintView takes no arguments and reads the hover and window names from the members, so
    // both must be stored before the call.
    mHintWindowName = window->getFullName();
    if (CErrorChain* error = setHintView())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowSharedData::setHintView()
{
    CWindowRenderer* window = findWindow(mHintWindowName);
    if (!window || !window->mRootView)
        return nullptr;
    // The attribute's text is put behind a dot and looked up from the root view: "status" becomes
    // ".status".
    CFlexString statusPath(".");
    statusPath.append(window->mRootView->getAttrString("window-status-path"));
    CObject* status = window->mRootView->findObject(statusPath);
    // A missing window is passed over quietly above, but a window with a root view must have its
    // status object.
    if (!status)
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CWindowSharedData_setHintView_NoWinStatus Unable to find window status object.");
    CFlexString hint;
    CViewBasePlacement* hover = mHoverViewName.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(mHoverViewName));
    // Climbs from the hover view to its parents until a hint is found: an icon without one inside
    // a button with "Save" shows "Save". If none has a hint, the empty text replaces the previous
    // title.
    for (; hover && hint.isEmpty(); hover = hover->mParentView)
        hint = hover->getAttrString("hint");
    if (CErrorChain* error = status->setAttrText("title", hint, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
