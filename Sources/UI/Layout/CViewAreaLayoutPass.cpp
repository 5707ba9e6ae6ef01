// The layout pass: the cycles that drain the solver's queues, the re-layout of one area, and its inline
// rows and free space.
#include "UI/Layout/CViewArea.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "UI/Layout/CViewAreaAxis.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <cstdio>

namespace qlx {
namespace {

// How many areas ahead of the one at work a walk through a batch asks from memory: a batch of a
// window's areas is far larger than the caches.
constexpr int32_t kPrefetchDistance = 8;

// How a nested cycle of the pass was entered: an error that leaves it gets that place's location line.
enum ECycleEntry : uint8_t { enteredAfterChangedBatch, enteredAfterCompactSizeBatch };

// Runs a layout pass as cycles over three solver queues, taken in the order re-layout, changed
// areas, compact sizes. A re-layout writes expressions for its children's places into the solver
// and queues the children as changed; the clip updates of changed areas then read the solved
// values; compact-size handlers run only when no changed area is queued. Work queued meanwhile
// goes to a fresh queue for a later turn, and the number of cycles is capped. Within a re-layout,
// mFreePos and mFreeSize carry the remaining space from docked children to inline rows, so its
// steps depend on their order.
struct CCycleTrail {
    ECycleEntry entries[CViewArea::kMaxPassCycles];
    int depth = 0; // cycles entered after the first

