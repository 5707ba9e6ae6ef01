// Placement, alignment, inline flow, borders, spreads, scrolling, visibility and scale of an area.
#include "UI/Layout/CViewArea.h"

#include "Core/DebugLog.h"
#include "UI/Layout/CViewAreaAxis.h"

#include <algorithm>
#include <cstdio>

namespace qlx {

void CViewArea::setPlacement(int32_t kind)
{
    if (!mParent)
        return; // the root stays full
    // Placement 11 under a parent that does not scroll, for example, is logged as invalid and
    // stored as placementInline, so the area still gets a place among its siblings.
    mPlacementKind = EPlacementKind(kind);
    if (kind >= placementScrollerH && kind <= placementScrollerP) {
        mIsScrollerChild = true;
        if (!mParent->mIsScrollable) {
            char line[96];
            std::snprintf(line, sizeof line, "Invalid placement %i, parent view does not support scrolling", int(kind));
            writeDebugLog(line, true);
            mPlacementKind = placementInline;
        }
    }
    // Only the width (axis 0) leaves automatic compact sizing here; the height keeps whatever mode
    // it had.
    if (kind == placementFull)
        mAutoCompact[0] = false;
    // The parent is queued rather than this area, because the slots of the siblings depend on this
    // placement as well.
    queueRelayoutOf(mParent);
}

// Aligns this area inside its parent, so the parent has to run its layout again. Setting the
// current value again queues nothing.
void CViewArea::setAlignment(int axis, int32_t alignment)
{
    if (mAlignment[axis] == alignment)
        return;
    mAlignment[axis] = alignment;
    queueRelayoutOf(mParent);
}

void CViewArea::setAlignmentH(int32_t alignment) { setAlignment(0, alignment); }
void CViewArea::setAlignmentV(int32_t alignment) { setAlignment(1, alignment); }

// Unlike setAlignment, this arranges the area's own inline children, so the area itself is queued,
// even when the value is unchanged.
void CViewArea::setInlineAlignmentH(int32_t alignment)
{
    mInlineAlignment[0] = alignment;
    queueRelayoutOf(this);
}

void CViewArea::setInlineAlignmentV(int32_t alignment)
{
    mInlineAlignment[1] = alignment;
    queueRelayoutOf(this);
}

void CViewArea::setInlineVertical(bool isVertical)
{
    mIsInlineVertical = isVertical;
    queueRelayoutOf(this);
}

void CViewArea::setNewInlineRow(bool isNewRow)
{
    mIsNewInlineRow = isNewRow;
    queueRelayoutOf(mParent);
}

// Inner borders arrive in logical pixels, outer ones in window pixels.
void CViewArea::setInnerBorderBottom(double length) { setVariableScaled(varInnerBottom, length, true, false); }
void CViewArea::setInnerBorderLeft(double length) { setVariableScaled(varInnerLeft, length, true, false); }
void CViewArea::setInnerBorderRight(double length) { setVariableScaled(varInnerRight, length, true, false); }
void CViewArea::setInnerBorderTop(double length) { setVariableScaled(varInnerTop, length, true, false); }
void CViewArea::setOuterBorderBottom(double length) { setVariableScaled(varOuterBottom, length, true, true); }
void CViewArea::setOuterBorderLeft(double length) { setVariableScaled(varOuterLeft, length, true, true); }
void CViewArea::setOuterBorderRight(double length) { setVariableScaled(varOuterRight, length, true, true); }
void CViewArea::setOuterBorderTop(double length) { setVariableScaled(varOuterTop, length, true, true); }

// An explicit compact size ends the automatic one on that axis, and a negative length counts as 0.
void CViewArea::setCompactSize(int axis, double length)
{
    mAutoCompact[axis] = false;
    setVariableScaled(kAxes[axis].compact, std::max(0.0, length), true, true);
}

void CViewArea::setCompactWidth(double length) { setCompactSize(0, length); }
void CViewArea::setCompactHeight(double length) { setCompactSize(1, length); }

void CViewArea::setScrollerWidth(double length)
{
    // The scroller, offset and ratio variables start after the 25 that a plain area owns, so the
    // setters for them must ignore a plain area.
    if (mIsScrollable)
        setVariableScaled(varScrollerWidth, length, true, true);
}

void CViewArea::setScrollerHeight(double length)
{
    if (mIsScrollable)
        setVariableScaled(varScrollerHeight, length, true, true);
}

// The offset is a fraction of the content, not a length, so it goes to the solver without scaling.
// No range is enforced here.
void CViewArea::setOffsetX(double fraction)
{
    if (mIsScrollable)
        mSolver->setValue(id(varOffsetX), fraction);
}

void CViewArea::setOffsetY(double fraction)
{
    if (mIsScrollable)
        mSolver->setValue(id(varOffsetY), fraction);
}

// The ratio is raised to the axis minimum but has no upper bound: with a minimum of 0.1, a ratio
// of 0.05 is stored as 0.1 and 1.5 stays 1.5.
void CViewArea::setRatio(int axis, double ratio)
{
    if (mIsScrollable)
        mSolver->setValue(id(kAxes[axis].ratio), std::max(mMinRatio[axis], ratio));
}

void CViewArea::setRatioX(double ratio) { setRatio(0, ratio); }
void CViewArea::setRatioY(double ratio) { setRatio(1, ratio); }

// Keeps the minimum between 0.0001 and 1, so -2 becomes 0.0001 and 3 becomes 1. A ratio that is
// already set is not raised; the new minimum applies from the next setRatio call.
void CViewArea::setMinRatio(int axis, double ratio)
{
    const double bounded = ratio < 0 ? 0 : std::min(1.0, ratio);
    mMinRatio[axis] = std::max(0.0001, bounded);
}

void CViewArea::setMinRatioX(double ratio) { setMinRatio(0, ratio); }
void CViewArea::setMinRatioY(double ratio) { setMinRatio(1, ratio); }

// Stores the length without the visual scale, and the getters multiply it back in. A spread of 12
// set at scale 1.5 is kept as 8 and reads as 16 once the scale is 2.
void CViewArea::setSpread(double& spread, double length)
{
    // No variable reads a spread: only the clip update must see it.
    spread = length / getVisualScale();
    mSolver->queueChangedArea(this);
}

void CViewArea::setSpreadBottom(double length) { setSpread(mSpreadBottom, length); }
void CViewArea::setSpreadLeft(double length) { setSpread(mSpreadLeft, length); }
void CViewArea::setSpreadRight(double length) { setSpread(mSpreadRight, length); }
void CViewArea::setSpreadTop(double length) { setSpread(mSpreadTop, length); }
double CViewArea::getSpreadLeft() const { return mSpreadLeft * getVisualScale(); }
double CViewArea::getSpreadRight() const { return mSpreadRight * getVisualScale(); }
double CViewArea::getSpreadTop() const { return mSpreadTop * getVisualScale(); }

void CViewArea::setUnclipLevel(int32_t level)
{
    mUnclipLevel = level;
    // The level is no solver variable, so the area has to be flagged and queued by hand for the
    // clip update.
    mForceClipUpdate = true;
    mSolver->queueChangedArea(this);
}

void CViewArea::setVisible(bool isVisible)
{
    // The root takes its visibility from no parent, and updateVisibility reads mParent without a
    // check.
    if (!mParent)
        return;
    mOwnVisible = isVisible;
    updateVisibility();
}

// An area shows only if it and all its ancestors do. The subtree depends on this one result, so an
// unchanged result ends the walk. A child switched on under a hidden parent stops here; when the
// parent is shown later, the recursion picks up the child's stored mOwnVisible.
void CViewArea::updateVisibility()
{
    const bool effective = mParent->mEffectiveVisible && mOwnVisible;
    if (effective == mEffectiveVisible)
        return;
    // Must be stored before the loop, since each child reads it through its mParent.
    mEffectiveVisible = effective;
    for (CViewArea* child : mChildren)
        child->updateVisibility();
    queueRelayoutOf(mParent);
}

// Both factors are solver variables, so expressions that push them, such as the one built by
// setSize, follow a change without being bound again.
void CViewArea::setScale(double visualScale, double pixelFactor)
{
    mSolver->setValue(mScaleVarId, visualScale);
    mSolver->setValue(mPixelVarId, pixelFactor);
}

} // namespace qlx
