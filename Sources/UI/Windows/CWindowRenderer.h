// CWindowRenderer ("ui:window-renderer"): the object behind one native window, named by a root
// view's attribute "window". Owns the native window; user-interface thread.
//
// This header carries what the view base calls; the native window, the render pass and the events
// of the window procedure join it (one header, one class table) with the window work.
#pragma once

#include "Core/Objects/CObject.h"
#include "Platform/MessageLoop.h"

#include <cstdint>

namespace qlx {

class CAppData;
class CIntervalTimer;
class CLinearBitmap;
class CSector;
class CSectorMap;
class CUpdateTimer;
class CView;
class CWindowSharedData;
struct CIntRect;

class CWindowRenderer : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    // Activation, popups and closing. "popup-deactivated" closes a popup on the next tick of its
    // deactivate timer unless it (or a window inside it) was activated again.
    [[nodiscard]] virtual CErrorChain* onActivateWindow();
    // "close-app" (WM_CLOSE): on the main window, it closes unless it is embedded, where the host
    // decides; on an owned window that no modal window blocks, its root view gets "close-window",
    // as from its close glyph. "close-window": the close queue asks this window and those inside it.
    [[nodiscard]] virtual CErrorChain* onCloseApp();
    [[nodiscard]] virtual CErrorChain* onCloseWindow();
    [[nodiscard]] virtual CErrorChain* onDeactivateWindow();
    [[nodiscard]] virtual CErrorChain* onDeactivateTimer();
    // "drop-files" ("count", the paths "0" .. count - 1, "x", "y" in screen pixels): the nearest
    // view at or above the one under the drop point whose "is-drop-files-enabled" is true gets
    // the event's parameters as they came; without one the drop does nothing.
    [[nodiscard]] virtual CErrorChain* onDropFiles(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMinimizeWindow();
    // The last step of closing, once: "popup-closed" to a popup's opener, the shared popup record
    // cleared, the view tree handed over for destruction.
    [[nodiscard]] virtual CErrorChain* onPerformCloseWindow();
    [[nodiscard]] virtual CErrorChain* onPopupChanged(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPopupClose();
    [[nodiscard]] virtual CErrorChain* onPopupPositionTimer();

    // The code a key-focus view gets for a key: Ctrl and Shift editing shortcuts become their
    // EKeyCode; other Ctrl combinations, and Ctrl alone, give 0 (the key is dropped).
    static int32_t translateKeyCode(int32_t keyCode, bool isCtrl, bool isShift);
    // Keys: the shared modifiers follow every key; a key of a blocked window is dropped, any other
    // goes translated to the application's key-focus view unless that lies in a disabled view.
    [[nodiscard]] virtual CErrorChain* onKeyPress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onKeyRelease(CAttrMap& parameters);
    [[nodiscard]] CErrorChain* sendKeyEvent(CAttrMap& parameters, bool isPress);
    // "change-key-focus" ("key-focus-view", "is-tab") moves the key focus; "focus-lost" clears it
    // unless the shared clock has not passed mFocusLostGuardTime.
    [[nodiscard]] virtual CErrorChain* onChangeKeyFocus(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onFocusLost();
    // Seconds on the shared clock up to which "focus-lost" is ignored (a text box opening its
    // on-screen keyboard arms it, one ending its edit clears it); 0: none.
    double mFocusLostGuardTime = 0;
    // While the native focus moves to an on-screen keyboard: 0.2 s from the shared clock's now.
    void armFocusLostGuard();

    // Placement. updateWindowPlacement brings the position up to date (a new size waits for the
    // render pass, which draws it first); alignWindow places by "window-alignment";
    // fitWindowToMonitor flips a popup above its opener when it would not fit below;
    // applyWindowRect gives the native window its rectangle, sizeChanged telling whether its size
    // changed; pullIntoMonitor brings back a window lying mostly outside its monitor.
    [[nodiscard]] CErrorChain* updateWindowPlacement();
    [[nodiscard]] CErrorChain* alignWindow();
    [[nodiscard]] CErrorChain* fitWindowToMonitor();
    [[nodiscard]] CErrorChain* applyWindowRect(bool& sizeChanged);
    [[nodiscard]] CErrorChain* pullIntoMonitor();
    // Where pullIntoMonitor moves a window of rect (screen pixels) on a monitor of that work area;
    // false when it stays: it is larger than 80 % of the work area, or not more than two thirds of
    // it lies outside (and its top is not above the work area).
    static bool findPullInPosition(const CPixelRect& rect, const CPixelRect& work, double& x, double& y);

    // "content-ready": the root view's first layout pass is done; the window opens, and the views
    // under the pointer learn it at once, as if it had moved.
    [[nodiscard]] virtual CErrorChain* onContentReady();
    // "update-window-bounds": places the window again after its root area changed; with
    // "is-winsize" it is first pulled onto its monitor.
    [[nodiscard]] virtual CErrorChain* onUpdateWindowBounds(CAttrMap& parameters);

    // "is-retina-mode": the main window's value sets the pixel factor of every window.
    [[nodiscard]] virtual CErrorChain* attrIsRetinaMode(CAttrValue& value);

    // Computes the visual scale L and the pixel factor J and gives them to the layout; unless
    // isInitial, a change also lays out, places and redraws the window.
    [[nodiscard]] CErrorChain* updateVisualScale(bool isInitial);
    // L before the pixel factor: fixedScale when it is not 0, else the user's setting in settings,
    // relative to the primary monitor's size unless the user fixed it. Never 0 or below: such a
    // setting gives 1.
    static double computeVisualScale(double fixedScale, CAppData& settings);

    // "x" and "y": the wanted position (screen pixels), both read as integers.
    [[nodiscard]] virtual CErrorChain* attrXY(CAttrValue& value);

    // Geometry events: the origin refreshed ("update-actual-pos-timer") or published
    // ("update-window-origin"), the scale computed again ("update-pixel-size"; "update-window-scale"
    // with "mode" 1 stores the position first, 2 recomputes after the new setting), the next
    // placement pulling the window onto its monitor ("constrain-window").
    [[nodiscard]] virtual CErrorChain* onUpdateActualPosTimer();
    [[nodiscard]] virtual CErrorChain* onUpdateWindowOrigin();
    [[nodiscard]] virtual CErrorChain* onUpdatePixelSize();
    [[nodiscard]] virtual CErrorChain* onUpdateWindowScale(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onConstrainWindow();
    // "move-mouse-cursor" ("x", "y", screen pixels): the shared position and its handlers follow,
    // the mouse move the jump causes is dropped, then the system cursor moves.
    [[nodiscard]] virtual CErrorChain* onMoveMouseCursor(CAttrMap& parameters);
    // "wrap-around-mouse-cursor": a cursor within 70 pixels of an edge of its monitor's work area
    // moves to the opposite side, so that a drag can go on.
    [[nodiscard]] virtual CErrorChain* onWrapAroundMouseCursor();

    // Mouse events ("x", "y" in screen pixels, the button and modifier flags; "mouse-wheel" with
    // "delta"). The view under the pointer, or the capture view while its press lasts, gets them in
    // its own pixels; a release reaches only the view pressed, which hears "mouse-cancel" when the
    // pointer left it; a press outside the open popup closes it. Blocked windows stay deaf. Moves
    // and clicks keep the mouse-over and hover views; "mouse-exit" (the pointer left the window)
    // clears them unless a capture view holds the pointer.
    [[nodiscard]] virtual CErrorChain* onMouseButton(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseXButton(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseMove(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseWheel(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onMouseExit();
    // Automatic clicks: while the pointer rests over an enabled text view, "auto-click-timer" gives
    // it "auto-click" ("x", "y" in its pixels) every "auto-click-timeout" seconds of the shared
    // clock; "reset-auto-click" makes the next one wait a whole timeout again.
    [[nodiscard]] virtual CErrorChain* onAutoClickTimer();
    [[nodiscard]] virtual CErrorChain* onResetAutoClick();
    // The window's top-left corner in screen pixels, read afresh from the native window when it has one.
    void getWindowOrigin(double& x, double& y);

    // Reads the native window's rectangle into the origin; without originOnly also stores the
    // position and sets "actual-x", "actual-y", "x" and "y".
    [[nodiscard]] CErrorChain* updateWindowPosition(bool originOnly);

    // Position memory: the item "winpos-" + id (a window opened from another: "winpos-" + parent
    // id + "-" + id) holds "x y", screen pixels, or for such a window its offset from the parent
    // window in the parent's logical pixels. Saved only once the mouse moved over the window;
    // restored only onto a monitor and clamped to its work area.
    void saveWindowPosition();
    [[nodiscard]] CErrorChain* restoreWindowPosition();
    // The stored text of a position, each coordinate rounded half away from zero ("-1200 35").
    static CFlexString formatWindowPosition(double x, double y);
    // Exactly two numbers separated by blanks (decimal or hexadecimal after "0x", "#" or "$"; a
    // part that is no number counts as 0); false for any other count.
    static bool parseWindowPosition(const CFlexString& text, int32_t& x, int32_t& y);
    // The window this one was opened from: the renderer of the view holding the root view.
    CWindowRenderer* getParentWindow();
    // 1080 over the smaller side of the monitor under the last cursor position; 1 without one.
    double getCursorMonitorScale();
    // The window rectangle in screen pixels: the last known origin, the root area's size over the
    // pixel factor.
    void getWindowBounds(double& x, double& y, double& width, double& height) const;
    // The outermost renderer up the chain of windows that opened popups; this one without opener.
    CWindowRenderer* getTopLevelRenderer();
    // The window shared data "ui.window-shared-data", or null.
    CWindowSharedData* getSharedData();
    // The window whose "is-retina-mode" decides the pixel factor: the main window, or this one
    // while it is a main window not yet registered.
    CWindowRenderer* getMainWindow();

    // For the window procedure: whether losing the focus to newFocus keeps the key focus (the
    // last press was in a helper window, or a helper window takes the focus); the open popup's
    // renderer, or null.
    bool isFocusLossIgnored(WindowHandle newFocus);
    CWindowRenderer* getOpenPopup();
    // The open popup when losing the focus closes it: never a modal one, which waits for the user
    // (the process manager would otherwise stop its jobs at a click into another program), nor one
    // with a dialog program running from it or from a window inside it.
    CWindowRenderer* getPopupClosedByFocusLoss();
    bool hasDialogProgramInside();

    // Set-up from the data set: init binds the root view (its "window" names this renderer), its
    // sector map, the shared data (registered) and the bridge of this thread and reads the kind of
    // window; postInit makes a main window the shared data's; initChilds finds the timers.
    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* postInit() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    // Opening and teardown (user-interface thread). openWindow, on "content-ready" once the root
    // area has a size: places the window, restores its stored position, sizes the sector map,
    // creates the native window and subscribes to the timers' ticks; an open window is only placed
    // again. createWindow makes and shows the native window of width x height screen pixels: embedded
    // in the root's "ParentWindow", a main window, or one owned by the window it was opened from.
    // detach stores the position, leaves the registry and destroys the native window.
    [[nodiscard]] CErrorChain* openWindow();
    [[nodiscard]] CErrorChain* createWindow(double width, double height);
    void detach() override;
    CUpdateTimer* mAutoClickTimer = nullptr; // children: ".auto-click-timer" (auto-click-timeout > 0 only),
    CUpdateTimer* mDeactivateTimer = nullptr; // ".deactivate-timer" (popups only),
    CUpdateTimer* mRenderTimer = nullptr;     // ".render-timer",
    CIntervalTimer* mUpdateActualPosTimer = nullptr; // ".update-actual-pos-timer"

    // The render pass: the shared clock, "render", the layout pass and its redraws as dirty
    // sectors, a draw list per dirty sector (each view prepared once per pass), the prepare pass,
    // the sectors drawn on this thread and borrowed worker threads, the window's position and
    // size, and with isInvalidating the redrawn part of the native window invalidated. Nothing
    // before the first paint. User-interface thread.
    [[nodiscard]] CErrorChain* renderWindow(bool isInvalidating);
    // "render-timer": a pass that invalidates what it drew.
    [[nodiscard]] virtual CErrorChain* onRenderTimer();
    // "paint" ("x", "y", "width", "height": the update rectangle, window pixels): the first paint
    // runs the first pass; every paint puts that part of the window bitmap into the window.
    [[nodiscard]] virtual CErrorChain* onPaint(CAttrMap& parameters);
    // The root area's layout pass, then its redraw queue as dirty sectors.
    [[nodiscard]] CErrorChain* flushLayoutAndRedraws();
    // The redraw requests of the views whose areas the layout queued, as dirty sectors of the
    // root view's map.
    static void flushRedrawQueue(CView& rootView);
    // The sector's part to redraw in pass (its mDrawRect) and the views drawn there, each with
    // its part of the sector, each prepared once per pass; adds their pixels to the map's pass cost.
    static void buildSectorDrawList(CSector& sector, CSectorMap& map, int32_t pass);
    // Takes one pending sector and draws it (any thread of the pass); whether another was still
    // pending after it.
    bool renderNextSector();
    // Composes the sector into the window bitmap.
    void renderSector(CSector& sector);
    // The composition into window, a bitmap of the window's size: the redrawn part restored from
    // the sector's static cache (or cleared when it has none), the draw list drawn over it, the
    // cache taken below the first dynamic view, and the part copied to the sector's place.
    static void composeSector(CSector& sector, CLinearBitmap& window);
    // Invalidates rect (window-bitmap pixels) of the native window.
    void invalidateUpdatedArea(const CIntRect& rect);
    // Worker threads a pass may borrow on processorCount processors: ceil(0.37 P) - 1, at most 8.
    static int32_t workerThreadLimit(int32_t processorCount);
    // Worker threads for a pass of that many pixels and draw-list entries, under the limit.
    static int32_t workerThreadCount(int64_t pixelArea, int32_t entryCount, int32_t limit);
    // Benchmarks measure other worker counts: a limit in place of the processors' (-1: none).
    static inline int32_t sWorkerLimitOverride = -1;

    bool mIsPainted = false;   // the first paint came; cleared at detach
    uint32_t mRenderCount = 0; // passes so far: the number of the pass in progress

    uintptr_t mWindowHandle = 0; // the native window, 0 while none
    bool mIsWindowOpen = false;  // set when the window is created, cleared at detach
    double mWindowOriginX = 0;   // screen pixels
    double mWindowOriginY = 0;
    bool mIsMouseOver = false;   // the mouse is over the window
    bool mIsEmbedded = false;    // a child of the host window given by the root's "ParentWindow"
    CView* mRootView = nullptr;
    // The handle the window is known by outside: an embedded main window's host, else the own one.
    WindowHandle mOuterWindow = WindowHandle::none;
    uint64_t mPaintDrawable = 0;  // the display drawable of the paint in progress, 0 outside one
    bool mIsMouseTracked = false; // a leave notification is asked for
    bool mIsHelperWindow = false;
    bool mIsMainWindow = false;
    bool mIsScaleChanged = false; // the next render pass restores the stored position for the new size
    bool mHasMouseMoved = false;  // a position is stored only once the mouse moved over the window
    bool mIsPositionStored = false;
    bool mIsPositionStoredGlobally = false;
    double mPosX = 0; // the wanted position, screen pixels
    double mPosY = 0;
    double mInitialX = 0; // the root view's "window-x" and "window-y": the anchor of alignment
    double mInitialY = 0;
    CPixelRect mAppliedRect; // the rectangle last given to the native window, screen pixels
    bool mIsConstrained = false; // the next apply first pulls the window onto its monitor
    bool mIsPopupWindow = false;
    bool mIsCloseDone = false; // "perform-close-window" ran
    double mAutoClickDeadline = 0; // the shared clock's time of the next automatic click; below 1: not armed

private:
    // The mouse events' steps: a move without its bookkeeping (the window's first look at the
    // pointer uses it too); the view a release goes to, after the pressed view heard of a release
    // elsewhere; a press or release delivered to view.
    [[nodiscard]] CErrorChain* trackMouse(CAttrMap& parameters);
    [[nodiscard]] CErrorChain* routeRelease(int32_t button, CView*& view, CView* pressed, CObject* opener,
                                            CView* popupRoot, bool& isDelivered);
    [[nodiscard]] CErrorChain* deliverButton(CAttrMap& parameters, int32_t button, bool isDown, CView& view);
    // The shared clock's time one "auto-click-timeout" from now.
    double nextAutoClickTime();
};

} // namespace qlx
