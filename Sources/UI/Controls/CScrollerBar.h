// CScrollerBar ("ui:scroller-bar"): the scroll bar of one axis of a scrolled view. It mirrors the
// view's window onto its content (offset and ratio, fractions of the content) as a thumb of at
// least 40 unscaled pixels and changes the window on input: thumb drags, page clicks beside the
// thumb, the wheel, the arrow buttons ("scroll-start"/"scroll-stop"), resize handles at both thumb
// ends ("is-resizeable") and two remembered windows switched by a double-click
// ("is-snapshots-enabled"). The offset and ratio may also be bound to the UI parameters of the
// slots ".ui-param-offset" and ".ui-param-ratio". Owns its drag tracker and prepared images; the
// scrolled view and the scroll timer are referenced by path. User-interface thread; drawn by the
// render threads from what prepareDraw left.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CDragInfo.h"

namespace qlx {

class CUpdateTimer;

class CScrollerBar : public CView, public CUIParamUpdateHandler {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;

    [[nodiscard]] virtual CErrorChain* attrScrollStepSize(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onChangeRatioBy(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onScrollStart(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onScrollStop();
    [[nodiscard]] virtual CErrorChain* onScrollTimer();
    [[nodiscard]] virtual CErrorChain* onScrolledViewChanged();
    [[nodiscard]] virtual CErrorChain* onSwitchSnapshot();
    [[nodiscard]] virtual CErrorChain* onUpdateScroller();

    // Mouse events: "x" and "y" are in view coordinates.
    [[nodiscard]] CErrorChain* onMouseExit() override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePressR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseReleaseR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;

    void draw(CSector& sector) override;
    bool prepareDraw() override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) override;

    // The real window (offset in [0, 1 - ratio], ratio in (0, 1]) and the thumb shown for it.
    double getOffset() const { return mOffset; }
    double getRatio() const { return mRatio; }
    double getThumbOffset() const { return mThumbOffset; }
    double getThumbRatio() const { return mThumbRatio; }
    bool isAutoScrolling() const { return mIsAutoScrolling; }

    // Zones of the thumb, as hover and active zones.
    enum EZone : int32_t { kNoZone = -1, kBody = 0, kEndHandle = 1, kStartHandle = 2 };
    int32_t getHoverZone() const { return mHoverZone; }
    int32_t getActiveZone() const { return mActiveZone; }

private:
    struct SZone {
        double x = 0, y = 0, width = 0, height = 0; // view coordinates
        bool holds(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    };
    struct SSnapshot {
        double offset = 0, ratio = 1;
    };
    static constexpr int kImageCount = 5;

    // The window from the scrolled view's area.
    [[nodiscard]] CErrorChain* syncFromScrolledView();
    // A new offset (NaN counts as 0), clamped to [0, 1 - ratio]; with apply written to the scrolled
    // view and the offset slot; with moveThumb the thumb follows (at half speed when it is longer
    // than the window, keeping the window inside it).
    [[nodiscard]] CErrorChain* setOffset(double offset, bool isApplied, bool isThumbMoved);
    // A new ratio (NaN counts as 0), at least the view's minimum ratio and at most 1. mode -1 keeps
    // the window's start, 1 its end, 0 its centre (its end when it sits at the content's end).
    [[nodiscard]] CErrorChain* setRatio(double ratio, int mode, bool isApplied);
    // Shows or hides the parent row as the whole content becomes visible or not.
    [[nodiscard]] CErrorChain* updateShownState();
    void updateGeometry();
    void invalidateWithView(CView* view);
    [[nodiscard]] CErrorChain* startDrag(double x, double y, bool isRightButton, bool isPanning, bool isPageAllowed);
    [[nodiscard]] CErrorChain* startAutoScroll(int direction, bool isFast, double target);
    [[nodiscard]] CErrorChain* switchSnapshot();
    void updateHover(double x, double y, bool isPanning);
    void setHoverZone(int32_t zone);
    void endMoveStartedDrag();
    void centerCursorOnZone(int32_t zone);
    void writeSlot(int32_t slotId, double value);

    double getLength() const;
    double getMinThumbRatio() const;
    double alongAxis(double x, double y) const { return mIsVertical ? y : x; }
    double imageLength(int32_t index) const;
    static double secondsNow();

    int32_t mRectIndices[kImageCount] = {};
    double mRepeatRate = 0;     // repeats per second
    double mRepeatStep = 0;     // signed fraction of the content
    double mTarget = -1;        // fraction of the bar length; -1 none
    double mNextRepeatTime = 0; // seconds of the performance counter
    int32_t mImageX[kImageCount] = {};
    int32_t mImageY[kImageCount] = {};
    int32_t mSnapshotIndex = 0;
    CPreparedImage mImages[kImageCount];
    int32_t mPanMoveCount = 0;
    int32_t mHoverZone = kNoZone;
    CDragInfo mDrag;
    bool mIsAutoScrolling = false;
    bool mIsDragStartedByMove = false;
    bool mIsPressReceived = false;
    bool mIsResizeable = false;
    bool mIsShowRealRange = false;
    bool mIsSnapshotsEnabled = false;
    bool mIsVertical = false;
    int32_t mActiveZone = kNoZone;
    SZone mZones[3];
    int32_t mRealRangeRectIndex = -1;
    CTarget<CView*> mScrolledView;
    double mScrollFastFps = 0;
    double mScrollFrameSize = 0;
    double mScrollHoldTime = 0;
    double mOffset = 0;
    double mRatio = 1;
    double mScrollScreensPerSecond = 0;
    double mScrollStepSize = 0;
    CTarget<CUpdateTimer*> mScrollTimer;
    SSnapshot mSnapshots[2];
    double mInitTime = 0; // the window's UI clock, seconds
    int32_t mOffsetSlot = -1;
    int32_t mRatioSlot = -1;
    double mThumbOffset = 0;
    double mThumbRatio = 1;
};

} // namespace qlx
