// The automatic compact size of an area: what its children need inside its inner borders.
#include "UI/Layout/CViewArea.h"

#include "UI/Layout/CViewAreaAxis.h"

namespace qlx {

// Builds the postfix expression from which the solver derives an area's compact size on one axis.
// The result is the largest of several candidates: one running sum of the inline rows and the
// children docked along the axis, and one outer size for each child docked across it. Each helper
// leaves exactly one more value on the stack, which buildCompactSize relies on when it counts the
// candidates.
void CViewArea::appendSizeTerm(CLayoutExpr& code, int axis) const
{
    const CAxis& a = kAxes[axis];
    // Sizes taken from the offered space count with their own compact box.
    if (mSizeKind[axis] == sizeCompactPercent || mSizeKind[axis] == sizeFullSimple)
        code.pushVar(id(a.compact)).pushVar(id(a.innerBefore)).op(opAdd).pushVar(id(a.innerAfter)).op(opAdd);
    else
        code.pushVar(id(a.size));
}

// Rows with fixed lengths 120 and 90 give 120. Without rows a 0 is pushed, so the caller's sum
// still has a value to add to.
bool CViewArea::appendRowsMainMax(CLayoutExpr& code) const
{
    code.clear();
    if (mRows.isEmpty()) {
        code.pushConst(constant(0.0));
        return false;
    }
    for (const CInlineRow& row : mRows)
        code.pushVar(row.fixedMainLength);
    code.pushConst(constant(mRows.count())).op(opMaxN);
    return true;
}

bool CViewArea::appendRowsCrossSum(CLayoutExpr& code) const
{
    code.clear();
    if (mRows.isEmpty()) {
        code.pushConst(constant(0.0));
        return false;
    }
    code.pushVar(mRows[0].fixedCrossLength);
    for (int index = 1; index < mRows.count(); ++index)
        code.pushVar(mRows[index].fixedCrossLength).op(opAdd);
    return true;
}

void CViewArea::buildCompactSize(int axis)
{
    const CAxis& a = kAxes[axis];
    if (mChildren.isEmpty()) {
        mSolver->setValue(id(a.compact), 0);
        return;
    }
    const int mainAxis = mIsInlineVertical ? 1 : 0;
    CLayoutExpr code;
    // Rows along this axis: the longest counts; rows stacked across it add up.
    const bool hasRows = mainAxis == axis ? appendRowsMainMax(code) : appendRowsCrossSum(code);
    // Without rows the last docked child fills the middle and counts in the sum.
    const CViewArea* lastDocked = nullptr;
    // Picked before the size kind is looked at: a last docked child with a balanced or percentage
    // size adds nothing, and no earlier child steps in for it.
    if (!hasRows)
        for (int index = mChildren.count() - 1; index >= 0 && !lastDocked; --index)
            if (mChildren[index]->mEffectiveVisible && isDocked(mChildren[index]->mPlacementKind))
                lastDocked = mChildren[index];
    const CAxis& across = kAxes[1 - axis];
    const auto appendOuterTerm = [&](const CViewArea& child) {
        child.appendSizeTerm(code, axis);
        code.pushVar(child.id(a.outerBefore)).op(opAdd).pushVar(child.id(a.outerAfter)).op(opAdd);
    };
    for (const CViewArea* child : mChildren) {
        const EPlacementKind kind = child->mPlacementKind;
        const bool isSideBySide = kind == placementFull || kind == a.startDock || kind == a.endDock;
        if (child->mEffectiveVisible && (isSideBySide || child == lastDocked) && !dependsOnOffered(child->mSizeKind[axis])) {
            child->appendSizeTerm(code, axis);
            code.op(opAdd).pushVar(child->id(a.outerBefore)).op(opAdd).pushVar(child->id(a.outerAfter)).op(opAdd);
        }
    }
    int separateCount = 0;
    for (const CViewArea* child : mChildren) {
        const EPlacementKind kind = child->mPlacementKind;
        if (child->mEffectiveVisible && (kind == across.startDock || kind == across.endDock) &&
            !dependsOnOffered(child->mSizeKind[axis])) {
            appendOuterTerm(*child);
            ++separateCount;
        }
    }
    // The count must match the values pushed. On the x axis, children top 100, left 30 and full 50
    // give the sum 0 + 30 + 50 = 80 and one separate 100, so the maximum of 2 values is 100.
    code.pushConst(constant(1 + separateCount)).op(opMaxN);
    setExpression(a.compact, code);
}

} // namespace qlx
