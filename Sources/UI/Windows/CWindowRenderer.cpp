/*
 * Binds attribute and event names to the renderer's handlers and keeps the window's position in
 * step between the native window, the position fields and the attributes. A wanted position
 * travels inward: attrXY copies the attributes to mPosX and mPosY, then updateWindowPlacement
 * applies them. A real one travels outward through updateWindowPosition, from the native rectangle
 * to the fields and on to the attributes. The remaining functions answer questions about the
 * window's bounds and the chain of windows that opened it.
 */
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"

#include <algorithm>

namespace qlx {

CObject* CWindowRenderer::create() { return new CWindowRenderer; }

// The window procedure runs its events by these same strings, so a name has to be changed on both
// sides together.
void CWindowRenderer::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CWindowRenderer::attrIsRetinaMode>("is-retina-mode");
    // Both names share a handler, because a change of either places the window with both
    // coordinates.
    table.addAttr<&CWindowRenderer::attrXY>("x");
    table.addAttr<&CWindowRenderer::attrXY>("y");
    table.addEvent<&CWindowRenderer::onActivateWindow>("activate-window");
    table.addEvent<&CWindowRenderer::onAutoClickTimer>("auto-click-timer");
    table.addEvent<&CWindowRenderer::onChangeKeyFocus>("change-key-focus");
    table.addEvent<&CWindowRenderer::onCloseApp>("close-app");
    table.addEvent<&CWindowRenderer::onCloseWindow>("close-window");
    table.addEvent<&CWindowRenderer::onDeactivateTimer>("deactivate-timer");
    table.addEvent<&CWindowRenderer::onDeactivateWindow>("deactivate-window");
    table.addEvent<&CWindowRenderer::onDropFiles>("drop-files");
    table.addEvent<&CWindowRenderer::onFocusLost>("focus-lost");
    table.addEvent<&CWindowRenderer::onKeyPress>("key-press");
    table.addEvent<&CWindowRenderer::onKeyRelease>("key-release");
    table.addEvent<&CWindowRenderer::onMinimizeWindow>("minimize-window");
    table.addEvent<&CWindowRenderer::onMouseButton>("mouse-button");
    table.addEvent<&CWindowRenderer::onMouseExit>("mouse-exit");
    table.addEvent<&CWindowRenderer::onMouseMove>("mouse-move");
    table.addEvent<&CWindowRenderer::onMouseWheel>("mouse-wheel");
    table.addEvent<&CWindowRenderer::onMouseXButton>("mouse-xbutton");
    table.addEvent<&CWindowRenderer::onMoveMouseCursor>("move-mouse-cursor");
    table.addEvent<&CWindowRenderer::onPerformCloseWindow>("perform-close-window");
    table.addEvent<&CWindowRenderer::onPopupChanged>("popup-changed");
    table.addEvent<&CWindowRenderer::onPopupClose>("popup-close");
    table.addEvent<&CWindowRenderer::onPopupPositionTimer>("popup-position-timer");
    table.addEvent<&CWindowRenderer::onPaint>("paint");
    table.addEvent<&CWindowRenderer::onRenderTimer>("render-timer");
    table.addEvent<&CWindowRenderer::onResetAutoClick>("reset-auto-click");
    table.addEvent<&CWindowRenderer::onContentReady>("content-ready");
    table.addEvent<&CWindowRenderer::onConstrainWindow>("constrain-window");
    table.addEvent<&CWindowRenderer::onUpdateActualPosTimer>("update-actual-pos-timer");
    table.addEvent<&CWindowRenderer::onUpdatePixelSize>("update-pixel-size");
    table.addEvent<&CWindowRenderer::onUpdateWindowBounds>("update-window-bounds");
    table.addEvent<&CWindowRenderer::onUpdateWindowOrigin>("update-window-origin");
    table.addEvent<&CWindowRenderer::onUpdateWindowScale>("update-window-scale");
    table.addEvent<&CWindowRenderer::onWrapAroundMouseCursor>("wrap-around-mouse-cursor");
}

CErrorChain* CWindowRenderer::onUpdateWindowBounds(CAttrMap& parameters)
{
    // Only ever set here: a later call without "is-winsize" must not cancel a pull that is still
    // waiting. It comes before the placement so that this placement can already use it.
    if (parameters.valueFor("is-winsize").getBool())
        mIsConstrained = true;
    if (CErrorChain* error = updateWindowPlacement())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::attrXY(CAttrValue&)
{
    // The passed value is ignored and both attributes are read again, so setting "x" to 100 while
    // "y" is 50 places the window at 100, 50.
    mPosX = getAttrInt("x");
    mPosY = getAttrInt("y");
    if (CErrorChain* error = updateWindowPlacement())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Without a native window there is no rectangle to read: originOnly then does nothing, and a full
// update publishes the positions already stored.
CErrorChain* CWindowRenderer::updateWindowPosition(bool originOnly)
{
    if (mWindowHandle) {
        CPixelRect rect;
        // If the rectangle cannot be read, fields and attributes keep their last values and no
        // error is reported.
        if (!getWindowRect(WindowHandle(mWindowHandle), rect))
            return nullptr;
        mWindowOriginX = rect.x;
        mWindowOriginY = rect.y;
        if (originOnly)
            return nullptr;
        // The real position replaces the wanted one, so "x" and "y" are published equal to
        // "actual-x" and "actual-y".
        mPosX = mWindowOriginX;
        mPosY = mWindowOriginY;
    } else if (originOnly) {
        return nullptr;
    }
    // The four values are copied before the first attribute is set, so a handler that changes the
    // fields during the loop does not alter what is still to be published.
    const struct {
        const char* name;
        double value;
    } published[] = {{"actual-x", mWindowOriginX}, {"actual-y", mWindowOriginY}, {"x", mPosX}, {"y", mPosY}};
    for (const auto& attribute : published)
        if (CErrorChain* error = setAttrDouble(attribute.name, attribute.value, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CWindowRenderer::getWindowBounds(double& x, double& y, double& width, double& height) const
{
    x = mWindowOriginX;
    y = mWindowOriginY;
    // Before a root view with an area exists, the size is reported as 0 x 0 while the origin is
    // still given.
    width = height = 0;
    if (!mRootView || !mRootView->mArea)
        return;
    // Entry 1 of the scale record is already the inverse, so the size is multiplied: with 0.5 an
    // area 1600 wide gives 800.
    const double inversePixelFactor = mRootView->mArea->getScaleRecord()[1];
    width = mRootView->mArea->getTotalRect().width * inversePixelFactor;
    height = mRootView->mArea->getTotalRect().height * inversePixelFactor;
}

CWindowRenderer* CWindowRenderer::getTopLevelRenderer()
{
    CWindowRenderer* renderer = this;
    // A popup's root view names its opener view, whose window opened it.
    while (renderer->mRootView) {
        // A missing opener, or one that is no view, gives a null openerView and ends the climb at
        // the current renderer.
        CObject* opener = renderer->mRootView->findObject(renderer->mRootView->getAttrString("opener"));
        CView* openerView = dynamic_cast<CView*>(opener);
        CWindowRenderer* outer = openerView ? openerView->getWindowRenderer() : nullptr;
        // An opener inside the same window would lead back to this renderer and repeat the loop
        // for ever, so it counts as the top. For a popup opened from a popup of the main window,
        // the climb takes two steps and returns the main window's renderer.
        if (!outer || outer == renderer)
            break;
        renderer = outer;
    }
    return renderer;
}

} // namespace qlx
