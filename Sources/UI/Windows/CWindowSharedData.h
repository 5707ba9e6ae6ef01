// CWindowSharedData ("ui:window-shared-data"): the state all windows of the application share, the
// one object "ui.window-shared-data": the registry of open windows and the main, popup and
// last-press windows; the views with the key focus, hover, mouse-over, press and capture; the
// pointer state; the update-timer groups; the prepare pass of images; the user-interface clock.
// Windows and views are held by full name and looked up afresh at every use, so one that has gone
// is simply not found. Owns its names, the prepare groups and the prepared-layer records, not the
// timer groups, the opener or the closer (its children). User-interface thread; the prepare
// batches also run on worker threads, under the prepare lock.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"
#include "Platform/CCriticalSection.h"
#include "UI/Windows/CHIDInfo.h"
#include "UI/Windows/CPreparedLayerStore.h"

namespace qlx {

class CColor;
class CImageLayer;
class CPreparedLayer;
class CUpdateTimer;
class CUpdateTimerGroup;
class CView;
class CWindowCloser;
class CWindowOpener;
class CWindowRenderer;

class CWindowSharedData : public CObject {
public:
    CWindowSharedData() = default;
    ~CWindowSharedData() override;

    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    // CObject's, then the targets of the closer and the opener, then the clock.
    [[nodiscard]] CErrorChain* initChilds() override;
    // The groups go with the other children; timers released after them find none to leave.
    void release() override;

    // The clock: seconds since program start, stored once per render pass and returned; views read
    // the stored value (getCurrentTime) so that one pass sees one time.
    double updateTime();
    double getCurrentTime() const { return mCurrentTime; }

    // Window registry, in the order of registration; both recompute modal blocking. Unregistering
    // the main window ends the program (the quit message, exit code 0) unless it is embedded in a
    // host window.
    [[nodiscard]] CErrorChain* registerWindow(CWindowRenderer* window);
    [[nodiscard]] CErrorChain* unregisterWindow(CWindowRenderer* window);
    const COwnedArray<CFlexString>& getOpenWindows() const { return mOpenWindows; }

    // Window names. The getters look the name up afresh (null when it names no renderer); the
    // setters store full names, the empty text for null.
    CWindowRenderer* getMainWindow() const;
    CWindowRenderer* getPopupWindow() const;
    CView* getPopupRootView() const;
    CWindowRenderer* getLastPressWindow() const;
    void setMainWindow(CWindowRenderer* window);
    void setPopupWindow(CObject* opener, CWindowRenderer* popup);
    void setLastPressWindow(CWindowRenderer* window);
    const CFlexString& getPopupOpenerViewName() const { return mPopupOpenerViewName; }

    // Modal blocking: the most recently registered open window whose root view has
    // "is-modal-window" blocks ("is-blocked" 1 on its root view) every open window not inside it.
    [[nodiscard]] CErrorChain* updateModalBlocking();
    // Hands the request to the window opener, which creates the window as a child of the owner
    // view, once the window waitForWindow (may be empty) has gone.
    [[nodiscard]] CErrorChain* openWindow(const CFlexString& ownerName, const CFlexString& templateTag,
                                          const CFlexString& windowName, const CAttrMap& attributes,
                                          const CFlexString& waitForWindow, bool showError);
    // Asks the window and every open window inside it (modal ones first, newest first) for consent
    // through a close queue of the window closer; the window closes when all have confirmed.
    [[nodiscard]] CErrorChain* requestCloseWindow(CWindowRenderer* window);

    // Update timers: one group per interval, made for its first timer and destroyed when its last
    // one leaves (after the pass when that happens inside the group's own tick pass).
    [[nodiscard]] CErrorChain* addUpdateTimer(CUpdateTimer* timer);
    void removeUpdateTimer(CUpdateTimer* timer);
    const CTreeMap<int32_t, CUpdateTimerGroup*>& getUpdateTimerGroups() const { return mUpdateTimerGroups; }

    // The key focus of the application: at most one view of all windows. Moving it sends "blur" to
    // the view that loses it (unless that lies in a disabled view or its window has closed) and
    // "focus" ("is-tab") to a focusable, enabled view that gains it, after the names and the
    // keyboard hook follow; a view that cannot take the focus takes it away.
    [[nodiscard]] CErrorChain* setKeyFocusView(CView* view, bool isTab);
    // The key-focus view found afresh, or null.
    CView* getKeyFocusView() const;
    const CFlexString& getKeyFocusWindowName() const { return mKeyFocusWindowName; }

