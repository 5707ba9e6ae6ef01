// The scroller bar's set-up, the arithmetic of its window and thumb, its geometry and drawing. Its
// input (mouse, auto-scroll, snapshots) is in CScrollerBarInput.cpp.
#include "UI/Controls/CScrollerBar.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Platform/SystemClock.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CUpdateTimer.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr double kMinThumbLength = 40; // unscaled pixels
// Images of the range.
constexpr int kImageMiddle = 0, kImageEndCap = 1, kImageStartCap = 2, kImageEndHandle = 3, kImageStartHandle = 4;

// To 1/128 pixel.
double snap128(double x) { return roundHalfAwayDouble(128 * x) / 128; }

// Infinities pass through, as the limits in setOffset and setRatio bring them into range. A NaN
// fails the comparisons there and would come out as the upper limit.
double finiteOrZero(double x) { return std::isnan(x) ? 0 : x; }

} // namespace

void CScrollerBar::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CScrollerBar::attrScrollStepSize>("scroll-step-size");
    table.addEvent<&CScrollerBar::onChangeRatioBy>("change-ratio-by");
    table.addEvent<&CScrollerBar::onScrollStart>("scroll-start");
    table.addEvent<&CScrollerBar::onScrollStop>("scroll-stop");
    table.addEvent<&CScrollerBar::onScrollTimer>("scroll-timer");
    table.addEvent<&CScrollerBar::onScrolledViewChanged>("scrolled-view-changed");
    table.addEvent<&CScrollerBar::onSwitchSnapshot>("switch-snapshot");
    table.addEvent<&CScrollerBar::onUpdateScroller>("update-scroller");
}

CErrorChain* CScrollerBar::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mDisableWhenAbsent = false;
    mOffsetSlot = declareUIParam(".ui-param-offset", true);
    mRatioSlot = declareUIParam(".ui-param-ratio", true);
    mIsResizeable = getAttrBool("is-resizeable");
    mIsShowRealRange = getAttrBool("is-show-real-range");
    mIsSnapshotsEnabled = getAttrBool("is-snapshots-enabled");
    mIsVertical = getAttrBool("is-vertical");
    mScrollFastFps = getAttrDouble("scroll-fast-fps");
    mScrollFrameSize = getAttrDouble("scroll-frame-size");
    mScrollHoldTime = getAttrDouble("scroll-hold-time");
    mScrollScreensPerSecond = getAttrDouble("scroll-screens-per-second");
    mScrollStepSize = getAttrDouble("scroll-step-size");
    mInitTime = getCurrentTime();
    // One draw rectangle for each image, so an image number also picks its rectangle.
    for (int32_t& index : mRectIndices)
        index = addDrawRect();
    if (mIsShowRealRange)
        mRealRangeRectIndex = addDrawRect();
    mColorSlots->setSlotName(0, getEmptyString());
    mColorSlots->setSlotName(1, "Edge");
    if (CErrorChain* error = syncFromScrolledView())
        return QLX_PASS_OBJ(error, getFullName());
    // A resizeable bar is shown once here; updateShownState leaves it alone afterwards, even at a
    // ratio of 1.
    if (mIsResizeable && mParentCView)
        if (CErrorChain* error = mParentCView->setState("shown", true))
            return QLX_PASS_OBJ(error, getFullName());
    if (CObject* parent = getParent()) {
        mScrolledView.init(*parent, getEmptyString(), "scrolled-view-changed", this, "scrolled-view");
        CFlexString viewName;
        parent->resolveFullName(viewName, parent->getAttrString("scrolled-view"));
        // The view's "update-scroller" runs the bar's own event of that name, which reads offset
        // and ratio back from the view.
        if (!viewName.isEmpty())
            listenObject(viewName, "update-scroller", "update-scroller");
    }
    return nullptr;
}

CErrorChain* CScrollerBar::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mScrollTimer.init(*this, getEmptyString(), getEmptyString(), nullptr, "scroll-timer");
    mScrollTimer.setRequired(true);
    mScrollTimer.addEventLink("tick", "scroll-timer");
    return nullptr;
}

CErrorChain* CScrollerBar::attrScrollStepSize(CAttrValue& value)
{
    mScrollStepSize = value.getDouble();
    return nullptr;
}

