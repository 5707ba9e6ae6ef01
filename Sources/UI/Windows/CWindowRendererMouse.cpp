// The window renderer's mouse events: which view of which window a press, release, move or wheel
// reaches, in that view's own pixels; the native capture with the pressed and capture views; the
// open popup closed by a press outside it; the mouse-over and hover views kept under the pointer.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

namespace {

constexpr int32_t kNoButton = '?';
constexpr int32_t kMouseButtonLeft = 'L';
constexpr int32_t kMouseButtonRight = 'R';

CView* findView(const CObject& from, const CFlexString& name)
{
    return name.isEmpty() ? nullptr : dynamic_cast<CView*>(from.findObject(name));
}

bool isSelfOrInside(const CView* view, const CObject* container)
{
    return view && container && view->isSelfOrDescendantOf(container->getFullName());
}

// A press outside the open popup closes it, unless it is modal: a modal window goes by its own
// buttons alone, and a press on a window it blocks reaches no view at all.
CErrorChain* closeOnPressOutside(CView& popupRoot)
{
    return popupRoot.getAttrBool("is-modal-window") ? nullptr : popupRoot.runEvent("close-window");
}

CView* nearestNotClickThrough(CView* view)
{
    while (view && view->mIsClickThrough)
        view = view->mParentCView;
    return view;
}

CView* nearestNotDecorative(CView* view)
{
    while (view && view->mIsDecorative)
        view = view->mParentCView;
    return view;
}

// A capture view takes the events of every other view, unless it lets those inside it have them.
bool keepsOwnView(const CView& capture, const CView* view)
{
    return capture.mIsInterceptingAllowChilds && (!view || view->isSelfOrDescendantOf(capture.getFullName()));
}

void copyFlag(CAttrMap& to, CAttrMap& from, const char* name) { to.valueFor(name).setInt(from.valueFor(name).getBool()); }

// "x", "y" of the shared cursor in the view's pixels, with its window's origin read afresh.
void addViewPosition(CAttrMap& to, const CHIDInfo& pointer, CWindowRenderer& window, const CView& view)
{
    double originX, originY;
    window.getWindowOrigin(originX, originY);
    const double pixelFactor = window.mRootView->mArea->getScaleRecord()[0];
    to.valueFor("x").setDouble((pointer.mCursorX - originX) * pixelFactor - view.mArea->getValue(varX));
    to.valueFor("y").setDouble((pointer.mCursorY - originY) * pixelFactor - view.mArea->getValue(varY));
}

} // namespace

void CWindowRenderer::getWindowOrigin(double& x, double& y)
{
    CPixelRect rect;
    if (mWindowHandle && getWindowRect(WindowHandle(mWindowHandle), rect)) {
        mWindowOriginX = rect.x;
        mWindowOriginY = rect.y;
    }
    x = mWindowOriginX;
    y = mWindowOriginY;
}