    // The pointer state.
    CHIDInfo& getHIDInfo() { return mHIDInfo; }
    // Counts hides (false) and shows (true); the system cursor is hidden while hides outnumber
    // shows, and shown or hidden once per such period.
    void showCursor(bool isVisible);
    // Shows a cursor still hidden (a drag cut short by its window going) and forgets the requests.
    void showCursorForced();

    // The view under the shared cursor position in the window (or its popup), or null.
    CView* findViewAtCursor(CWindowRenderer* window, bool isHintSearch, bool skipClickThrough);
    // Makes view (may be null) the mouse-over view: "mouse-exit" to the views left (innermost
    // first), "mouse-enter" to those entered (innermost first; not to disabled ones),
    // "mouse-top-exit" to every parent of the new view, then "mouse-exit-top" and "mouse-enter-top"
    // when the top view changed. A call from inside a pass is served after it (the last one wins).
    [[nodiscard]] CErrorChain* setMouseOverView(CView* view);
    const COwnedArray<CFlexString>& getMouseOverChain() const { return mMouseOverChain; }
    // The first view of the mouse-over chain, or null.
    CView* getTopMouseOverView() const;
    // Makes view (may be null) the hover view and shows its hint (or its nearest parent's) in the
    // "title" of the window's status object; window null: the view's window, else the last one.
    [[nodiscard]] CErrorChain* setHoverView(CView* view, CWindowRenderer* window);
    [[nodiscard]] CErrorChain* setHintView();

    // The press in progress (kept by the mouse events of the windows).
    void setCaptureView(CView* view);
    void setPressedView(CView* view);
    const CFlexString& getCaptureViewName() const { return mCaptureViewName; }
    const CFlexString& getPressedViewName() const { return mPressedViewName; }

    // Prepare pass. Images of views are prepared in groups by image scale, each source rescaled
    // once per scale for the life of the program, on the calling thread and on pooled workers.
    struct CPrepareGroup;
    class CPrepareThread;
    // A record for a view to prepare, valid until the end of the next prepare pass.
    CPreparedLayer* takePreparedLayer() { return mPreparedLayerStore.take(); }
    // Fills the record from the source's copy at the image scale when that is known, else queues
    // it for the prepare pass. User-interface thread, while no prepare pass runs.
    void addPrepareItem(CPreparedLayer* record, CImageLayer* source, const CColor* color, double opacity,
                        bool isAbsoluteOpacity, double imageScale);
    // Rescales every queued source and fills its records, each group on up to workerLimit worker
    // threads beside the calling one as its work estimate asks; then recycles the handed-out
    // records. User-interface thread.
    void prepare(int workerLimit);
    // One queued source of the first group with work; false when none remained after it.
    bool prepareNextBatch();
    // One queued source of the group; false when it was the last or there was none. Any thread.
    bool prepareNextBatch(CPrepareGroup& group);

    // The next mouse move of any window is dropped: the program has just moved the cursor itself.
    bool mSkipNextMouseMove = false;
    // The button of the press in progress ('L', 'M', 'R', 'X'), '?' when none.
    int32_t mPressedButton = '?';
    // Numbers the popup windows ("popup-" and the number), never reused.
    int32_t mPopupCounter = 0;

private:
    CWindowRenderer* findWindow(const CFlexString& name) const;
    // The events of one mouse-over pass; the chain is replaced before the first one.
    [[nodiscard]] CErrorChain* sendMouseOverEvents(CView* view, CView* previousTop);

    CFlexString mPressedViewName;
    CFlexString mKeyFocusViewName;
    CFlexString mKeyFocusWindowName;
    CTreeMap<int32_t, CUpdateTimerGroup*> mUpdateTimerGroups; // by interval in ms; children, not owned
    CHIDInfo mHIDInfo;
    CFlexString mHoverViewName;
    CFlexString mHintWindowName;
    COwnedArray<CFlexString> mMouseOverChain; // the mouse-over view and its parent views, innermost first
    CFlexString mCaptureViewName;
    bool mIsMouseOverUpdating = false;
    bool mIsMouseOverPending = false;
    CFlexString mMainWindowName;
    CFlexString mPopupOpenerViewName;
    CFlexString mPopupWindowName;
    CFlexString mPendingMouseOverViewName;
    CFlexString mLastPressWindowName;
    double mCurrentTime = 0;
    CTarget<CWindowCloser*> mWindowCloser;
    CTarget<CWindowOpener*> mWindowOpener;
    COwnedArray<CFlexString> mOpenWindows; // full names of the registered renderers
    CCriticalSection mPrepareLock;          // taken by spinning; guards the groups' maps during a pass
    CInlineArray<CPrepareGroup*> mPrepareGroups; // owned, in the order of creation
    CPreparedLayerStore mPreparedLayerStore;
};

} // namespace qlx