CErrorChain* CScrollerBar::onUpdateScroller()
{
    if (mActiveZone != kNoZone)
        return nullptr; // the drag's own changes stand
    if (CErrorChain* error = syncFromScrolledView())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CScrollerBar::onScrolledViewChanged()
{
    if (findUIParam(mOffsetSlot) && findUIParam(mRatioSlot))
        if (CErrorChain* error = onUIParamUpdate(CUIParamUpdateInfo{}))
            return QLX_PASS_OBJ(error, getFullName());
    if (mArea) {
        mArea->setForceClipUpdate();
        mArea->getSolver()->queueChangedArea(mArea);
    }
    return nullptr;
}

CErrorChain* CScrollerBar::onUIParamUpdate(const CUIParamUpdateInfo& info)
{
    if (info.elementCount != 0)
        return nullptr;
    CView* view = mScrolledView.resolve();
    CUIParam* offsetParam = findUIParam(mOffsetSlot);
    CUIParam* ratioParam = findUIParam(mRatioSlot);
    if (!view || !offsetParam || !ratioParam)
        return nullptr;
    // Values go from the parameters to the view, and syncFromScrolledView then reads back what the
    // view took. The sync itself writes neither view nor parameters, so it does not feed this
    // method again.
    const double offset = offsetParam->getNormValues(0)[0];
    const double ratio = ratioParam->getNormValues(0)[0];
    if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "ratio-y" : "ratio-x", ratio, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "offset-y" : "offset-x", offset, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = syncFromScrolledView())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The window

CErrorChain* CScrollerBar::syncFromScrolledView()
{
    CView* view = mScrolledView.resolve();
    if (!view)
        return nullptr;
    // A view that cannot scroll counts as wholly visible: offset 0, ratio 1.
    double offset = 0, ratio = 1;
    if (view->mArea && view->mArea->isScrollable()) {
        offset = view->mArea->getValue(mIsVertical ? varOffsetY : varOffsetX);
        ratio = view->mArea->getValue(mIsVertical ? varRatioY : varRatioX);
    }
    // The first offset is clamped with the old ratio; the second one with the new.
    if (CErrorChain* error = setOffset(offset, false, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setRatio(ratio, 0, false))
        return QLX_PASS_OBJ(error, getFullName());
    // Going from ratio 1 and offset 0 to ratio 0.25 and offset 0.5, the first call is held at 0,
    // as 1 - 1 leaves no room; setRatio narrows about the centre and puts the offset at 0.375;
    // this call then reaches 0.5.
    if (CErrorChain* error = setOffset(offset, false, true))
        return QLX_PASS_OBJ(error, getFullName());
    // The setters return early on unchanged values, so the rectangles are placed here in any case.
    updateGeometry();
    return nullptr;
}

// Offset and ratio are fractions of the whole content, and the window runs from mOffset to mOffset
// + mRatio within 0 to 1. isApplied is false when the value came from the view and need not be
// written back. isThumbMoved is false when setRatio places the thumb itself.
CErrorChain* CScrollerBar::setOffset(double offset, bool isApplied, bool isThumbMoved)
{
    CView* view = mScrolledView.resolve();
    if (!view)
        return nullptr;
    offset = finiteOrZero(offset);
    const double c = offset < 0 ? 0 : std::min(1 - mRatio, offset);
    if (isNearlyEqual(c, mOffset))
        return nullptr;
    const double d = c - mOffset;
    mOffset = c;
    if (isThumbMoved) {
        double t = mThumbOffset + d;
        // A thumb held at its minimum length is longer than the window and moves half as far,
        // until an edge of the window would leave it. With ratio 0.1, thumb ratio 0.2, offset 0.5
        // and the thumb at 0.45, a move to 0.7 first gives 0.55; the window's end at 0.8 lies past
        // 0.75, so the thumb goes to 0.6.
        if (mThumbRatio > mRatio) {
            t -= d / 2;
            if (d < 0 && c < t)
                t = c;
            else if (d > 0 && c + mRatio > t + mThumbRatio)
                t = c + mRatio - mThumbRatio;
        }
        mThumbOffset = std::clamp(t, 0.0, std::max(0.0, 1 - mThumbRatio));
    }
    if (isApplied) {
        if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "offset-y" : "offset-x", mOffset, true))
            return QLX_PASS_OBJ(error, getFullName());
        writeSlot(mOffsetSlot, mOffset);
    }
    updateGeometry();
    invalidateWithView(view);
    return nullptr;
}

