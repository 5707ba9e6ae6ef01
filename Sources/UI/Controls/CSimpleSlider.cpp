/*
 * Shows one normalised value as a thumb on a track and turns mouse input into calls on the
 * parameter controller. The mouse handlers do not set the value themselves: it comes back through
 * onUIParamChange, which stores it and asks for a redraw. Layout fixes the track, the thumb's
 * place across the axis and its travel; placeThumb then derives the place along the axis from the
 * value. prepareDraw does this before each drawing and leaves images, positions and the drag flag
 * for draw, which only reads them.
 */
#include "UI/Controls/CSimpleSlider.h"

#include "Audio/CAudioParamInfo.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CMultiChangeDisplay.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CColorSlotSet.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

// Images of the range.
constexpr int kThumb = 0, kThumbPressed = 1, kTrackStart = 2, kTrackMiddle = 3, kTrackEnd = 4, kShadow = 5;
constexpr int kShiftMode = 1;
constexpr double kHitFraction = 0.4; // of the thumb's size, from its centre

// To the nearest whole pixel, halves away from zero; clamped first so that no position overflows.
int32_t nearestPixel(double x)
{
    constexpr double kLimit = 1 << 30;
    // NaN is tested apart because clamp would let it through, and converting it to an integer is
    // undefined.
    return std::isnan(x) ? 0 : int32_t(roundHalfAwayDouble(std::clamp(x, -kLimit, kLimit)));
}

// For callbacks that return nothing and so cannot pass an error on: it is logged, then discarded
// here. Null means success and does nothing.
void logAndDrop(CErrorChain* error)
{
    if (error) {
        logError(error);
        discardError(error);
    }
}

} // namespace

void CSimpleSlider::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CSimpleSlider::attrUiStyleShadowHidden>("ui-style-shadow-hidden");
}

CErrorChain* CSimpleSlider::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mGlobalSettings.init(*this, "ui.global-settings", getEmptyString(), nullptr, getEmptyString());
    mGlobalSettings.setRequired(true);
    mIsHovered = mIsShadowHidden = false;
    // Read once here; layout, thumb placement and drawing all use this copy, so they agree on the
    // axis.
    mIsVertical = getAttrBool("is-vertical");
    mValue = 0;
    // One drawing rectangle per track piece. Only the indices are kept; layout fills in the
    // extents through them.
    for (int32_t& index : mTrackRects)
        index = addDrawRect();
    return nullptr;
}

CErrorChain* CSimpleSlider::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // The controller is required: the mouse handlers use the pointer without a test, so a failed
    // lookup has to fail the initialisation.
    if (CErrorChain* error = findObjectChecked(mController, ".ui-param-controller"))
        return QLX_PASS_OBJ(error, getFullName());
    mMultiChange.init(*this, getEmptyString(), getEmptyString(), nullptr, "multichange-display");
    return nullptr;
}

CErrorChain* CSimpleSlider::attrUiStyleShadowHidden(CAttrValue& value)
{
    mIsShadowHidden = value.getBool();
    invalidate();
    return nullptr;
}

// The value

void CSimpleSlider::onUIParamActivated(CUIParam&) { logAndDrop(setDisabled(getAttrBool("is-disabled"))); }

void CSimpleSlider::onUIParamDeactivated(CUIParam&) { logAndDrop(setDisabled(true)); }

CErrorChain* CSimpleSlider::onUIParamChange(CUIParam& param, int32_t, int32_t)
{
    // Element 0 is read again whichever elements the call reports as changed. The comparison is
    // with the last value taken over, so tiny steps are not lost: they add up until the difference
    // counts, and then the slider redraws.
    const double value = param.getNormValues(0, -1)[0];
    if (!isNearlyEqual(value, mValue)) {
        mValue = value;
        invalidate();
    }
    return nullptr;
}

// Input

bool CSimpleSlider::isDragRunning() const { return mController && mController->mDrag.mIsActive; }

// The thumb centre is in window pixels and the point in view coordinates, hence the subtraction of
// the view's corner. The zone is a rectangle: a thumb 20 pixels wide is hit up to 8 pixels to
// either side of its centre.
bool CSimpleSlider::hitThumb(double x, double y) const
{
    const CAreaRect& area = mArea->getTotalRect();
    return std::fabs(x - (mThumbX - area.x)) <= kHitFraction * mThumbWidth
        && std::fabs(y - (mThumbY - area.y)) <= kHitFraction * mThumbHeight;
}

