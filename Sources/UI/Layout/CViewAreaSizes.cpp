// The size setters: pixels and percentages, and the automatic sizes (balanced, compact, compact N%,
// full-simple). Each binds one variable to an expression that the solver keeps current.
#include "UI/Layout/CViewArea.h"

#include "UI/Layout/CViewAreaAxis.h"

#include <algorithm>
#include <cmath>

namespace qlx {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

double clampFraction(double fraction) { return fraction < 0 ? 0 : fraction > 1 ? 1 : fraction; }
// The tolerance is about 4.4e-16 near 1, so a factor that misses 1 only by floating-point
// round-off still counts as 1.
bool isOne(double factor) { return std::fabs(factor - 1) <= (1 + std::fabs(factor)) * kEpsilon; }

} // namespace

void CViewArea::setSizeLimit(EAreaVar var, double length)
{
    setVariableScaled(var, std::max(0.0, length), true, true);
}

// Binds the limit to a share of the offered size less the outer borders: 800 offered at 0.5 with
// borders of 10 and 10 gives 380. It is neither clamped nor rounded here; the size expression that
// reads the limit does both.
void CViewArea::setSizeLimitPercent(int axis, EAreaVar var, double fraction)
{
    const CAxis& a = kAxes[axis];
    CLayoutExpr code;
    code.pushVar(id(a.offered)).pushConst(constant(clampFraction(fraction))).op(opMul);
    code.pushVar(id(a.outerBefore)).op(opSub).pushVar(id(a.outerAfter)).op(opSub);
    setExpression(var, code);
}

void CViewArea::setSize(int axis, double length)
{
    const CAxis& a = kAxes[axis];
    if (isRoot())
        mClipRect.*a.rectSize = length; // the requested window size, until the next clip update
    CLayoutExpr code;
    // The length is stored without the visual scale and multiplied by the scale variable, so the
    // area grows with the scale: 300 set at scale 1.5 is kept as 200 and becomes 400 at scale 2.
    code.pushConst(constant(std::max(0.0, length) / getVisualScale())).pushVar(mScaleVarId).op(opMul);
    // opClamp applies the maximum last, so the maximum wins if the minimum is larger.
    code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp);
    // opDiv does not check its divisor, so the pixel factor must not be zero when this is
    // evaluated.
    if (isRoot()) // a whole number of screen pixels
        code.pushVar(mPixelVarId).op(opDiv).op(opRound).pushVar(mPixelVarId).op(opMul);
    // The product with the pixel factor can be fractional: at 1.25, a size of 301 turns into
    // 240.8, then 241, then 301.25, and ends as 301 here.
    code.op(opRound);
    setExpression(a.size, code);
    mSizeKind[axis] = sizePixels;
}

// Takes the fraction of the offered size before subtracting the outer borders, so 800 at 0.25 with
// borders of 5 and 5 gives 190. Fractions outside 0 to 1 are clamped, and a fraction of 1 needs no
// multiplication.
void CViewArea::setSizePercent(int axis, double fraction)
{
    const CAxis& a = kAxes[axis];
    const double f = clampFraction(fraction);
    CLayoutExpr code;
    code.pushVar(id(a.offered));
    if (!isOne(f))
        code.pushConst(constant(f)).op(opMul);
    code.pushVar(id(a.outerBefore)).op(opSub).pushVar(id(a.outerAfter)).op(opSub);
    code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp).op(opRound);
    setExpression(a.size, code);
    mSizeKind[axis] = sizePercent;
}

void CViewArea::setSizeBalanced(int axis, EAreaVar target)
{
    const CAxis& a = kAxes[axis];
    const bool isSize = target == a.size;
    CLayoutExpr code;
    if (mParent) {
        // Shares the offered size equally among the parent's layout children: 900 for 3 children
        // is 300, less the borders. The second push of the offered size is the fallback of
        // opDivOrKeep, used when the count is 0. As the count is a variable, the share follows
        // when it changes.
        code.pushVar(id(a.offered)).pushVar(mParent->id(varLayoutChildCount)).pushVar(id(a.offered)).op(opDivOrKeep);
        code.pushVar(id(a.outerBefore)).op(opSub).pushVar(id(a.outerAfter)).op(opSub);
    } else if (isSize) {
        // With no parent to share, the root starts from 0 and the clamp below lifts it to its
        // minimum.
        code.pushConst(constant(0.0));
    }
    if (isSize) {
        code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp).op(opRound);
        mSolver->setExpression(id(target), code);
        mSizeKind[axis] = sizeBalanced;
    } else {
        mSolver->setExpression(id(target), code); // the root's minimum keeps its value
    }
}