// mode picks what stays fixed: below 0 the window's start, above 0 its end, and at 0 its centre as
// far as the limits allow. The ratio is held between the view's minimum and 1. A bar without
// length changes nothing, since the minimum thumb ratio depends on the length.
CErrorChain* CScrollerBar::setRatio(double ratio, int mode, bool isApplied)
{
    CView* view = mScrolledView.resolve();
    if (!view || getLength() < 0.1)
        return nullptr;
    ratio = finiteOrZero(ratio);
    const double minimum = view->mArea ? (mIsVertical ? view->mArea->getMinRatioY() : view->mArea->getMinRatioX()) : 0;
    const double f = minimum > ratio ? minimum : std::min(1.0, ratio);
    const double r = mRatio;
    if (isNearlyEqual(f, r))
        return nullptr;
    const double w = mOffset, t = mThumbOffset, v = mThumbRatio, m = getMinThumbRatio();
    if (mode < 0) {
        // The end cannot pass 1: with the start at 0.5, a ratio of 0.7 becomes 0.5.
        mRatio = w > 1 - f ? 1 - w : f;
        if (mRatio > m) {
            mThumbOffset = w;
            mThumbRatio = mRatio;
        } else {
            mThumbRatio = m;
            // A growing window that reaches past the minimum thumb pushes it along. With minimum
            // 0.2, start 0.5, the thumb at 0.4 and a ratio going from 0.05 to 0.15, the thumb
            // moves to 0.45, so that both end at 0.65.
            if (mRatio > r && w + mRatio - m > t)
                mThumbOffset = w + mRatio - m;
        }
    } else if (mode > 0) {
        // The start moves by the change and stops at 0. Offset 0.1 and ratio 0.3 with a new ratio
        // of 0.5 would start at -0.1, so the start becomes 0 and the ratio 0.4; the end is 0.4
        // before and after.
        double d = f - r, start = w - d;
        if (start < 0) {
            d = w;
            start = 0;
        }
        mRatio = r + d;
        if (mRatio > m) {
            mThumbOffset = std::min(1 - mRatio, start);
            mThumbRatio = mRatio;
        } else {
            mThumbRatio = m;
            mThumbOffset = mRatio > r && t > w && t + v > mRatio + w ? w : t + v - m;
        }
        // mRatio is set before this call because setOffset limits by 1 - mRatio; the last argument
        // keeps it from moving the thumb just placed.
        if (CErrorChain* error = setOffset(start, isApplied, false))
            return QLX_PASS_OBJ(error, getFullName());
    } else {
        // Half the change goes to each side: offset 0.4 and ratio 0.2 with a new ratio of 0.4 give
        // offset 0.3, the centre staying at 0.5.
        mRatio = f;
        if (CErrorChain* error = setOffset(w > 1.01 - f ? 1 - f : w - (f - r) / 2, isApplied, false))
            return QLX_PASS_OBJ(error, getFullName());
        if (m > mRatio) {
            mThumbRatio = m;
            // Centres the longer thumb on the window: offset 0.5, ratio 0.1 and minimum 0.2 give
            // 0.45, and both centres lie at 0.55.
            mThumbOffset = std::clamp((mRatio - m) / 2 + mOffset, 0.0, std::max(0.0, 1 - m));
        } else {
            mThumbOffset = mOffset;
            mThumbRatio = mRatio;
        }
    }
    if (isApplied) {
        if (CErrorChain* error = view->setAttrDouble(mIsVertical ? "ratio-y" : "ratio-x", mRatio, true))
            return QLX_PASS_OBJ(error, getFullName());
        writeSlot(mRatioSlot, mRatio);
    }
    if (CErrorChain* error = updateShownState())
        return QLX_PASS_OBJ(error, getFullName());
    updateGeometry();
    invalidateWithView(view);
    return nullptr;
}

CErrorChain* CScrollerBar::updateShownState()
{
    if (mIsResizeable || !mParentCView)
        return nullptr;
    // Rows appear and vanish without animation while the window opens.
    const bool isImmediate = getCurrentTime() - mInitTime < 1;
    // At a ratio of 1 there is nothing to scroll, so the bar's parent is hidden.
    CErrorChain* error = mRatio == 1 ? mParentCView->unsetState("shown", isImmediate)
                                     : mParentCView->setState("shown", isImmediate);
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CScrollerBar::writeSlot(int32_t slotId, double value)
{
    if (CUIParam* param = findUIParam(slotId)) {
        CUIParamValues values;
        values[0] = value;
        param->setNormValues(0, values);
    }
}

void CScrollerBar::invalidateWithView(CView* view)
{
    invalidate();
    if (view)
        view->invalidate();
}

// Geometry and drawing

double CScrollerBar::getLength() const
{
    if (!mArea)
        return 0;
    const CAreaRect& total = mArea->getTotalRect();
    return mIsVertical ? total.height : total.width;
}

// A length of 400 at scale 1 gives 40 / 400 = 0.1. A bar shorter than the minimum gets 1, so the
// thumb fills it; so does one without length, which avoids dividing by 0.
double CScrollerBar::getMinThumbRatio() const
{
    const double length = getLength();
    return length > 0 ? std::min(length, kMinThumbLength * getVisualScale()) / length : 1;
}

double CScrollerBar::imageLength(int32_t index) const
{
    double width = 0, height = 0;
    getImageSize(index, true, width, height, true);
    return mIsVertical ? height : width;
}

double CScrollerBar::secondsNow() { return double(readPerformanceCounter()) / performanceCounterFrequency(); }

CErrorChain* CScrollerBar::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    updateGeometry();
    return nullptr;
}

