/*
 * Sets up and tears down a layout node and its ties to the window's solver. A root makes the
 * solver, the scale variables and the scale record; a child copies the pointers and ids, so the
 * whole tree shares one network. Each area first registers for an index, then creates its
 * variables, whose scaled codes follow the shared scale variable. Joining or leaving a parent
 * queues that parent for re-layout. Destruction leaves batches and queues first and gives up the
 * index after the variables; a root deletes the solver last.
 */
#include "UI/Layout/CViewArea.h"

#include "Core/Errors/DebugLog.h"
#include "UI/Layout/CViewAreaAxis.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

namespace qlx {

// Row 0 is horizontal, row 1 vertical. The entries fill SAreaAxis by position, so both rows must
// keep its member order, or code shared by the axes would use the wrong variable.
const CViewArea::CAxis CViewArea::kAxes[2] = {
    {varX, varWidth, varInnerLeft, varInnerRight, varOuterLeft, varOuterRight, varMinWidth, varMaxWidth, varPlaceX,
     varPlaceWidth, varOfferedWidth, varCompactWidth, varOffsetX, varRatioX, varScrollerWidth, placementLeft,
     placementRight, &CAreaRect::width},
    {varY, varHeight, varInnerTop, varInnerBottom, varOuterTop, varOuterBottom, varMinHeight, varMaxHeight, varPlaceY,
     varPlaceHeight, varOfferedHeight, varCompactHeight, varOffsetY, varRatioY, varScrollerHeight, placementTop,
     placementBottom, &CAreaRect::height},
};

namespace {

constexpr double kDefaultMaxSize = 999999;

} // namespace

CViewArea::CViewArea(CViewAreaUpdateHandler* handler, CViewArea* parent, bool isScrollable)
    : mParent(parent), mUpdateHandler(handler), mIsScrollable(isScrollable)
{
    if (parent) {
        mRoot = parent->mRoot;
        mScaleRecord = parent->mScaleRecord;
        mSolver = parent->mSolver;
        mScaleVarId = mRoot->mScaleVarId;
        mPixelVarId = mRoot->mPixelVarId;
        mScaleVarRecord = mRoot->mScaleVarRecord;
        mPixelVarRecord = mRoot->mPixelVarRecord;
        // Comes before any createVariable call, because the solver records a variable's owner by
        // this index.
        mAreaIndex = mSolver->addArea(this);
        parent->mChildren.append(this);
        queueRelayoutOf(parent);
        mIsScrollerChild = parent->mIsScrollerChild;
        mEffectiveVisible = parent->mEffectiveVisible;
    } else {
        mPlacementKind = placementFull;
        mRoot = this;
        mScaleRecord = static_cast<double*>(poolAlloc(4 * sizeof(double)));
        for (int index = 0; index < 4; ++index)
            mScaleRecord[index] = 1;
        mSolver = new CLayoutSolver;
        mAreaIndex = mSolver->addArea(this);
        mScaleVarId = mSolver->createVariable(this, &mScaleVarRecord);
        mPixelVarId = mSolver->createVariable(this, &mPixelVarRecord);
        // Variables start at 0, and setVariableScaled divides by the visual scale below, so the
        // scale needs a usable value first.
        mSolver->setValue(mScaleVarId, 1);
        mSolver->setValue(mPixelVarId, 1);
    }
    const int varCount = isScrollable ? kScrollableVarCount : kPlainVarCount;
    // Plain areas get only the leading variables. The remaining ids stay -1 and their records
    // null, so value() must not be called for those.
    for (int var = 0; var < kScrollableVarCount; ++var)
        mVarIds[var] = var < varCount ? mSolver->createVariable(this, &mVarRecords[var]) : -1;
    // At scale 1.5 this stores 666666, which gives 999999 now and 1999998 if the scale later
    // becomes 3.
    setVariableScaled(varMaxWidth, kDefaultMaxSize, true, true);
    setVariableScaled(varMaxHeight, kDefaultMaxSize, true, true);
    if (isScrollable) {
        mSolver->setValue(id(varRatioX), std::max(mMinRatio[0], 1.0));
        mSolver->setValue(id(varRatioY), std::max(mMinRatio[1], 1.0));
    }
}

CViewArea::~CViewArea()
{
    assert(mChildren.isEmpty() && "views destroy their children's areas first");
    releaseBatches();
    mSolver->removeFromQueues(this);
    if (mParent) {
        mParent->mChildren.removeAt(mParent->mChildren.indexOf(this));
        queueRelayoutOf(mParent);
    }
    setMatchTarget(nullptr);
    // Cleared directly, since setMatchTarget would remove entries from the list being walked.
    for (CViewArea* follower : mMatchFollowers)
        follower->mMatchTarget = nullptr;
    deleteRows();
    for (int32_t variableId : mVarIds)
        if (variableId >= 0)
            mSolver->deleteVariable(variableId);
    // The area's own codes read the scale variable, so they are deleted before it.
    if (isRoot()) {
        mSolver->deleteVariable(mScaleVarId);
        mSolver->deleteVariable(mPixelVarId);
    }
    mSolver->removeArea(mAreaIndex);
    if (isRoot()) {
        delete mSolver;
        freeBlock(mScaleRecord);
    }
}

// Batches are queues already detached from the solver, whose marks no longer cover them, so the
// area takes itself out by the slots it keeps. Clearing those slots makes a second call harmless.
void CViewArea::releaseBatches()
{
    if (mRelayoutBatch.queue)
        mRelayoutBatch.queue->removeAt(mRelayoutBatch.position);
    if (mCompactSizeBatch.queue)
        mCompactSizeBatch.queue->removeAt(mCompactSizeBatch.position);
    mRelayoutBatch = {};
    mCompactSizeBatch = {};
    for (const CAreaQueueSlot& slot : mChangedBatches)
        slot.queue->removeAt(slot.position);
    mChangedBatches.clear();
}

void CViewArea::queueRelayoutOf(CViewArea* area) const
{
    // An area still waiting in the current batch has its re-layout ahead of it, so it is not
    // queued twice.
    if (area && !area->mRelayoutBatch.queue)
        mSolver->queueArea(queueRelayout, area);
}

void CViewArea::deleteRows()
{
    // Each row owns four variables. The rows are cleared afterwards because the solver hands freed
    // ids out again.
    for (const CInlineRow& row : mRows) {
        mSolver->deleteVariable(row.mainLength);
        mSolver->deleteVariable(row.fixedMainLength);
        mSolver->deleteVariable(row.crossLength);
        mSolver->deleteVariable(row.fixedCrossLength);
    }
    mRows.clear();
}

void CViewArea::setVariableScaled(EAreaVar var, double value, bool round, bool divide)
{
    // Being relative, this test catches no small numbers: it holds for 0 and for infinities, which
    // both become the constant 0 with no tie to the scale.
    if (std::fabs(value) <= 2.220446049250313e-16 * std::fabs(value)) {
        mSolver->setValue(id(var), 0);
        return;
    }
    if (divide)
        value /= getVisualScale();
    CLayoutExpr code;
    // With divide, 30 at scale 1.5 is stored as 20: the product is 30 now and 40 at scale 2.
    // Without it, 30 itself is stored and gives 45 at once.
    code.pushConst(constant(value)).pushVar(mScaleVarId).op(opMul);
    if (round)
        code.op(opRound);
    setExpression(var, code);
}

void CViewArea::setMatchTarget(CViewArea* target)
{
    if (target == mMatchTarget)
        return;
    if (mMatchTarget) {
        auto& followers = mMatchTarget->mMatchFollowers;
        followers.removeAt(followers.indexOf(this));
    }
    mMatchTarget = target;
    if (target)
        target->mMatchFollowers.append(this);
}

void CViewArea::dump(const CFlexString& prefix) const
{
    const std::string narrowPrefix = narrowForDebugLog(prefix);
    const char* p = narrowPrefix.c_str();
    const auto v = [this](EAreaVar var) { return value(var); };
    // snprintf cuts each line to 1023 characters, so a long prefix costs trailing values instead
    // of overrunning the buffer.
    char line[1024];
    std::snprintf(line, sizeof line, "%s* COMPACT-SIZE: %.1f %.1f (AUTO %i %i)", p, v(varCompactWidth),
                  v(varCompactHeight), int(mAutoCompact[0]), int(mAutoCompact[1]));
    writeDebugLog(line, true);
    // Prints the solver's box variables, not mClipRect, so cuts made by ancestors do not show
    // here.
    std::snprintf(line, sizeof line, "%s* CLIP-AREA: %.1f %.1f %.1f %.1f", p, v(varX), v(varY), v(varWidth),
                  v(varHeight));
    writeDebugLog(line, true);
    std::snprintf(line, sizeof line, "%s* INNER-BORDER: %.1f %.1f %.1f %.1f", p, v(varInnerTop), v(varInnerRight),
                  v(varInnerBottom), v(varInnerLeft));
    writeDebugLog(line, true);
    std::snprintf(line, sizeof line, "%s* OUTER-BORDER: %.1f %.1f %.1f %.1f", p, v(varOuterTop), v(varOuterRight),
                  v(varOuterBottom), v(varOuterLeft));
    writeDebugLog(line, true);
    std::snprintf(line, sizeof line, "%s* PLACEMENT: %.1f %.1f %.1f %.1f | %.1f %.1f", p, v(varPlaceX), v(varPlaceY),
                  v(varPlaceWidth), v(varPlaceHeight), v(varOfferedWidth), v(varOfferedHeight));
    writeDebugLog(line, true);
}

} // namespace qlx