    // False when the pass has run its last cycle; that is logged.
    bool enter(ECycleEntry entry)
    {
        // The first cycle has no entry, hence the + 1: with a limit of 3, two entries succeed and
        // the third is refused, so three cycles run and depth stays below the array size.
        if (depth + 1 >= CViewArea::kMaxPassCycles) {
            char line[128];
            std::snprintf(line, sizeof line, "%s after %i cycles; the queued work waits for the next pass",
                          datafault::kLayoutPassStopped, CViewArea::kMaxPassCycles);
            writeDebugLog(line, true);
            return false;
        }
        entries[depth++] = entry;
        return true;
    }
    // Adds one location line for every cycle the error leaves, innermost first.
    [[nodiscard]] CErrorChain* unwind(CErrorChain* error) const
    {
        for (int index = depth - 1; index >= 0; --index) {
            // The branches read alike, but each QLX_PASS adds the location of its own line;
            // merged, the trace would no longer tell which batch led to the cycle.
            if (entries[index] == enteredAfterChangedBatch)
                error = QLX_PASS(error); // the cycle after a changed batch
            else
                error = QLX_PASS(error); // the cycle after a compact-size batch
        }
        return error;
    }
};

} // namespace

// Null means that no error occurred, not that the queues are empty: a pass stopped at its cycle
// limit returns null as well.
CErrorChain* CViewArea::updateLayout()
{
    if (CErrorChain* error = processLayoutQueues())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CViewArea::processLayoutQueues()
{
    CCycleTrail trail;
    for (;;) {
        if (mSolver->hasQueued(queueRelayout)) {
            // The pass owns a batch it has taken and deletes it on every way out. The solver
            // collects newly queued areas elsewhere, so the batch does not grow while it is worked
            // through.
            CAreaQueue* batch = mSolver->takeQueue(queueRelayout);
            // Tells each area its slot in the batch. Slots can be empty, which is why every read
            // by position is checked for null.
            for (int32_t position = 0; position < batch->endPosition(); ++position)
                if (CViewArea* area = batch->at(position))
                    area->mRelayoutBatch = {batch, position};
            while (CViewArea* area = batch->takeLast()) {
                // The next area's children are asked for while this one works, the children array
                // of the one after it a step earlier.
                const int32_t end = batch->endPosition();
                if (end >= 1)
                    if (const CViewArea* next = batch->at(end - 1))
                        next->prefetchChildren();
                if (end >= 2)
                    if (const CViewArea* later = batch->at(end - 2))
                        __builtin_prefetch(&later->mChildren);
                // Cleared before the work starts: the area has left the batch, and a slot kept
                // here would point to a deleted queue later.
                area->mRelayoutBatch = {};
                area->relayout();
            }
            delete batch;
        }

        if (mSolver->hasQueued(queueChanged)) {
            CAreaQueue* batch = mSolver->takeQueue(queueChanged);
            const int32_t end = batch->endPosition();
            for (int32_t position = 0; position < end; ++position) {
                if (position + kPrefetchDistance < end)
                    if (const CViewArea* ahead = batch->at(position + kPrefetchDistance))
                        __builtin_prefetch(&ahead->mChangedBatches, 1);
                // Appended rather than assigned, because an area can be listed in more than one
                // batch at a time; updateClipArea leaves them all.
                if (CViewArea* area = batch->at(position))
                    area->mChangedBatches.append({batch, position});
            }
            // Each clip update takes its area out of the batch.
            for (int32_t position; (position = batch->firstPosition()) < end;) {
                // The first remaining position is asked for anew each time, as one clip update can
                // also take waiting ancestors out of the batch. Positions have to stay valid when
                // other slots are emptied, since the areas have recorded them.
                CViewArea* area = batch->at(position);
                if (position + kPrefetchDistance < end)
                    if (const CViewArea* ahead = batch->at(position + kPrefetchDistance))
                        ahead->prefetchForClipUpdate();
                if (CErrorChain* error = area->updateClipArea()) {
                    error = QLX_PASS(error);
                    // What the batch still holds waits for the next pass.
                    for (int32_t position = 0; position < batch->endPosition(); ++position)
                        if (CViewArea* waiting = batch->at(position)) {
                            // Only the slots of this batch go, since it is about to be deleted;
                            // slots in other batches still hold. Walking backwards keeps the
                            // indexes still to be visited unchanged by a removal.
                            auto& slots = waiting->mChangedBatches;
                            for (int index = slots.count() - 1; index >= 0; --index)
                                if (slots[index].queue == batch)
                                    slots.removeAt(index);
                            mSolver->queueChangedArea(waiting);
                        }
                    delete batch;
                    return trail.unwind(error);
                }
            }
            delete batch;
            // Clip updates can queue further changed areas. Going back to the top lets a queued
            // re-layout run before them, and compact sizes wait until no changed area is left.
            if (mSolver->hasQueued(queueChanged)) {
                if (!trail.enter(enteredAfterChangedBatch))
                    return nullptr;
                continue;
            }
        }

        if (mSolver->hasQueued(queueCompactSize)) {
            CAreaQueue* batch = mSolver->takeQueue(queueCompactSize);
            for (int32_t position = 0; position < batch->endPosition(); ++position)
                if (CViewArea* area = batch->at(position))
                    area->mCompactSizeBatch = {batch, position};
            while (CViewArea* area = batch->takeLast()) {
                area->mCompactSizeBatch = {};
                CErrorChain* error = area->mUpdateHandler ? area->mUpdateHandler->updateCompactSize() : nullptr;
                if (error) {
                    error = QLX_PASS(error);
                    // The areas not yet asked go back to the solver for the next pass; the one
                    // that failed has already been taken out.
                    while (CViewArea* waiting = batch->takeLast()) {
                        waiting->mCompactSizeBatch = {};
                        mSolver->queueCompactSizeUpdate(waiting);
                    }
                    delete batch;
                    return trail.unwind(error);
                }
            }
            delete batch;
            // A further cycle follows even if the handlers queued nothing; it then finds the
            // queues empty and ends the pass. It counts towards the limit all the same.
            if (!trail.enter(enteredAfterCompactSizeBatch))
                return nullptr;
            continue;
        }
        return nullptr;
    }
}

void CViewArea::prefetchChildren() const
{
    // A re-layout reads the first lines of each child and its variable ids.
    for (const CViewArea* child : mChildren) {
        // The child pointers are read from the mChildren array itself, which is why the pass asks
        // for that array one step earlier.
        __builtin_prefetch(child);
        __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
        __builtin_prefetch(&child->mVarIds[0]);
        __builtin_prefetch(&child->mVarIds[kScrollableVarCount - 1]);
    }
}

// Builds the rows first, because the compact size reads mRows. Docked children then take their
// share of the free space before the rows are placed in what is left, and overlays come last with
// the free space reset.
void CViewArea::relayout()
{
    deleteRows();

    // Rows break only where an inline child, visible or not, asks for a new row.
    bool isNewRow = true;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t index = 0; index < mChildren.count(); ++index) {
        const CViewArea* child = mChildren[index];
        if (child->mPlacementKind != placementInline)
            continue;
        // Looked at before visibility, so a break is carried to the next visible child: with A, a
        // hidden B that asks for a new row, and C, the rows are A and C.
        if (child->mIsNewInlineRow)
            isNewRow = true;
        if (!child->mEffectiveVisible)
            continue;
        if (isNewRow) {
            isNewRow = false;
            // A row is built only once the next one begins, when its last visible child is known;
            // the call after the loop builds the final row. Children of other kinds may lie
            // between first and last, so buildInlineRow filters again.
            if (first >= 0)
                buildInlineRow(first, last);
            first = index;
        }
        last = index;
    }
    if (first >= 0)
        buildInlineRow(first, last);

    if (mAutoCompact[0])
        buildCompactWidth();
    if (mAutoCompact[1])
        buildCompactHeight();

    int layoutChildCount = 0;
    // The range test relies on the enum keeping the inline and docked kinds next to each other,
    // from placementInline to placementRight.
    for (const CViewArea* child : mChildren)
        if (child->mEffectiveVisible && child->mPlacementKind >= placementInline && child->mPlacementKind <= placementRight)
            ++layoutChildCount;
    mSolver->setValue(id(varLayoutChildCount), layoutChildCount);

    resetFreeSpace(true);
    detachChildPositions();
    buildDockedChildren();
    placeInlineRows();
    // Starts over with the whole box, inner borders included: overlay children ignore what docked
    // children and rows have taken.
    resetFreeSpace(false);
    buildOverlayChildren();
}

// Gives the row four solver variables: its length along the flow and its extent across it, each
// once with all visible children and once without those sized from the offered space. Outer sizes
// of 50 and 30 along the flow add up to 80; extents of 20 and 25 across it give 25.
void CViewArea::buildInlineRow(int32_t first, int32_t last)
{
    const CAxis& main = kAxes[mIsInlineVertical ? 1 : 0];
    const CAxis& cross = kAxes[mIsInlineVertical ? 0 : 1];
    const int mainAxis = mIsInlineVertical ? 1 : 0;
    CLayoutExpr mainLength, fixedMainLength, crossLength, fixedCrossLength;
    int crossCount = 0;
    int fixedCrossCount = 0;
    // Sums continue as size, add, before, add, after, add; maxima take one value per child.
    const auto addToSum = [](CLayoutExpr& sum, const CViewArea& child, const CAxis& a) {
        if (sum.isEmpty())
            sum.pushVar(child.id(a.size)).pushVar(child.id(a.outerBefore)).op(opAdd).pushVar(child.id(a.outerAfter)).op(opAdd);
        else
            sum.pushVar(child.id(a.size)).op(opAdd).pushVar(child.id(a.outerBefore)).op(opAdd).pushVar(child.id(a.outerAfter)).op(opAdd);
    };
    const auto addValue = [](CLayoutExpr& values, const CViewArea& child, const CAxis& a) {
        values.pushVar(child.id(a.size)).pushVar(child.id(a.outerBefore)).op(opAdd).pushVar(child.id(a.outerAfter)).op(opAdd);
    };
    for (int32_t index = first; index <= last; ++index) {
        const CViewArea& child = *mChildren[index];
        if (child.mPlacementKind != placementInline || !child.mEffectiveVisible)
            continue;
        addToSum(mainLength, child, main);
        // The fixed lengths feed the compact size. A child whose size comes from the offered space
        // would make that size depend on itself, so it is left out.
        if (!dependsOnOffered(child.mSizeKind[mainAxis]))
            addToSum(fixedMainLength, child, main);
        addValue(crossLength, child, cross);
        ++crossCount;
        if (!dependsOnOffered(child.mSizeKind[1 - mainAxis])) {
            addValue(fixedCrossLength, child, cross);
            ++fixedCrossCount;
        }
    }
    // The number pushed tells opMaxN how many values to take, so it has to equal the number of
    // addValue calls for that expression.
    crossLength.pushConst(constant(crossCount)).op(opMaxN);
    fixedCrossLength.pushConst(constant(fixedCrossCount)).op(opMaxN);

    CInlineRow row{first, last, -1, -1, -1, -1};
    row.mainLength = mSolver->createVariable(this, nullptr);
    row.fixedMainLength = mSolver->createVariable(this, nullptr);
    row.crossLength = mSolver->createVariable(this, nullptr);
    row.fixedCrossLength = mSolver->createVariable(this, nullptr);
    mRows.append(row);
    mSolver->setExpression(row.mainLength, mainLength);
    mSolver->setExpression(row.fixedMainLength, fixedMainLength);
    mSolver->setExpression(row.crossLength, crossLength);
    mSolver->setExpression(row.fixedCrossLength, fixedCrossLength);
}

// Writes the start and length of the free space as expressions, not numbers, so they follow the
// area when it moves or resizes. With inside set, the inner borders are taken off.
void CViewArea::resetFreeSpace(bool inside)
{
    for (int axis = 0; axis < 2; ++axis) {
        const CAxis& a = kAxes[axis];
        CLayoutExpr& start = mFreePos[axis];
        CLayoutExpr& length = mFreeSize[axis];
        start.clear();
        length.clear();
        if (!mIsScrollable) {
            start.pushVar(id(a.pos));
            if (inside)
                start.pushVar(id(a.innerBefore)).op(opAdd);
            start.op(opRound);
            length.pushVar(id(a.size));
            if (inside)
                length.pushVar(id(a.innerBefore)).op(opSub).pushVar(id(a.innerAfter)).op(opSub);
            length.op(opRound);
            continue;
        }
        // The children move over the scrolled content, (size - scroller) / ratio long.
        start.pushVar(id(a.pos)).pushVar(id(a.offset)).pushVar(id(a.size)).pushVar(id(a.scroller)).op(opSub).op(opMul);
        start.pushVar(id(a.ratio)).op(opDiv).op(opSub);
        if (inside)
            start.pushVar(id(a.innerBefore)).op(opAdd);
        length.pushVar(id(a.size)).pushVar(id(a.scroller)).op(opSub).pushVar(id(a.ratio)).op(opDiv);
        if (inside)
            length.pushVar(id(a.innerBefore)).op(opSub).pushVar(id(a.innerAfter)).op(opSub);
    }
}

// Drops the place codes of the last re-layout before new ones are written, so a child that gets no
// place this time, such as a hidden one, no longer follows its siblings.
void CViewArea::detachChildPositions()
{
    static constexpr EAreaVar kDetached[] = {varX,          varY,           varPlaceX,       varPlaceY,
                                             varPlaceWidth, varPlaceHeight, varOfferedWidth, varOfferedHeight};
    for (CViewArea* child : mChildren) {
        // Variables that never had codes are constants already.
        if (child->mHasSlotCodes)
            for (EAreaVar var : kDetached)
                mSolver->makeConstant(child->id(var));
        child->mHasSlotCodes = false;
        // Hidden children are queued too: their clip update is what reports the empty rectangles.
        mSolver->queueChangedArea(child);
    }
}

// Shifts all rows together across the flow: -1 leaves them at the start, 0 centres them, and other
// values move them to the end. With free space 100 and rows of 30 and 20, the unused 50 moves the
// start by 25 when centred. Only mFreePos changes; the free size stays.
void CViewArea::alignInlineBlock()
{
    const int crossAxis = mIsInlineVertical ? 0 : 1;
    const int32_t alignment = mInlineAlignment[crossAxis];
    if (alignment == -1)
        return;
    CLayoutExpr unused(mFreeSize[crossAxis]);
    for (const CInlineRow& row : mRows)
        unused.pushVar(row.crossLength).op(opSub);
    if (alignment == 0)
        unused.op(opHalf).op(opRound);
    mFreePos[crossAxis].append(unused).op(opAdd);
}

void CViewArea::placeInlineRows()
{
    alignInlineBlock();
    const int mainAxis = mIsInlineVertical ? 1 : 0;
    const int crossAxis = 1 - mainAxis;
    const CAxis& main = kAxes[mainAxis];
    const CAxis& cross = kAxes[crossAxis];
    // Copied before the rows take anything: every row is offered the same size, while the place
    // size across the flow shrinks from row to row.
    const CLayoutExpr offered[2] = {mFreeSize[0], mFreeSize[1]};
    for (const CInlineRow& row : mRows) {
        CLayoutExpr cursor(mFreePos[mainAxis]);
        const int32_t rowAlignment = mInlineAlignment[mainAxis];
        if (rowAlignment != -1) {
            // Adds the space the row leaves unused, or half of it when centred: a row of 120 in
            // 200 starts 40 further along.
            cursor.append(mFreeSize[mainAxis]).pushVar(row.mainLength).op(opSub);
            if (rowAlignment == 0)
                cursor.op(opHalf);
            cursor.op(opAdd);
        }
        // True while the place size still has the same codes as the offered size. After the first
        // row this no longer holds across the flow, where mFreeSize has been rewritten.
        const bool isOfferedFreeSize[2] = {offered[0] == mFreeSize[0], offered[1] == mFreeSize[1]};
        const CViewArea* lastChild = nullptr;
        for (int32_t index = row.first; index <= row.last; ++index) {
            CViewArea& child = *mChildren[index];
            if (child.mPlacementKind != placementInline || !child.mEffectiveVisible)
                continue;
            child.mHasSlotCodes = true;
            // The children of a row take the place and offered codes of the child before; the first
            // takes its offered sizes from its place sizes where they are the same codes.
            const auto before = [lastChild](EAreaVar var) { return lastChild ? lastChild->id(var) : -1; };
            child.setExpression(varPlaceX, mFreePos[0], before(varPlaceX));
            child.setExpression(varPlaceY, mFreePos[1], before(varPlaceY));
            child.setExpression(varPlaceWidth, mFreeSize[0], before(varPlaceWidth));
            child.setExpression(varPlaceHeight, mFreeSize[1], before(varPlaceHeight));
            child.setExpression(varOfferedWidth, offered[0],
                                lastChild ? before(varOfferedWidth) : isOfferedFreeSize[0] ? child.id(varPlaceWidth) : -1);
            child.setExpression(varOfferedHeight, offered[1],
                                lastChild ? before(varOfferedHeight) : isOfferedFreeSize[1] ? child.id(varPlaceHeight) : -1);

            // The cursor is built again behind the child, so the position is built on it.
            cursor.pushVar(child.id(main.outerBefore)).op(opAdd).op(opRound);
            child.setExpression(main.pos, cursor);

            CLayoutExpr crossPos(mFreePos[crossAxis]);
            crossPos.pushVar(child.id(cross.outerBefore)).op(opAdd);
            // The child's own alignment works within the row's extent, unlike the area's alignment
            // of the whole block. In a row of 50, a child of 30 with outer borders of 2 and 2
            // leaves 16, so centring moves it by 8.
            const int32_t childAlignment = child.mAlignment[crossAxis];
            if (childAlignment != -1) {
                crossPos.pushVar(row.crossLength);
                crossPos.pushVar(child.id(cross.size)).pushVar(child.id(cross.outerBefore)).op(opAdd);
                crossPos.pushVar(child.id(cross.outerAfter)).op(opAdd).op(opSub);
                if (childAlignment == 0)
                    crossPos.op(opHalf);
                crossPos.op(opAdd);
            }
            crossPos.op(opRound);
            child.setExpression(cross.pos, crossPos);

            // Starting again from the child's position variable keeps the expression short however
            // long the row is, and the next child follows the rounded position.
            cursor.clear();
            cursor.pushVar(child.id(main.pos)).pushVar(child.id(main.size)).op(opAdd);
            cursor.pushVar(child.id(main.outerAfter)).op(opAdd);
            lastChild = &child;
        }
        // The next row starts where this one ends across the flow.
        mFreePos[crossAxis].clear();
        // lastChild is set here, because relayout opens a row only at a visible inline child. Its
        // place variables already hold this row's start and free size, so the next row builds on
        // them: a place start of 10 and a row extent of 25 give 35.
        mFreePos[crossAxis].pushVar(lastChild->id(cross.placePos)).pushVar(row.crossLength).op(opAdd);
        mFreeSize[crossAxis].clear();
        mFreeSize[crossAxis].pushVar(lastChild->id(cross.placeSize)).pushVar(row.crossLength).op(opSub);
    }
}

} // namespace qlx