// Turns the fractions into pixels along the bar's axis and stores the rectangles that draw uses,
// so it has to run after a change of offset, ratio or size. With length 400, thumb offset 0.25 and
// thumb ratio 0.5 the thumb runs from 100 to 300; caps of 10 leave 110 to 290 to the middle.
void CScrollerBar::updateGeometry()
{
    const double length = getLength();
    // A missing mArea also ends here, as getLength gives 0 for it.
    if (length < 0.1)
        return;
    const CAreaRect& total = mArea->getTotalRect();
    const double cross = mIsVertical ? total.width : total.height;
    const double s2 = imageLength(kImageStartCap), s1 = imageLength(kImageEndCap);
    const double s3 = imageLength(kImageEndHandle), s4 = imageLength(kImageStartHandle);
    const double start = mThumbOffset * length, end = start + mThumbRatio * length;
    // A handle's zone is 0.6 of its image's length: 20 pixels give 12, which leaves 112 to 288 to
    // the body of a thumb from 100 to 300. Without resizing both zones are 0 and the body covers
    // the whole thumb.
    const double startZone = mIsResizeable ? roundHalfAwayDouble(0.6 * s4) : 0;
    const double endZone = mIsResizeable ? roundHalfAwayDouble(0.6 * s3) : 0;
    // Spans along the axis, each over the full cross size.
    auto place = [&](int32_t rectIndex, double from, double along) {
        if (mIsVertical)
            setDrawRect(rectIndex, 0, from, cross, along);
        else
            setDrawRect(rectIndex, from, 0, along, cross);
    };
    auto zone = [&](SZone& z, double from, double along) {
        z = mIsVertical ? SZone{0, from, cross, along} : SZone{from, 0, along, cross};
    };
    if (mIsShowRealRange) {
        const double from = mOffset * length, along = mRatio * length;
        if (mIsVertical)
            setDrawRect(mRealRangeRectIndex, 0.4 * cross, from, 0.2 * cross, along);
        else
            setDrawRect(mRealRangeRectIndex, from, 0.4 * cross, along, 0.2 * cross);
    }
    const double capStart = snap128(start), capEnd = snap128(end - s1);
    place(mRectIndices[kImageStartCap], capStart, s2);
    place(mRectIndices[kImageEndCap], capEnd, s1);
    // Measured from the snapped cap positions rather than from start and end, so that the middle
    // joins the start cap.
    place(mRectIndices[kImageMiddle], snap128(capStart + s2), roundHalfAwayDouble(capEnd - (capStart + s2)));
    place(mRectIndices[kImageStartHandle], start, s4);
    place(mRectIndices[kImageEndHandle], end - s3, s3);
    zone(mZones[kStartHandle], start, startZone);
    zone(mZones[kBody], start + startZone, end - endZone - (start + startZone));
    zone(mZones[kEndHandle], end - endZone, endZone);
    for (int image = 0; image < kImageCount; ++image) {
        const int32_t along = image == kImageEndHandle ? 1 : -1;
        getAlignedImageCoords(image, true, mIsVertical ? 0 : along, mIsVertical ? along : 0, mRectIndices[image],
                              mImageX[image], mImageY[image]);
    }
}

bool CScrollerBar::prepareDraw()
{
    // The slot state has to be set before the images it is meant for are prepared; in another
    // order one part would get the hover look of another.
    mColorSlots->setState(mHoverZone == kBody ? "Hilite" : "");
    for (int image : {kImageMiddle, kImageEndCap, kImageStartCap})
        prepareImageSetImage(mImages[image], image, true, 1.0, false, nullptr);
    if (mIsResizeable) {
        mColorSlots->setState(mHoverZone == kEndHandle ? "Hover" : "");
        prepareImageSetImage(mImages[kImageEndHandle], kImageEndHandle, true, 1.0, false, nullptr);
        mColorSlots->setState(mHoverZone == kStartHandle ? "Hover" : "");
        prepareImageSetImage(mImages[kImageStartHandle], kImageStartHandle, true, 1.0, false, nullptr);
    }
    return true;
}

void CScrollerBar::draw(CSector& sector)
{
    // The middle goes first, so that the caps and then the handles lie over it.
    drawPreparedImage(sector, mImages[kImageMiddle], mImageX[kImageMiddle], mImageY[kImageMiddle], mRectIndices[kImageMiddle], !mIsVertical,
                      mIsVertical);
    for (int image : {kImageEndCap, kImageStartCap})
        drawPreparedImage(sector, mImages[image], mImageX[image], mImageY[image], mRectIndices[image], false, false);
    if (mIsResizeable)
        for (int image : {kImageEndHandle, kImageStartHandle})
            drawPreparedImage(sector, mImages[image], mImageX[image], mImageY[image], mRectIndices[image], false, false);
    // Inverts what is already drawn, so it has to come last.
    if (mIsShowRealRange)
        invertDrawRect(sector, mRealRangeRectIndex);
}

} // namespace qlx
