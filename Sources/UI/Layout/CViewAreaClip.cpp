// The clip update: an area's total and clip rectangles from its variables, spreads and ancestors,
// reported to its view when they changed.
#include "UI/Layout/CViewArea.h"

#include "UI/Layout/CViewAreaAxis.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <cmath>

namespace qlx {

// Works out where an area lies and which part of it may show, then passes both rectangles to the
// update handler. An update first leaves the batches it waits in, computes the area's own
// rectangles from solver values, and cuts the clip rectangle on a walk up the parents. The walk
// reads the stored mTotalRect and mClipRect of parents, so a parent still waiting in a batch is
// updated first, recursively, and the area starts over. A hidden area skips the walk and reports
// empty rectangles.
CErrorChain* CViewArea::updateClipArea()
{
    // Done before any return: the pass keeps asking its batch for the first area left, so an area
    // that stayed in would be handed out again without end.
    for (const CAreaQueueSlot& slot : mChangedBatches)
        slot.queue->removeAt(slot.position);
    mChangedBatches.clear();
    if (!mEffectiveVisible)
        return reportEmpty();

    CAreaRect clip;
    CAreaRect total;
    for (;;) {
        // Each round starts from the area's own variables, as the round before has already cut
        // clip.
        computeRects(clip, total);
        bool restart = false;
        CErrorChain* error = nullptr;
        // Zero or more is the number of nearest ancestors that do not cut: with 1, the parent is
        // passed over and the grandparent is the first to cut.
        if (mUnclipLevel == -2)
            clipToRoot(clip);
        else if (mUnclipLevel == -1)
            error = clipToScrollAncestors(clip, restart);
        else
            error = clipToAncestors(clip, mUnclipLevel, restart);
        if (error)
            return QLX_PASS(error);
        // An ancestor was updated first: its rectangles may have moved ours.
        if (!restart)
            break;
    }
    // The compact size of scrolled content can change while both rectangles stay the same, and the
    // handler is still told.
    const bool isContentChanged = mIsScrollable && (getValue(varCompactWidth) != mReportedCompactWidth ||
                                                    getValue(varCompactHeight) != mReportedCompactHeight);
    if (clip.isSameAs(mClipRect) && total.isSameAs(mTotalRect) && !mForceClipUpdate && !isContentChanged)
        return nullptr;
    if (mIsScrollable) {
        mReportedCompactWidth = getValue(varCompactWidth);
        mReportedCompactHeight = getValue(varCompactHeight);
    }
    mClipRect = clip;
    mForceClipUpdate = false;
    mTotalRect = total;
    if (mUpdateHandler)
        if (CErrorChain* error = mUpdateHandler->handleViewAreaUpdate(mTotalRect, mClipRect))
            return QLX_PASS(error);
    mSolver->queueRedrawArea(this);
    return nullptr;
}

void CViewArea::prefetchForClipUpdate() const
{
    // What the clip update reads lies in the lines up to the changed batches, and in the records of
    // the variables.
    const char* start = reinterpret_cast<const char*>(this);
    // Relies on the member order: what the clip update reads has to be declared no later than
    // mChangedBatches to be fetched here. A prefetch is only a hint, so a wrong order costs time,
    // not correctness.
    for (const char* line = start; line < reinterpret_cast<const char*>(&mChangedBatches + 1); line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(&mVarRecords[0]);
}

CErrorChain* CViewArea::reportEmpty()
{
    mTotalRect = CAreaRect();
    if (mUpdateHandler)
        if (CErrorChain* error = mUpdateHandler->handleViewAreaUpdate(CAreaRect(), CAreaRect()))
            return QLX_PASS(error);
    return nullptr;
}

void CViewArea::computeRects(CAreaRect& clip, CAreaRect& total) const
{
    clip = {value(varX), value(varY), value(varWidth), value(varHeight)};
    total = clip;
    if (mIsScrollable) {
        // Width 110, scroller 10 and ratio 0.5 give a content width of 200; an offset of 0.25 then
        // puts the start of the content 50 to the left of the area.
        const double contentWidth = (clip.width - value(varScrollerWidth)) / value(varRatioX);
        const double contentHeight = (clip.height - value(varScrollerHeight)) / value(varRatioY);
        total = {clip.x - value(varOffsetX) * contentWidth, clip.y - value(varOffsetY) * contentHeight, contentWidth,
                 contentHeight};
    }
    const double scale = getVisualScale();
    // Most areas have no spreads: at a finite scale they would grow the rectangles by +0, which
    // keeps every bit of a non-empty one.
    if (mSpreadLeft == 0 && mSpreadTop == 0 && mSpreadRight == 0 && mSpreadBottom == 0 && std::isfinite(scale))
        return;
    // Each side is rounded on its own, halves away from zero: a spread of 3 at scale 1.5 is 4.5
    // and becomes 5.
    const double left = roundHalfAwayDouble(mSpreadLeft * scale);
    const double top = roundHalfAwayDouble(mSpreadTop * scale);
    const double right = roundHalfAwayDouble(mSpreadRight * scale);
    const double bottom = roundHalfAwayDouble(mSpreadBottom * scale);
    if (!clip.isEmpty())
        clip.grow(left, top, right, bottom);
    if (!total.isEmpty())
        total.grow(left, top, right, bottom);
}

void CViewArea::clipToRoot(CAreaRect& clip) const
{
    if (clip.isEmpty())
        return;
    if (mRoot->mClipRect.isEmpty())
        clip = CAreaRect();
    else
        clip.intersect(mRoot->mClipRect);
}

void CViewArea::cutByParent(const CViewArea& child, const CViewArea& parent, CAreaRect& clip)
{
    // A parent total from 0 to 100 with inner borders of 5 and 10 leaves content from 5 to 90; an
    // overlay child may cover the borders too.
    CAreaRect content = parent.mTotalRect;
    if (child.mPlacementKind != placementOverlay) {
        content.x += parent.value(varInnerLeft);
        content.y += parent.value(varInnerTop);
        content.width -= parent.value(varInnerLeft) + parent.value(varInnerRight);
        content.height -= parent.value(varInnerTop) + parent.value(varInnerBottom);
    }
    CAreaRect visible = parent.mClipRect;
    if (child.mIsScrollerChild && parent.mIsScrollable) {
        // Scrollers lie beside the content, in the room the parent keeps for them.
        visible.width += parent.value(varScrollerWidth);
        visible.height += parent.value(varScrollerHeight);
    } else if (!clip.isEmpty()) {
        if (content.isEmpty())
            clip = CAreaRect();
        else
            clip.intersect(content);
    }
    if (!clip.isEmpty()) {
        if (visible.isEmpty())
            clip = CAreaRect();
        else
            clip.intersect(visible);
    }
}

CErrorChain* CViewArea::clipToAncestors(CAreaRect& clip, int32_t level, bool& restart)
{
    for (const CViewArea* area = this;; --level) {
        // A window overlay on the way up ends the walk whatever level is left: above it only the
        // root cuts.
        if (area->mPlacementKind == placementWindowOverlay) {
            clipToRoot(clip);
            return nullptr;
        }
        CViewArea* parent = area->mParent;
        if (!parent)
            return nullptr;
        if (!parent->mChangedBatches.isEmpty()) {
            if (CErrorChain* error = parent->updateClipArea())
                return QLX_PASS(error);
            restart = true;
        }
        // A hidden ancestor empties the clip only if it would have cut; one that level passes over
        // leaves the clip as it stands.
        if (!parent->mEffectiveVisible) {
            if (level <= 0)
                clip = CAreaRect();
            return nullptr;
        }
        // The child here is area, not this: the placement of each step's own child decides whether
        // borders and scroller room count.
        if (level <= 0)
            cutByParent(*area, *parent, clip);
        area = parent;
    }
}

CErrorChain* CViewArea::clipToScrollAncestors(CAreaRect& clip, bool& restart)
{
    for (const CViewArea* area = this;;) {
        if (area->mPlacementKind == placementWindowOverlay) {
            clipToRoot(clip);
            return nullptr;
        }
        CViewArea* parent = area->mParent;
        if (!parent)
            return nullptr;
        if (!parent->mChangedBatches.isEmpty()) {
            if (CErrorChain* error = parent->updateClipArea())
                return QLX_PASS(error);
            restart = true;
        }
        // Unlike in clipToAncestors, a hidden ancestor ends the walk and keeps the clip as cut so
        // far.
        if (!parent->mEffectiveVisible)
            return nullptr;
        if (parent->mIsScrollable)
            cutByParent(*area, *parent, clip);
        area = parent;
    }
}

} // namespace qlx