CErrorChain* CSimpleSlider::onMouseMove(CAttrMap& parameters)
{
    // Compared with the old state so that only entering or leaving the thumb causes a redraw, not
    // every move.
    const bool isHovered = hitThumb(parameters.valueFor("x").getDouble(), parameters.valueFor("y").getDouble());
    if (isHovered != mIsHovered) {
        mIsHovered = isHovered;
        invalidate();
    }
    mController->advanceChange(parameters.valueFor("is-shift").getBool(), false, true);
    if (CMultiChangeDisplay* display = mMultiChange.resolve())
        if (CErrorChain* error = display->updateItems())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSimpleSlider::onMousePress(CAttrMap& parameters)
{
    // A parameter with one set of values for all groups has nothing to change together.
    bool isAlt = parameters.valueFor("is-alt").getBool();
    const CUIParam* param = mController->getUIParam();
    const CParamBridge* bridge = param && param->isActive() ? param->getBridge() : nullptr;
    if (bridge && bridge->getDescription() && bridge->getDescription()->isSingleGroup)
        isAlt = false;
    const double x = parameters.valueFor("x").getDouble(), y = parameters.valueFor("y").getDouble();
    // A press on the bare track does nothing: the thumb does not jump to it.
    if (!hitThumb(x, y))
        return nullptr;
    // Handled before any drag is set up, so a double-click resets element 0 and leaves no drag
    // running from this press.
    if (parameters.valueFor("is-double-click").getBool()) {
        mController->resetValues(0, 1);
        return nullptr;
    }
    const CAreaRect& area = mArea->getTotalRect();
    // Remembers where on the thumb it was held, such as 3 pixels right of its centre; the release
    // puts the cursor back at the same offset from the new centre.
    mGrabX = x - (mThumbX - area.x);
    mGrabY = y - (mThumbY - area.y);
    mController->startChange(kShiftMode, 0, 1, nullptr);
    // The slider's own speed: twice the drag precision per window pixel, without the controller's
    // sensitivity. Without the settings (reported by the lookup) the controller's factor stays.
    if (const CGlobalSettings* settings = mGlobalSettings.getChecked())
        mController->mDragFactor = 2 * settings->mDragFactor * (1 / mArea->getScaleRecord()[0]);
    if (CMultiChangeDisplay* display = mMultiChange.resolve()) {
        if (CErrorChain* error = display->show(isAlt))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = display->updateItems())
            return QLX_PASS_OBJ(error, getFullName());
    }
    invalidate();
    return nullptr;
}

CErrorChain* CSimpleSlider::onMouseRelease(CAttrMap&)
{
    // A release without a drag, as after a press beside the thumb, must not finish a change or
    // move the cursor.
    if (!isDragRunning())
        return nullptr;
    mController->finishChange();
    if (CMultiChangeDisplay* display = mMultiChange.resolve())
        if (CErrorChain* error = display->show(false))
            return QLX_PASS_OBJ(error, getFullName());
    // The cursor comes back on the thumb where it was held.
    placeThumb();
    const CAreaRect& area = mArea->getTotalRect();
    const double x = mGrabX + mThumbX - area.x, y = mGrabY + mThumbY - area.y;
    moveMouseCursorInView(x, y);
    // Hover is worked out from the cursor's new place, since the last mouse move reported the old
    // one.
    mIsHovered = hitThumb(x, y);
    invalidate();
    return nullptr;
}

CErrorChain* CSimpleSlider::onMouseExit()
{
    if (mIsHovered) {
        mIsHovered = false;
        invalidate();
    }
    return nullptr;
}

// The wheel changes element 0 wherever the pointer is in the view; unlike a press it needs no hit
// on the thumb.
CErrorChain* CSimpleSlider::onMouseWheel(CAttrMap& parameters)
{
    mController->changeValuesBy(parameters.valueFor("delta").getDouble(), 0, 1,
                                parameters.valueFor("is-shift").getBool());
    return nullptr;
}

// Layout and drawing