// Adds the inner borders to what the content needs: 120 with borders of 8 and 8 gives 136, and a
// scroller of 15 makes it 151. The same sum serves as a size or as a minimum, depending on the
// target.
void CViewArea::setSizeCompact(int axis, EAreaVar target)
{
    const CAxis& a = kAxes[axis];
    CLayoutExpr code;
    code.pushVar(id(a.compact)).pushVar(id(a.innerBefore)).op(opAdd).pushVar(id(a.innerAfter)).op(opAdd);
    if (mIsScrollable) // the content keeps its size beside the scroller
        code.pushVar(id(a.scroller)).op(opAdd);
    // Only the size is clamped. A minimum that went through this clamp would read its own
    // variable.
    if (target == a.size) {
        code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp);
        if (isRoot())
            code.pushVar(mPixelVarId).op(opDiv).op(opRound).pushVar(mPixelVarId).op(opMul);
        code.op(opRound);
    }
    setExpression(target, code);
    if (target == a.size)
        mSizeKind[axis] = sizeCompact;
}

void CViewArea::setSizeCompactPercent(int axis, double factor)
{
    const CAxis& a = kAxes[axis];
    CLayoutExpr code;
    // The root has no parent to take a compact size from: it counts as 0.
    if (mParent)
        code.pushVar(mParent->id(a.compact));
    else
        code.pushConst(constant(0.0));
    // The parent's compact size waits on the stack while the offered size loses its borders, then
    // opMax keeps the larger. With 500 against 420 - 10 - 10, the base is 500, and a factor of 1.2
    // makes it 600. The factor is not limited to 0 to 1.
    code.pushVar(id(a.offered)).pushVar(id(a.outerBefore)).op(opSub).pushVar(id(a.outerAfter)).op(opSub).op(opMax);
    const bool isWhole = isOne(factor);
    if (!isWhole)
        code.pushConst(constant(factor)).op(opMul);
    code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp);
    if (isWhole)
        code.op(opRound);
    setExpression(a.size, code);
    mSizeKind[axis] = sizeCompactPercent;
}

// Fills the offered size less the outer borders, with no share or factor. A scrollable area adds
// its scroller: 600 offered, borders of 10 and 10 and a scroller of 15 give 595 before the clamp.
void CViewArea::setSizeFullSimple(int axis)
{
    const CAxis& a = kAxes[axis];
    CLayoutExpr code;
    code.pushVar(id(a.offered)).pushVar(id(a.outerBefore)).op(opSub).pushVar(id(a.outerAfter)).op(opSub);
    if (mIsScrollable)
        code.pushVar(id(a.scroller)).op(opAdd);
    code.pushVar(id(a.minSize)).pushVar(id(a.maxSize)).op(opClamp).op(opRound);
    setExpression(a.size, code);
    mSizeKind[axis] = sizeFullSimple;
}

void CViewArea::setWidth(double length) { setSize(0, length); }
void CViewArea::setHeight(double length) { setSize(1, length); }
void CViewArea::setWidthPercent(double fraction) { setSizePercent(0, fraction); }
void CViewArea::setHeightPercent(double fraction) { setSizePercent(1, fraction); }
void CViewArea::setMinWidth(double length) { setSizeLimit(varMinWidth, length); }
void CViewArea::setMinHeight(double length) { setSizeLimit(varMinHeight, length); }
void CViewArea::setMinWidthPercent(double fraction) { setSizeLimitPercent(0, varMinWidth, fraction); }
void CViewArea::setMinHeightPercent(double fraction) { setSizeLimitPercent(1, varMinHeight, fraction); }
void CViewArea::setMaxWidth(double length) { setSizeLimit(varMaxWidth, length); }
void CViewArea::setMaxHeight(double length) { setSizeLimit(varMaxHeight, length); }
void CViewArea::setMaxWidthPercent(double fraction) { setSizeLimitPercent(0, varMaxWidth, fraction); }
void CViewArea::setMaxHeightPercent(double fraction) { setSizeLimitPercent(1, varMaxHeight, fraction); }
// The axis and the target must belong together: setSizeBalanced and setSizeCompact compare the
// target with that axis's size variable, and treat anything else as a minimum.
void CViewArea::setWidthBalanced() { setSizeBalanced(0, varWidth); }
void CViewArea::setHeightBalanced() { setSizeBalanced(1, varHeight); }
void CViewArea::setWidthCompact() { setSizeCompact(0, varWidth); }
void CViewArea::setHeightCompact() { setSizeCompact(1, varHeight); }
void CViewArea::setWidthCompactPercent(double factor) { setSizeCompactPercent(0, factor); }
void CViewArea::setHeightCompactPercent(double factor) { setSizeCompactPercent(1, factor); }
void CViewArea::setWidthFullSimple() { setSizeFullSimple(0); }
void CViewArea::setHeightFullSimple() { setSizeFullSimple(1); }
// These four bind only the minimum, so mSizeKind keeps the mode that the size itself was given.
void CViewArea::setMinWidthBalanced() { setSizeBalanced(0, varMinWidth); }
void CViewArea::setMinHeightBalanced() { setSizeBalanced(1, varMinHeight); }
void CViewArea::setMinWidthCompact() { setSizeCompact(0, varMinWidth); }
void CViewArea::setMinHeightCompact() { setSizeCompact(1, varMinHeight); }

} // namespace qlx
