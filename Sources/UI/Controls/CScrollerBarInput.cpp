// The scroller bar's input: thumb and handle drags, page clicks and the arrow buttons' auto-scroll,
// the wheel and the snapshots.
#include "UI/Controls/CScrollerBar.h"

#include "Core/Rounding.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CHIDInfo.h"
#include "UI/Windows/CUpdateTimer.h"

namespace qlx {

namespace {

constexpr int32_t kLeftButton = 76, kRightButton = 82;
constexpr int kPanRestoreInterval = 10; // moves between cursor restores while panning

} // namespace

// A press outranks a drag that onMouseMove began by itself: that drag is ended first, since
// startDrag returns early when the zone under the pointer is already the active one.
// mIsPressReceived is set even without a scrolled view, so that later moves of this press do not
// start a drag of their own.
CErrorChain* CScrollerBar::onMousePress(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-press", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    endMoveStartedDrag();
    mIsPressReceived = true;
    if (!mScrolledView.resolve())
        return nullptr;
    const bool isPanning = parameters.valueFor("is-pan").getBool();
    // With snapshots disabled, or while panning, a double-click falls through and acts as an
    // ordinary press.
    if (parameters.valueFor("is-double-click").getBool() && !isPanning && mIsSnapshotsEnabled) {
        if (CErrorChain* error = switchSnapshot())
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    if (CErrorChain* error = startDrag(parameters.valueFor("x").getDouble(), parameters.valueFor("y").getDouble(), false,
                                       isPanning, true))
        return QLX_PASS_OBJ(error, getFullName());
    // A pan drags the thumb body wherever the pointer is, so the hover is set by hand instead of
    // by a hit test.
    if (isPanning)
        setHoverZone(kBody);
    return nullptr;
}

// Unlike the left press, this passes isPageAllowed as false, so a right press beside the thumb
// does nothing.
CErrorChain* CScrollerBar::onMousePressR(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-press-r", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    const bool isPanning = parameters.valueFor("is-pan").getBool();
    if (CErrorChain* error = startDrag(parameters.valueFor("x").getDouble(), parameters.valueFor("y").getDouble(), true,
                                       isPanning, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (isPanning)
        setHoverZone(kBody);
    return nullptr;
}

// Takes the first zone under the pointer, the body before the handles; a pan takes the body
// without any hit. Only when no zone is hit can the press become a page scroll, and then only if
// the caller allows it.
CErrorChain* CScrollerBar::startDrag(double x, double y, bool isRightButton, bool isPanning, bool isPageAllowed)
{
    const double length = getLength();
    for (int32_t zone : {kBody, kEndHandle, kStartHandle}) {
        if (!mZones[zone].holds(x, y) && !(isPanning && zone == kBody))
            continue;
        // A second button pressed on the zone already being dragged must not restart the running
        // drag.
        if (zone == mActiveZone)
            return nullptr;
        mActiveZone = zone;
        // The cursor stays visible for a plain left drag of the body whose thumb has its true
        // length, and for drags begun by a move. A thumb lengthened to its minimum moves slower
        // than the pointer, so the cursor could not stay on it.
        const bool isHidden = !mIsDragStartedByMove &&
                              (isRightButton || isPanning || zone != kBody || mThumbRatio > mRatio);
        if (CErrorChain* error = mDrag.begin(this, nullptr, mIsVertical, isHidden, false))
            return QLX_PASS_OBJ(error, getFullName());
        if (!mIsResizeable)
            mDrag.setRange(-mOffset * length, (1 - mRatio - mOffset) * length);
        return nullptr;
    }
    // The length check also protects the division by length below.
    if (!isPageAllowed || isRightButton || length < 0.1)
        return nullptr;
    const double position = alongAxis(x, y);
    const int direction = position < alongAxis(mZones[kBody].x, mZones[kBody].y) ? -1 : 1;
    // The target is where the click fell as a fraction of the bar: 150 on a bar of 200 gives 0.75.
    // onScrollTimer pauses once the window covers it.
    if (CErrorChain* error = startAutoScroll(direction, true, position / length))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CScrollerBar::onMouseMove(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-move", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    const double length = getLength();
    if (length < 0.1)
        return nullptr;
    const double x = parameters.valueFor("x").getDouble(), y = parameters.valueFor("y").getDouble();
    const bool isPanning = parameters.valueFor("is-pan").getBool();
    const int64_t button = parameters.valueFor("button").getInt();
    // A popup opened by a press follows that press's drag from its first move.
    if (button == kLeftButton && mActiveZone == kNoZone && !mIsPressReceived && mRootCView &&
        mRootCView->getAttrBool("is-popup-window")) {
        // Set before startDrag, which reads it to keep the cursor visible. If the pointer is not
        // on a zone yet, no zone becomes active and the next move tries again.
        mIsDragStartedByMove = true;
        if (CErrorChain* error = startDrag(x, y, false, isPanning, false))
            return QLX_PASS_OBJ(error, getFullName());
    }
    const double position = alongAxis(x, y);
    if (mActiveZone == kNoZone) {
        updateHover(x, y, isPanning);
    } else {
        // The drag must be updated before its first item is read, so that the step belongs to this
        // move.
        mDrag.update(parameters.valueFor("is-shift").getBool(), false);
        if (mDrag.mIsHideCursor) {
            // A pan restores the cursor at every tenth counted move, other drags only once the
            // pointer has left the bar at either end.
            if (isPanning ? ++mPanMoveCount % kPanRestoreInterval == 0 : position < 0 || position > length)
                mDrag.restoreCursor();
        }
        const CDragItem& item = mDrag.getFirstItem();
        // The step as a fraction of the bar: 10 units at speed factor 1 on a bar of 200 give 0.05.
        // The same fraction applies to the content, because the bar stands for its whole length.
        const double u = (mIsVertical ? item.mStepY : item.mStepX) * mDrag.mSpeedFactor / length;
        CErrorChain* error = nullptr;
        if (mActiveZone == kBody) {
            // A right drag on a resizeable body zooms around the window's centre; it grows to the
            // right on a horizontal bar and upwards on a vertical one, hence the changed sign.
            if (mIsResizeable && button == kRightButton)
                error = setRatio(mRatio + (mIsVertical ? -u : u), 0, true);
            else
                error = setOffset(mOffset + u, true, true);
        } else if (mActiveZone == kEndHandle) {
            // Each handle keeps the opposite end of the window in place, and pulling it outwards
            // enlarges the window. For the start handle outwards is negative: u = -0.05 takes a
            // ratio of 0.3 to 0.35.
            error = setRatio(mRatio + u, -1, true);
        } else {
            error = setRatio(mRatio - u, 1, true);
        }
        if (error)
            return QLX_PASS_OBJ(error, getFullName());
    }
    // While auto-scroll runs, the pointer steers it: the side of the thumb it is on gives the
    // sign, the step keeps its size, and the target moves along.
    if (mIsAutoScrolling) {
        const double step = std::fabs(mRepeatStep);
        mRepeatStep = position < alongAxis(mZones[kBody].x, mZones[kBody].y) ? -step : step;
        mTarget = position / length;
    }
    return nullptr;
}

CErrorChain* CScrollerBar::onMouseRelease(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-release", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    mIsPressReceived = false;
    mIsDragStartedByMove = false;
    // Must come before mActiveZone is cleared and the drag ends, as it needs the zone that was
    // dragged.
    if (getHIDInfo().mIsCursorHidden && mActiveZone != kNoZone)
        centerCursorOnZone(mActiveZone);
    mActiveZone = kNoZone;
    if (parameters.valueFor("is-pan").getBool())
        setHoverZone(kNoZone);
    mDrag.end();
    // Releasing the left button also ends the repeat that a page click started.
    mIsAutoScrolling = false;
    return nullptr;
}

CErrorChain* CScrollerBar::onMouseReleaseR(CAttrMap& parameters)
{
    if (CErrorChain* error = runCommand("mouse-release-r", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    // A right press beside the thumb started no drag, so there is nothing to end.
    if (mActiveZone == kNoZone)
        return nullptr;
    if (parameters.valueFor("is-pan").getBool())
        setHoverZone(kNoZone);
    else
        centerCursorOnZone(mActiveZone);
    mActiveZone = kNoZone;
    mDrag.end();
    return nullptr;
}

// A drag begun by a press goes on outside the bar; one begun by a move ends here.
CErrorChain* CScrollerBar::onMouseExit()
{
    setHoverZone(kNoZone);
    endMoveStartedDrag();
    return nullptr;
}

CErrorChain* CScrollerBar::onMouseWheel(CAttrMap& parameters)
{
    // The wheel is ignored during a drag, which would otherwise compete with it for the same
    // window.
    if (mActiveZone != kNoZone)
        return nullptr;
    setHoverZone(kNoZone);
    const double delta = parameters.valueFor("delta").getDouble();
    if (mIsResizeable) {
        if (CErrorChain* error = setRatio(mRatio + 0.1 * delta, 0, true))
            return QLX_PASS_OBJ(error, getFullName());
    } else if (CView* view = mScrolledView.resolve()) {
        // Half the visible part per notch; the visible part is taken along y for either bar.
        const double page = view->mArea && view->mArea->isScrollable() ? view->mArea->getValue(varRatioY) : 1;
        // A positive delta scrolls towards the start: with a visible part of 0.2, a delta of 1
        // lowers the offset by 0.1. setOffset clamps the result at the content's ends.
        if (CErrorChain* error = setOffset(mOffset - 0.5 * delta * page, true, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // The thumb may have moved under a resting pointer, so the wheel event is also handled as a
    // move to find the hover zone again.
    if (CErrorChain* error = onMouseMove(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The delta is added to the ratio as it is, without the wheel's factor of 0.1.
CErrorChain* CScrollerBar::onChangeRatioBy(CAttrMap& parameters)
{
    if (!mIsResizeable)
        return nullptr;
    if (CErrorChain* error = setRatio(mRatio + parameters.valueFor("delta").getDouble(), 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Tests the zones in the same order as startDrag, so the highlighted zone is the one a press would
// take.
void CScrollerBar::updateHover(double x, double y, bool isPanning)
{
    int32_t zone = kNoZone;
    if (!isPanning)
        for (int32_t candidate : {kBody, kEndHandle, kStartHandle})
            if (mZones[candidate].holds(x, y)) {
                zone = candidate;
                break;
            }
    setHoverZone(zone);
}

void CScrollerBar::setHoverZone(int32_t zone)
{
    // Called on each move without a drag, so it repaints only when the zone really changes.
    if (zone == mHoverZone)
        return;
    mHoverZone = zone;
    invalidate();
}

void CScrollerBar::endMoveStartedDrag()
{
    if (!mIsDragStartedByMove)
        return;
    mIsDragStartedByMove = false;
    mActiveZone = kNoZone;
    mDrag.end();
    if (CView* view = mScrolledView.resolve())
        view->invalidate();
}

void CScrollerBar::centerCursorOnZone(int32_t zone)
{
    const SZone& z = mZones[zone];
    mDrag.centerCursor(z.x, z.y, z.width, z.height);
}

// Auto-scroll

CErrorChain* CScrollerBar::startAutoScroll(int direction, bool isFast, double target)
{
    CUpdateTimer* timer = mScrollTimer.resolve();
    // Without a positive step the repeat counts are undefined: no page or arrow scrolling.
    if (!timer || !(mScrollStepSize > 0))
        return nullptr;
    const double s = mScrollStepSize;
    double jump;
    if (isFast) {
        // With a frame size of 0.9, a step size of 0.1 and a ratio of 0.2 this jumps 9 steps: 9 *
        // 0.1 * 0.2 = 0.18 of the content.
        jump = direction * mRatio * roundHalfAwayDouble(mScrollFrameSize / s) * s;
        mRepeatStep = jump;
        mRepeatRate = mScrollFastFps;
    } else {
        const double interval = timer->getInterval() / 1000.0;
        jump = direction * mRatio * s;
        // The distance for one timer interval, in whole steps: 50 ms at 4 screens per second is
        // 0.2 of a screen, or 2 steps of 0.1; a ratio of 0.2 makes that 0.04 of the content.
        mRepeatStep = direction * mRatio * roundHalfAwayDouble(interval * mScrollScreensPerSecond / s) * s;
        // High enough that the next repeat is due at practically any following tick, so the timer
        // interval sets the pace.
        mRepeatRate = 9999;
    }
    if (CErrorChain* error = setOffset(mOffset + jump, true, true))
        return QLX_PASS_OBJ(error, getFullName());
    mIsAutoScrolling = true;
    mTarget = target;
    mNextRepeatTime = secondsNow() + mScrollHoldTime;
    return nullptr;
}

CErrorChain* CScrollerBar::onScrollTimer()
{
    if (!mIsAutoScrolling)
        return nullptr;
    const double now = secondsNow();
    // Covering the target only pauses the repeat; moving the pointer on can resume it. The target
    // -1 of the arrow buttons never lies inside a window whose offset is at least 0, so they
    // scroll until stopped.
    if (now < mNextRepeatTime || (mTarget >= mOffset && mTarget <= mOffset + mRatio))
        return nullptr;
    if (CErrorChain* error = setOffset(mOffset + mRepeatStep, true, true))
        return QLX_PASS_OBJ(error, getFullName());
    // Counted from now and not from the missed due time, so a late tick is not followed by a burst
    // of repeats.
    mNextRepeatTime = now + 1 / mRepeatRate;
    return nullptr;
}

CErrorChain* CScrollerBar::onScrollStart(CAttrMap& parameters)
{
    // Only the sign of the delta matters; 0 scrolls back.
    if (CErrorChain* error = startAutoScroll(parameters.valueFor("delta").getDouble() > 0 ? 1 : -1, false, -1))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CScrollerBar::onScrollStop()
{
    mIsAutoScrolling = false;
    return nullptr;
}

// Snapshots

CErrorChain* CScrollerBar::onSwitchSnapshot()
{
    if (CErrorChain* error = switchSnapshot())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Stores the present window in the current slot, then applies the other one. It checks
// mIsSnapshotsEnabled itself because onSwitchSnapshot calls it unconditionally.
CErrorChain* CScrollerBar::switchSnapshot()
{
    CView* view = mScrolledView.resolve();
    if (!mIsSnapshotsEnabled || !view)
        return nullptr;
    SSnapshot& current = mSnapshots[mSnapshotIndex];
    // A view that cannot be scrolled is remembered as showing its whole content, offset 0 and
    // ratio 1.
    current = SSnapshot{};
    if (view->mArea && view->mArea->isScrollable()) {
        current.offset = view->mArea->getValue(mIsVertical ? varOffsetY : varOffsetX);
        current.ratio = view->mArea->getValue(mIsVertical ? varRatioY : varRatioX);
    }
    // Toggles between slot 0 and slot 1.
    mSnapshotIndex ^= 1;
    const SSnapshot next = mSnapshots[mSnapshotIndex];
    if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "offset-y" : "offset-x", next.offset, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "ratio-y" : "ratio-x", next.ratio, true))
        return QLX_PASS_OBJ(error, getFullName());
    // Called after both attributes are set, so that the view updates from the complete new window
    // and not from a new offset with the old ratio.
    if (CErrorChain* error = view->updateScroller())
        return QLX_PASS_OBJ(error, getFullName());
    writeSlot(mOffsetSlot, next.offset);
    writeSlot(mRatioSlot, next.ratio);
    // The thumb may no longer be under the pointer; the next move finds the zone again.
    mHoverZone = kNoZone;
    invalidate();
    return nullptr;
}

} // namespace qlx
