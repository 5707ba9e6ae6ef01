// CWindowRenderer ("ui:window-renderer"): the object behind one native window, named by a root
// view's attribute "window". Owns the native window; user-interface thread.
//
// This header carries what the view base calls; the native window, the render pass and the events
// of the window procedure join it (one header, one class table) with the window work.
#pragma once

#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CView;

class CWindowRenderer : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    // "content-ready": the root view's first layout pass is done; the window opens.
    [[nodiscard]] virtual CErrorChain* onContentReady();
    // "update-window-bounds": fits the native window to the root area.
    [[nodiscard]] virtual CErrorChain* onUpdateWindowBounds();

    // Reads the native window's rectangle into the origin; without originOnly also stores the
    // position and sets "actual-x", "actual-y", "x" and "y".
    [[nodiscard]] CErrorChain* updateWindowPosition(bool originOnly);
    // 1080 over the smaller side of the monitor under the last cursor position; 1 without one.
    double getCursorMonitorScale();
    // The window rectangle in screen pixels: the last known origin, the root area's size over the
    // pixel factor.
    void getWindowBounds(double& x, double& y, double& width, double& height) const;
    // The outermost renderer up the chain of windows that opened popups; this one without opener.
    CWindowRenderer* getTopLevelRenderer();

    uintptr_t mWindowHandle = 0; // the native window, 0 while none
    bool mIsWindowOpen = false;  // set when the window is created, cleared at detach
    double mWindowOriginX = 0;   // screen pixels
    double mWindowOriginY = 0;
    bool mIsMouseOver = false;   // the mouse is over the window
    bool mIsEmbedded = false;    // a child of the host window given by the root's "ParentWindow"
    CView* mRootView = nullptr;
};

} // namespace qlx