CErrorChain* CSimpleSlider::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    getImageSize(kThumb, true, mThumbWidth, mThumbHeight, true);
    // The travel is the track length less one thumb, so the thumb stays whole at both ends: 200
    // pixels with a thumb of 20 leave 180.
    mTravel = mIsVertical ? total.height - mThumbHeight : total.width - mThumbWidth;
    getAlignedImageCoords(kThumb, true, -1, -1, 1, mBaseX, mBaseY);
    // Only the coordinate across the axis is final here, at the middle of the view. The one along
    // the axis stays at the leading edge until placeThumb sets it.
    mThumbX = mBaseX;
    mThumbY = mBaseY;
    if (mIsVertical)
        mThumbX += nearestPixel(total.width / 2);
    else
        mThumbY += nearestPixel(total.height / 2);
    double startWidth = 0, startHeight = 0, endWidth = 0, endHeight = 0;
    getImageSize(kTrackStart, true, startWidth, startHeight, true);
    getImageSize(kTrackEnd, true, endWidth, endHeight, true);
    const double s2 = mIsVertical ? startHeight : startWidth, s4 = mIsVertical ? endHeight : endWidth;
    const double length = mIsVertical ? total.height : total.width;
    // Start and length of each piece along the axis: with a length of 200 and caps of 10 these are
    // 0 and 10, 10 and 180, 190 and 10.
    const double spans[3][2] = {{0, s2}, {s2, length - s4 - s2}, {length - s4, s4}};
    for (int part = 0; part < 3; ++part) {
        // Copies the thumb's place while its coordinate along the axis is still the leading edge;
        // the caps are then moved to their own centres, 5 and 195 in the same example.
        mTrackX[part] = mThumbX;
        mTrackY[part] = mThumbY;
        if (mIsVertical)
            setDrawRect(mTrackRects[part], 0, spans[part][0], total.width, spans[part][1]);
        else
            setDrawRect(mTrackRects[part], spans[part][0], 0, spans[part][1], total.height);
    }
    (mIsVertical ? mTrackY[0] : mTrackX[0]) += nearestPixel(s2 / 2);
    (mIsVertical ? mTrackY[2] : mTrackX[2]) += nearestPixel(length - s4 / 2);
    return nullptr;
}

CErrorChain* CSimpleSlider::updateCompactSize()
{
    double width = 0, height = 0;
    getImageSize(kThumb, true, width, height, true);
    // The images are measured at the current visual scale, and dividing by it gives sizes free of
    // it: 30 pixels at scale 1.5 become 20.
    const double scale = getVisualScale();
    if (CErrorChain* error = setAttrDouble("compact-width", width / scale, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("compact-height", height / scale, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CSimpleSlider::placeThumb()
{
    // Value 0 puts the thumb against the leading edge, 1 against the trailing one. A drag limited
    // at an end can leave the value a little past it (and a setting stored so): the thumb stays
    // whole at the end.
    const double shown = std::clamp(mValue, 0.0, 1.0);
    // Half the thumb is added because the position is its centre: with a travel of 180 and a thumb
    // of 20, value 0 gives 10, 0.5 gives 100 and 1 gives 190.
    const int32_t offset = nearestPixel(shown * mTravel + (mIsVertical ? mThumbHeight : mThumbWidth) / 2);
    if (mIsVertical)
        mThumbY = mBaseY + offset;
    else
        mThumbX = mBaseX + offset;
}

bool CSimpleSlider::prepareDraw()
{
    placeThumb();
    mColorSlots->setNamePrefix("CSSliderBarPit");
    // Clears the state that the thumb sets further down, which would otherwise carry over from the
    // previous pass and colour the track as hovered. The shadow is prepared under the empty state
    // too.
    mColorSlots->setState(getEmptyString());
    for (int image : {kTrackStart, kTrackMiddle, kTrackEnd})
        prepareImageSetImage(mImages[image - kTrackStart], image, true, 1.0, false, nullptr);
    if (!mIsShadowHidden) {
        mColorSlots->setNamePrefix("Shadow");
        prepareImageSetImage(mImages[3], kShadow, true, 1.0, false, nullptr);
    }
    mColorSlots->setNamePrefix("CSSliderBar");
    mColorSlots->setState(mIsHovered ? "Hover" : "");
    prepareImageSetImage(mImages[4], kThumb, true, 1.0, false, nullptr);
    prepareImageSetImage(mImages[5], kThumbPressed, true, 1.0, false, nullptr);
    // Copied so that draw chooses the thumb image from this flag without asking the controller,
    // and all sectors of one drawing agree.
    mIsDragDrawn = isDragRunning();
    return true;
}

void CSimpleSlider::draw(CSector& sector)
{
    // The middle piece is shorter than any track: it repeats along the axis within its span.
    for (int part = 0; part < 3; ++part) {
        const bool isTiled = part == kTrackMiddle - kTrackStart;
        drawPreparedImage(sector, mImages[part], mTrackX[part], mTrackY[part], mTrackRects[part],
                          isTiled && !mIsVertical, isTiled && mIsVertical);
    }
    // The pressed image replaces both the normal thumb and its shadow, so nothing more is drawn.
    if (mIsDragDrawn) {
        drawPreparedImage(sector, mImages[5], mThumbX, mThumbY, 1, false, false);
        return;
    }
    if (!mIsShadowHidden)
        drawPreparedImage(sector, mImages[3], mThumbX, mThumbY, 1, false, false);
    drawPreparedImage(sector, mImages[4], mThumbX, mThumbY, 1, false, false);
}

} // namespace qlx
