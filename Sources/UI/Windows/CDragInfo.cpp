/*
 * Turns pointer positions into limited per-item movement for a drag that runs from begin through
 * repeated update calls to end. Each update measures the distance from mLastX and mLastY, scales
 * it into steps and passes every item through applyMove; a follower takes its source's step
 * instead. Limits are set after begin, which clears them. Code that moves the pointer has to renew
 * the last position too, or the jump would count as dragging. The hide flag pairs each hide
 * request with one show, across restarts as well.
 */
#include "UI/Windows/CDragInfo.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CHIDInfo.h"

#include <algorithm>
#include <cmath>

namespace qlx {

// getFirstItem reads index 0 unchecked, so the array must hold at least one item from construction
// on.
CDragInfo::CDragInfo() { mItems.addNew(); }

// An active drag still uses its view and pointer state here, so both must outlive it.
CDragInfo::~CDragInfo() { end(); }

double CDragInfo::getFineFactor(double shiftKeyPrecision)
{
    // For 0.5 the power is about 2.58, the divisor 3.87 and the factor 0.258.
    return 1.0 / (1.5 * std::pow(20.0 / 3.0, shiftKeyPrecision));
}

CErrorChain* CDragInfo::begin(CView* view, CDragInfo* source, bool isVertical, bool isHideCursor, bool isRestorePosition)
{
    // A drag whose release never arrived still holds its hide request: dropping it would leave the
    // cursor hidden for good.
    if (mIsActive)
        showCursorHiddenByDrag();
    mIsHideCursor = isHideCursor;
    // Replaced only after the old cursor request is given back, since that goes through the
    // previous view. getCursorPos below already needs the new one.
    mView = view;
    mIsRestorePosition = isRestorePosition;
    mIsVertical = isVertical;
    mSourceDrag = source;
    mSpeedFactor = 1;
    clearLimits();
    mIsRangeMode = false;
    resetItems();
    if (source) {
        mAnchorX = source->mAnchorX;
        mAnchorY = source->mAnchorY;
    } else {
        getCursorPos(mAnchorX, mAnchorY);
    }
    // The old registration is removed through the stored pointer, because the new view may lead to
    // a different CHIDInfo.
    if (mHIDInfo)
        mHIDInfo->removeUpdateHandler(this);
    mHIDInfo = view ? &view->getHIDInfo() : nullptr;
    if (mHIDInfo)
        mHIDInfo->addUpdateHandler(this);
    // Starting from the anchor makes the first update count everything since the press, or since
    // the source's anchor for a follower.
    mLastX = mAnchorX;
    mLastY = mAnchorY;
    if (view)
        mGlobalSettings.init(*view, "ui.global-settings", CFlexString(), nullptr, CFlexString());
    mIsActive = true;
    return nullptr;
}

void CDragInfo::update(bool isFine, bool isMonitorScaled)
{
    if (!mIsActive)
        return;
    if (mSourceDrag) {
        CDragItem& item = getFirstItem();
        // The source must be updated first in the same mouse move, or its previous step is copied.
        // The step arrives already scaled, and shortened if the source is in range mode, so no
        // factor is applied here.
        item.mStepX = mSourceDrag->getFirstItem().mStepX;
        item.mStepY = mSourceDrag->getFirstItem().mStepY;
        mLastX = mSourceDrag->mLastX;
        mLastY = mSourceDrag->mLastY;
    } else {
        double factor = isFine ? getFineFactor() : 1.0;
        if (isMonitorScaled && mView)
            factor *= mView->getMonitorScale();
        double x, y;
        getCursorPos(x, y);
        for (CDragItem* item : mItems) {
            // From 100 to 130 with a fine factor of 0.1 and an item factor of 2, the step is 30 *
            // 0.1 * 2 = 6.
            item->mStepX = item->mFactorX * ((x - mLastX) * factor);
            item->mStepY = item->mFactorY * (factor * (y - mLastY));
        }
        getCursorPos(mLastX, mLastY);
    }
    for (CDragItem* item : mItems)
        applyMove(*item);
    if (mIsHideCursor && !mIsCursorHiddenByDrag && !isTabletMode())
        hideCursorForDrag();
}

void CDragInfo::applyMove(CDragItem& item)
{
    item.mTotalX += item.mStepX;
    item.mTotalY += item.mStepY;
    // Here only the value is clamped, while step and total keep the raw movement. With a maximum
    // of 10, steps of 8, 5 and -3 give values 8, 10 and 7: turning back takes effect at once.
    if (!mIsRangeMode) {
        item.mValueX += item.mStepX;
        item.mValueY += item.mStepY;
        if (mHasMinX)
            item.mValueX = std::max(mMinX, item.mValueX);
        if (mHasMinY)
            item.mValueY = std::max(mMinY, item.mValueY);
        if (mHasMaxX)
            item.mValueX = std::min(mMaxX, item.mValueX);
        if (mHasMaxY)
            item.mValueY = std::min(mMaxY, item.mValueY);
        return;
    }
    // While the total lies beyond a limit the value waits there with a step of 0; the step that
    // brings the total back is the whole raw step.
    bool isLimitedX = false, isLimitedY = false;
    // With a maximum of 10 and value and total at 8, a step of 5 makes the total 13, cuts the step
    // to 2 and sets the value to 10. A following -1 leaves the total at 12, so the step is 0 and
    // the value stays.
    if (mHasMaxX && item.mTotalX > mMaxX) {
        item.mStepX = std::max(0.0, mMaxX - item.mValueX);
        item.mValueX = mMaxX;
        isLimitedX = true;
    }
    if (mHasMaxY && item.mTotalY > mMaxY) {
        item.mStepY = std::max(0.0, mMaxY - item.mValueY);
        item.mValueY = mMaxY;
        isLimitedY = true;
    }
    if (mHasMinX && item.mTotalX < mMinX) {
        item.mStepX = std::min(0.0, mMinX - item.mValueX);
        item.mValueX = mMinX;
        isLimitedX = true;
    }
    if (mHasMinY && item.mTotalY < mMinY) {
        item.mStepY = std::min(0.0, mMinY - item.mValueY);
        item.mValueY = mMinY;
        isLimitedY = true;
    }
    if (!isLimitedX)
        item.mValueX += item.mStepX;
    if (!isLimitedY)
        item.mValueY += item.mStepY;
}

void CDragInfo::setRange(double min, double max)
{
    mIsRangeMode = true;
    clearLimits();
    // Only the drag axis is limited; the other one stays free after clearLimits.
    if (mIsVertical) {
        mHasMinY = mHasMaxY = true;
        mMinY = min;
        mMaxY = max;
    } else {
        mHasMinX = mHasMaxX = true;
        mMinX = min;
        mMaxX = max;
    }
}

void CDragInfo::limitToCurrent()
{
    const double value = mIsVertical ? getFirstItem().mValueY : getFirstItem().mValueX;
    mIsRangeMode = false;
    clearLimits();
    // A value of 12 becomes the maximum and one of -4 the minimum; 0 counts as a minimum. The
    // opposite side stays open.
    const bool isUpper = value > 0;
    bool& hasLimit = mIsVertical ? (isUpper ? mHasMaxY : mHasMinY) : (isUpper ? mHasMaxX : mHasMinX);
    double& limit = mIsVertical ? (isUpper ? mMaxY : mMinY) : (isUpper ? mMaxX : mMinX);
    hasLimit = true;
    limit = value;
}

void CDragInfo::getCursorPos(double& x, double& y) const
{
    x = y = 0;
    if (!mView)
        return;
    double originX, originY;
    mView->getWindowOrigin(originX, originY);
    const double pixelFactor = mView->mArea ? mView->mArea->getScaleRecord()[0] : 1.0;
    const CHIDInfo& pointer = mView->getHIDInfo();
    // Reads the frame copy of the position, whereas CView::getMousePosition reads mCursorX and
    // mCursorY.
    x = (pointer.mFrameX - originX) * pixelFactor;
    y = (pointer.mFrameY - originY) * pixelFactor;
}

void CDragInfo::centerCursor(double x, double y, double width, double height)
{
    if (!mView || isTabletMode())
        return;
    mView->moveMouseCursorInView(x + width * 0.5, y + height * 0.5);
    // Read after the move, so that a later restore returns to the centre and not to the press
    // position.
    getCursorPos(mAnchorX, mAnchorY);
}

void CDragInfo::restoreCursor()
{
    if (!mIsActive || isTabletMode())
        return;
    // Hidden before the jump, so that the jump is not seen. The drag stays active and keeps its
    // request until end or a restart.
    if (mIsHideCursor && !mIsCursorHiddenByDrag)
        hideCursorForDrag();
    if (mView)
        mView->moveMouseCursor(mAnchorX, mAnchorY);
}

void CDragInfo::wrapCursor()
{
    if (!mIsActive || !mView || isTabletMode())
        return;
    CObject* window = mView->findObject(mView->getWindowPath());
    if (!window)
        return;
    if (CErrorChain* error = window->runEvent("wrap-around-mouse-cursor")) {
        logError(error);
        discardError(error);
    }
    // Any movement not yet measured is dropped here, so update has to come before this call.
    getCursorPos(mLastX, mLastY);
}

void CDragInfo::end()
{
    if (!mIsActive)
        return;
    // Unregistered before the jump below, which therefore no longer calls back into this drag.
    if (mHIDInfo)
        mHIDInfo->removeUpdateHandler(this);
    mHIDInfo = nullptr;
    mSourceDrag = nullptr;
    // Clears values and totals too, so the owner must read its result before calling end.
    resetItems();
    // The pointer jumps back while hidden, also after a click that never moved.
    if (mIsRestorePosition && !isTabletMode()) {
        if (mIsHideCursor && !mIsCursorHiddenByDrag)
            hideCursorForDrag();
        if (mView)
            mView->moveMouseCursor(mAnchorX, mAnchorY);
    }
    showCursorHiddenByDrag();
    mIsActive = false;
}

// The item takes part from the next update on; begin and end cut the array back to the first item.
CDragItem& CDragInfo::addItem() { return *mItems.addNew(); }

void CDragInfo::handleHIDInfoUpdate() { getCursorPos(mLastX, mLastY); }

void CDragInfo::clearLimits()
{
    mHasMinX = mHasMinY = mHasMaxX = mHasMaxY = false;
    mMinX = mMinY = mMaxX = mMaxY = 0;
}

void CDragInfo::resetItems()
{
    mItems.setCount(1);
    // The first item survives setCount and is reused, so each of its fields is reset by hand.
    CDragItem& item = *mItems[0];
    item.mStepX = item.mStepY = item.mValueX = item.mValueY = item.mTotalX = item.mTotalY = 0;
    item.mFactorX = item.mFactorY = 1;
}

double CDragInfo::getFineFactor()
{
    // The target is bound in begin only when there is a view, hence the test before it is read.
    const CGlobalSettings* settings = mView ? mGlobalSettings.getChecked() : nullptr;
    return settings ? settings->mShiftFactor : getFineFactor(kShiftKeyPrecision);
}

bool CDragInfo::isTabletMode()
{
    const CGlobalSettings* settings = mView ? mGlobalSettings.getChecked() : nullptr;
    return settings && settings->mTabletMode;
}

void CDragInfo::showCursorHiddenByDrag()
{
    if (mIsCursorHiddenByDrag && mView)
        mView->setCursorVisible(true);
    mIsCursorHiddenByDrag = false;
}

void CDragInfo::hideCursorForDrag()
{
    // Callers test mIsCursorHiddenByDrag first; a second request would not be matched by the
    // single show.
    if (mView)
        mView->setCursorVisible(false);
    mIsCursorHiddenByDrag = true;
}

} // namespace qlx