CErrorChain* CWindowRenderer::onMouseXButton(CAttrMap& parameters)
{
    if (CErrorChain* error = onMouseButton(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onMouseButton(CAttrMap& parameters)
{
    CWindowSharedData* shared = getSharedData();
    if (!shared)
        return nullptr;
    shared->getHIDInfo().updateFromMouseEvent(parameters, false);
    const int32_t button = parameters.valueFor("button").getInt();
    const bool isDown = parameters.valueFor("is-button-down").getBool();
    if (CErrorChain* error = updateWindowPosition(false))
        return QLX_PASS_OBJ(error, getFullName());

    // One button at a time holds the capture; a second button is ignored until it is released.
    if (!isDown) {
        if (button != shared->mPressedButton) {
            if (shared->mPressedButton == kNoButton)
                shared->setCaptureView(nullptr);
            return nullptr;
        }
        shared->mPressedButton = kNoButton;
        releaseCapture();
    } else {
        if (button == shared->mPressedButton) {
            shared->mPressedButton = kNoButton;
            releaseCapture();
        }
        if (shared->mPressedButton != kNoButton)
            return nullptr;
        shared->mPressedButton = button;
        setCapture(WindowHandle(mWindowHandle));
    }

    CView* view = shared->findViewAtCursor(this, false, true);
    CView* capture = findView(*shared, shared->getCaptureViewName());
    CView* pressed = findView(*shared, shared->getPressedViewName());
    const CFlexString& openerName = shared->getPopupOpenerViewName();
    CObject* opener = openerName.isEmpty() ? nullptr : shared->findObject(openerName);
    CView* popupRoot = shared->getPopupRootView();

    if (capture) {
        if (!keepsOwnView(*capture, view))
            view = capture;
        if (!isDown)
            shared->setCaptureView(nullptr);
        else if (!view)
            return nullptr;
    } else {
        if (isDown && parameters.valueFor("is-double-click").getBool()) {
            CView* clicked = shared->findViewAtCursor(this, false, false);
            const CFlexString& saverPath =
                clicked ? clicked->getAttrString("is-screenshot-on-double-click") : getEmptyString();
            if (CObject* saver = saverPath.isEmpty() ? nullptr : clicked->findObject(saverPath))
                if (CErrorChain* error = saver->runEvent("take-screenshot"))
                    return QLX_PASS_OBJ(error, getFullName());
        }
        view = nearestNotClickThrough(view);
        if (isDown && !view) {
            // A press beside every view closes the open popup.
            if (popupRoot)
                if (CErrorChain* error = closeOnPressOutside(*popupRoot))
                    return QLX_PASS_OBJ(error, getFullName());
            return nullptr;
        }
    }
    if (isDown) {
        if (view && popupRoot && opener && !isSelfOrInside(view, popupRoot))
            if (CErrorChain* error = closeOnPressOutside(*popupRoot))
                return QLX_PASS_OBJ(error, getFullName());
    } else {
        bool isDelivered = false;
        if (CErrorChain* error = routeRelease(button, view, pressed, opener, popupRoot, isDelivered))
            return QLX_PASS_OBJ(error, getFullName());
        if (!isDelivered)
            return nullptr;
    }
    if (CErrorChain* error = deliverButton(parameters, button, isDown, *view))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::routeRelease(int32_t button, CView*& view, CView* pressed, CObject* opener,
                                           CView* popupRoot, bool& isDelivered)
{
    CWindowSharedData* shared = getSharedData();
    isDelivered = false;
    // With no popup open, a release over a view inside the pressed one, in the same window, is the
    // pressed view's own: it ends the press without a cancel.
    if (!popupRoot && pressed && view && view != pressed && view->isDescendantOf(pressed->getFullName()) &&
        view->mRootCView && pressed->mRootCView &&
        CFlexString::compare(view->mRootCView->getAttrString("window"), pressed->mRootCView->getAttrString("window")) == 0)
        view = pressed;
    // The pressed view hears that its press ended elsewhere, except where a drop-down's opener is
    // released over its own popup.
    if (pressed && view != pressed) {
        const bool isDropDown = opener && pressed == opener && isSelfOrInside(view, popupRoot);
        if (!isDropDown && !pressed->isDisabledInTree())
            if (CErrorChain* error = pressed->runEvent(button == kMouseButtonLeft ? "mouse-cancel" : "mouse-cancel-r"))
                return QLX_PASS(error);
    }
    if (pressed)
        shared->setPressedView(nullptr);
    // Releasing over the opener of the open popup keeps it open.
    if (popupRoot && opener && view == opener && !opener->getAttrBool("is-drop-down-behavior-disabled"))
        return nullptr;
    if (!view)
        return nullptr;
    if (popupRoot && opener)
        isDelivered = view == pressed || (pressed && isSelfOrInside(pressed, opener) && isSelfOrInside(view, popupRoot));
    else
        isDelivered = view == pressed;
    return nullptr;
}

CErrorChain* CWindowRenderer::deliverButton(CAttrMap& parameters, int32_t button, bool isDown, CView& view)
{
    CWindowRenderer* window = view.getWindowRenderer();
    if (!window || window->getAttrBool("is-blocked"))
        return nullptr;
    CWindowSharedData* shared = getSharedData();
    CAttrMap event;
    addViewPosition(event, shared->getHIDInfo(), *window, view);
    copyFlag(event, parameters, "is-alt");
    copyFlag(event, parameters, "is-ctrl");
    copyFlag(event, parameters, "is-shift");
    if (isDown) {
        shared->setPressedView(&view);
        // A right press on a text view leaves the key focus where it is (its menu acts on it).
        if (button == kMouseButtonLeft || (button == kMouseButtonRight && !dynamic_cast<CTextView*>(&view))) {
            if (!mIsHelperWindow)
                if (CErrorChain* error = shared->setKeyFocusView(&view, false))
                    return QLX_PASS(error);
            shared->setLastPressWindow(this);
        }
        if (view.mIsIntercepting)
            shared->setCaptureView(&view);
        copyFlag(event, parameters, "is-double-click");
    }
    const char* name = button == kMouseButtonLeft ? (isDown ? "mouse-press" : "mouse-release")
                                             : (isDown ? "mouse-press-r" : "mouse-release-r");
    if (const int32_t xbutton = parameters.valueFor("xbutton").getInt(); xbutton > 0) {
        event.valueFor("xbutton").setInt(xbutton);
        copyFlag(event, parameters, "is-xbutton1");
        copyFlag(event, parameters, "is-xbutton2");
        name = isDown ? "mouse-xbutton-press" : "mouse-xbutton-release";
    }
    if (view.isDisabledInTree())
        return nullptr;
    if (CErrorChain* error = view.runEvent(name, event))
        return QLX_PASS(error);
    if (CErrorChain* error = view.mArea->updateLayout())
        return QLX_PASS_OBJ(error, view.getFullName());
    CView* mouseOver = shared->findViewAtCursor(this, false, false);
    if (mouseOver != &view)
        if (CErrorChain* error = shared->setMouseOverView(mouseOver))
            return QLX_PASS(error);
    CView* hover = shared->findViewAtCursor(this, true, false);
    if (hover != &view) {
        if (CErrorChain* error = shared->setHoverView(hover, nullptr))
            return QLX_PASS(error);
        window->mIsMouseOver = false;
    }
    return nullptr;
}

CErrorChain* CWindowRenderer::onMouseWheel(CAttrMap& parameters)
{
    if (CErrorChain* error = onMouseMove(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onMouseMove(CAttrMap& parameters)
{
    mHasMouseMoved = true;
    CWindowSharedData* shared = getSharedData();
    if (!shared)
        return nullptr;
    if (shared->mSkipNextMouseMove) {
        shared->mSkipNextMouseMove = false; // the move the program's own cursor jump caused
        return nullptr;
    }
    if (CErrorChain* error = trackMouse(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::trackMouse(CAttrMap& parameters)
{
    CWindowSharedData* shared = getSharedData();
    CHIDInfo& pointer = shared->getHIDInfo();
    pointer.updateFromMouseEvent(parameters, false);
    if (CErrorChain* error = updateWindowPosition(false))
        return QLX_PASS(error);
    CView* view = shared->findViewAtCursor(this, false, false);
    CView* hover = shared->findViewAtCursor(this, true, false);
    CView* alsoMoved = nullptr; // the view under a capture view that still hears the moves
    CView* capture = findView(*shared, shared->getCaptureViewName());
    if (capture) {
        if (capture->mIsInterceptingHoverOther)
            alsoMoved = nearestNotDecorative(view);
        if (!keepsOwnView(*capture, view)) {
            view = capture;
            if (pointer.mIsCursorHidden)
                hover = capture;
        }
    }
    if (!view)
        return onMouseExit();
    view = nearestNotDecorative(view);
    if (!view)
        return nullptr;
    CWindowRenderer* window = view->getWindowRenderer();
    if (window && window->getAttrBool("is-blocked"))
        return nullptr;
    // Outside the open popup the pointer still shows where it is, for the popup's opener to follow.
    CWindowRenderer* popup = shared->getPopupWindow();
    const CFlexString& openerName = shared->getPopupOpenerViewName();
    CObject* opener = openerName.isEmpty() ? nullptr : shared->findObject(openerName);
    if (popup && popup != window && !isSelfOrInside(view, opener)) {
        if (CErrorChain* error = shared->setMouseOverView(alsoMoved ? alsoMoved : view))
            return QLX_PASS(error);
        if (CErrorChain* error = shared->setHoverView(hover, nullptr))
            return QLX_PASS(error);
    }
    if (!window)
        return nullptr;
    window->mIsMouseOver = true;
    if (!view->isDisabledInTree()) {
        CAttrMap event;
        addViewPosition(event, pointer, *window, *view);
        event.valueFor("button").setInt(shared->mPressedButton);
        for (const char* flag : {"is-button-l", "is-button-r", "is-alt", "is-ctrl", "is-shift"})
            copyFlag(event, parameters, flag);
        if (const int32_t delta = parameters.valueFor("delta").getInt(); delta != 0) {
            event.valueFor("delta").setInt(delta < 0 ? -1 : 1);
            if (CErrorChain* error = view->runEvent("mouse-wheel", event))
                return QLX_PASS(error);
        } else {
            if (CErrorChain* error = view->runEvent("mouse-move", event))
                return QLX_PASS(error);
            if (alsoMoved && alsoMoved != view)
                if (CErrorChain* error = alsoMoved->runEvent("mouse-move", event))
                    return QLX_PASS(error);
        }
    }
    if (!capture)
        if (CErrorChain* error = shared->setMouseOverView(view))
            return QLX_PASS(error);
    if (CErrorChain* error = shared->setHoverView(hover, nullptr))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWindowRenderer::onMouseExit()
{
    CWindowSharedData* shared = getSharedData();
    // A capture view keeps the pointer until its button is released.
    if (!shared || getAttrBool("is-blocked") || findView(*shared, shared->getCaptureViewName()))
        return nullptr;
    // A click clears the flag when the hover view is not the clicked one, though the pointer is
    // still on that view: the pointer then leaves the views of this window all the same.
    const CView* mouseOver = shared->getTopMouseOverView();
    if (!mIsMouseOver && !(mouseOver && mouseOver->getWindowRenderer() == this))
        return nullptr;
    mIsMouseOver = false;
    if (CErrorChain* error = shared->setMouseOverView(nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = shared->setHoverView(nullptr, this))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

double CWindowRenderer::nextAutoClickTime()
{
    CWindowSharedData* shared = getSharedData();
    return (shared ? shared->getCurrentTime() : 0) + (mRootView ? mRootView->getAttrDouble("auto-click-timeout") : 0);
}

CErrorChain* CWindowRenderer::onResetAutoClick()
{
    mAutoClickDeadline = nextAutoClickTime();
    return nullptr;
}

CErrorChain* CWindowRenderer::onAutoClickTimer()
{
    CWindowSharedData* shared = getSharedData();
    if (!shared)
        return nullptr;
    if (mAutoClickDeadline < 1)
        mAutoClickDeadline = nextAutoClickTime();
    if (shared->getCurrentTime() < mAutoClickDeadline)
        return nullptr;
    mAutoClickDeadline = nextAutoClickTime();
    // A click-through view lying on a text view leaves the click to the view below it in the tree.
    auto* textView = dynamic_cast<CTextView*>(nearestNotClickThrough(shared->findViewAtCursor(this, false, false)));
    if (!textView || textView->isDisabledInTree() || textView->getWindowRenderer() != this ||
        getAttrBool("is-blocked"))
        return nullptr;
    CAttrMap event;
    addViewPosition(event, shared->getHIDInfo(), *this, *textView);
    if (CErrorChain* error = textView->runEvent("auto-click", event))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
