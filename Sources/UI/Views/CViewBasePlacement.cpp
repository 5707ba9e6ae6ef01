/*
 * Turns a view's text attributes into settings of its layout area and keeps the view's position in
 * the tree: parent, root, stacking number and opacity. init builds the area from the parent's, so
 * a parent has to be initialised before its children, and the layout handlers need that area to
 * exist. Widths and heights are multiplied by the visual scale when they are set, while
 * percentages become plain fractions. Opacity and disabling spread down to child views, and redraw
 * requests end in the queue of the area's solver.
 */
#include "UI/Views/CViewBasePlacement.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/ELayoutOp.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qlx {

namespace {

constexpr double kRelativeTolerance = 2.220446049250313e-16; // 2^-52

// The tolerance grows with the operands, so values that differ by rounding in the last bit count
// as equal: 1 and 1 + 2^-52 match. Zero matches only zero, because the tolerance shrinks along
// with the other value.
bool isSameDouble(double a, double b) { return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kRelativeTolerance; }

double parseNumber(const CFlexString& text)
{
    return text.isWide() ? parseDoubleW(text.textW()) : parseDoubleA(text.textA());
}

int32_t parseInteger(const CFlexString& text, bool& isValid)
{
    return text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
}

// The value as a number, or fallback when it does not convert to one.
double readNumber(const CAttrValue& value, double fallback)
{
    // Numeric values skip the parser. Text has to convert, and a value of another type gives the
    // fallback.
    if (value.getType() == CAttrValue::kTypeDouble || value.getType() == CAttrValue::kTypeInt)
        return value.getDouble();
    if (value.getType() != CAttrValue::kTypeText)
        return fallback;
    bool isValid = false;
    const CFlexString& text = value.getText();
    const double number = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid ? number : fallback;
}

bool isPercentage(const CFlexString& text) { return text.matchesMask("*%"); }

// Expects a text that isPercentage accepted, since it cuts off the last character unseen: "50%"
// becomes 50 * 0.01 = 0.5.
double parsePercentage(const CFlexString& text) { return parseNumber(text.substring(0, text.length() - 1)) * 0.01; }

// A debug line, extended by " // " and the view's full name when it has one.
void writeViewDebugLine(const CObject& view, const std::string& line)
{
    std::string text = line;
    if (!view.getFullName().isEmpty())
        text += " // " + narrowForDebugLog(view.getFullName());
    writeDebugLog(text.c_str());
}

// The '*' counts as a side character because it stands in the same prefix as the letters, as in
// "*L2".
bool isSideChar(unsigned unit)
{
    return unit == '*' || unit == 'L' || unit == 'l' || unit == 'T' || unit == 't' || unit == 'R' || unit == 'r' ||
           unit == 'B' || unit == 'b';
}

} // namespace

// Reads blank-separated tokens from left to right, each an optional '*' and side letters followed
// by a number. A token without a letter sets the four sides, and '*' adds to the value so far
// instead of replacing it. For example "4 *L2" first makes each side 4 and then left 6. A later
// token therefore overrides or extends an earlier one.
void parseBorderSyntax(const CViewBasePlacement& view, const CFlexString& text, double& left, double& top,
                       double& right, double& bottom, bool round, bool scale)
{
    left = top = right = bottom = 0;
    COwnedArray<CFlexString> tokens;
    text.split(' ', tokens, true, true);
    for (const CFlexString* token : tokens) {
        int sideEnd = 0;
        while (sideEnd < token->length() && isSideChar(token->unitAt(sideEnd)))
            ++sideEnd;
        // A token without a number after its letters, or an empty one, is skipped without a
        // message.
        if (sideEnd == token->length())
            continue;
        int restStart = sideEnd;
        if (token->unitAt(restStart) == '+')
            ++restStart;
        for (int index = restStart; index < token->length(); ++index) {
            const unsigned unit = token->unitAt(index);
            if (!(unit >= '0' && unit <= '9') && unit != '.' && unit != '-') {
                // Parsing ends at the first bad token, such as "L4px", but the sides set by
                // earlier tokens keep their values. The caller gets no error, just a line in the
                // debug log.
                writeViewDebugLine(view, "Invalid border syntax: '" + narrowForDebugLog(text) + "' (2)");
                return;
            }
        }
        double number = parseNumber(token->substring(restStart));
        if (scale)
            number *= view.getVisualScale();
        // Rounding comes after scaling so that the result is a whole number of pixels: 3 at scale
        // 1.25 is 3.75 and becomes 4. In the other order it would stay 3.75.
        if (round)
            number = roundHalfAwayDouble(number);
        bool isAdding = false, hasSide = false;
        bool sides[4] = {}; // left, top, right, bottom
        for (int index = 0; index < sideEnd; ++index) {
            switch (token->unitAt(index)) {
            case '*': isAdding = true; break;
            case 'L': case 'l': sides[0] = hasSide = true; break;
            case 'T': case 't': sides[1] = hasSide = true; break;
            case 'R': case 'r': sides[2] = hasSide = true; break;
            // Only 'B' and 'b' get here, because the prefix holds nothing but characters that
            // isSideChar accepts.
            default: sides[3] = hasSide = true; break;
            }
        }
        double* values[4] = {&left, &top, &right, &bottom};
        for (int side = 0; side < 4; ++side)
            if (!hasSide || sides[side])
                *values[side] = isAdding ? *values[side] + number : number;
    }
}

CViewBasePlacement::~CViewBasePlacement() { delete mArea; }

// Binds attribute names to their handlers, after those of the base class. "z-index", "is-dynamic",
// "is-scrollable" and "unclip-level" have no handler here; init reads them once.
void CViewBasePlacement::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    using P = CViewBasePlacement;
    table.addAttr<&P::attrAlignmentH>("alignment-h");
    table.addAttr<&P::attrAlignmentV>("alignment-v");
    table.addAttr<&P::attrCompactWidth>("compact-width");
    table.addAttr<&P::attrCompactHeight>("compact-height");
    table.addAttr<&P::attrDrawOpacity>("draw-opacity");
    table.addAttr<&P::attrInlineAlignmentH>("inline-alignment-h");
    table.addAttr<&P::attrInlineAlignmentV>("inline-alignment-v");
    table.addAttr<&P::attrInnerBorder>("inner-border");
    table.addAttr<&P::attrIsDisabled>("is-disabled");
    table.addAttr<&P::attrIsHidden>("is-hidden");
    table.addAttr<&P::attrIsInlineVertical>("is-inline-vertical");
    table.addAttr<&P::attrIsNewInlineRow>("is-new-inline-row");
    table.addAttr<&P::attrIsVisible>("is-visible");
    table.addAttr<&P::attrMaxWidth>("max-width");
    table.addAttr<&P::attrMaxHeight>("max-height");
    table.addAttr<&P::attrMinRatioX>("min-ratio-x");
    table.addAttr<&P::attrMinRatioY>("min-ratio-y");
    table.addAttr<&P::attrMinWidth>("min-width");
    table.addAttr<&P::attrMinHeight>("min-height");
    table.addAttr<&P::attrOffsetX>("offset-x");
    table.addAttr<&P::attrOffsetY>("offset-y");
    table.addAttr<&P::attrOpacity>("opacity");
    table.addAttr<&P::attrOuterBorder>("outer-border");
    table.addAttr<&P::attrPlacement>("placement");
    table.addAttr<&P::attrRatioX>("ratio-x");
    table.addAttr<&P::attrRatioY>("ratio-y");
    table.addAttr<&P::attrScrollerWidth>("scroller-width");
    table.addAttr<&P::attrScrollerHeight>("scroller-height");
    table.addAttr<&P::attrSpread>("spread");
    table.addAttr<&P::attrWidth>("width");
    table.addAttr<&P::attrHeight>("height");
}

CErrorChain* CViewBasePlacement::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mIsDebug = getAttrBool("debug");
    mViewName = getFullName();
    const bool isRoot = getAttrBool("is-root-view");
    if (CErrorChain* error = requireWindowSharedData())
        return QLX_PASS_OBJ(error, getFullName());
    delete mArea;
    // Cleared at once because the error returns below leave before a new area exists, and the
    // destructor would otherwise delete the old one a second time.
    mArea = nullptr;
    if (isRoot) {
        // A root view ends the parent chain: it is its own root, has no parent area and starts the
        // stacking numbers at 0.
        mArea = new CViewArea(this, nullptr, false);
        mRootView = this;
        mParentView = nullptr;
        mIsDecorative = getAttrBool("is-decorative");
        mIsDynamic = false;
        mZIndex = 0;
    } else {
        mParentView = dynamic_cast<CViewBasePlacement*>(getParent());
        if (!mParentView)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_init_NoParentView Unable to locate parent view.");
        // The root is copied from the parent rather than searched for, so it is null when the
        // parent has not been through init.
        mRootView = mParentView->mRootView;
        if (!mRootView)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_init_NoRootView Unable to locate root view.");
        mIsScrollable = getAttrBool("is-scrollable");
        mArea = new CViewArea(this, mParentView->mArea, mIsScrollable);
        const CAttrValue* unclip = findAttr("unclip-level");
        const int32_t level = unclip ? unclip->getInt() : 0;
        // An own level other than 0 wins. Otherwise a positive parent level grows by one per
        // generation, so 2 becomes 3, a negative one is passed on unchanged, and 0 leaves the new
        // area as it is.
        if (level != 0) {
            mArea->setUnclipLevel(level);
        } else {
            const int32_t inherited = mParentView->mArea->getUnclipLevel();
            if (inherited > 0)
                mArea->setUnclipLevel(inherited + 1);
            else if (inherited < 0)
                mArea->setUnclipLevel(inherited);
        }
        mIsDecorative = getAttrBool("is-decorative");
        // Being dynamic is inherited from the parent. "is-force-non-dynamic" ends that for this
        // view and, since children look at their parent's flag, for its descendants too unless
        // they ask for it again.
        mIsDynamic = mParentView->mIsDynamic || getAttrBool("is-dynamic");
        if (findAttr("is-force-non-dynamic") && getAttrBool("is-force-non-dynamic"))
            mIsDynamic = false;
        // Needs mParentView, mRootView and mIsDynamic, which are therefore settled above.
        if (CErrorChain* error = initZIndex())
            return QLX_PASS_OBJ(error, getFullName());
    }
    // Both products walk up mParentView, so they can be formed only after the parent link is set.
    updateEffectiveOpacity();
    updateEffectiveDrawOpacity();
    return nullptr;
}

// Accepts a plain number to add to the computed position, or "offset path" to stand relative to
// another view, each with an optional "topmost " in front. With a target at 2500, "10 path" gives
// 2510.
CErrorChain* CViewBasePlacement::initZIndex()
{
    CFlexString text = getAttrString("z-index");
    const bool isTopmost = text.startsWith("topmost ");
    if (isTopmost)
        text = text.substring(8);
    // Marks the number as not yet found. It stays so without a path or when the target is missing,
    // and the computed position below is used.
    mZIndex = -1;
    const int blank = text.findChar(' ');
    if (blank >= 0) {
        const CFlexString path = text.substring(blank + 1);
        if (auto* target = dynamic_cast<CViewBasePlacement*>(findObject(path))) {
            bool isValid = false;
            const int32_t offset = parseInteger(text.substring(0, blank), isValid);
            // Added as unsigned numbers, because signed overflow is undefined in C++ while
            // unsigned addition wraps. An offset that is no number counts as 0.
            mZIndex = static_cast<int32_t>(static_cast<uint32_t>(target->mZIndex) + static_cast<uint32_t>(isValid ? offset : 0));
        } else {
            writeViewDebugLine(*this, "Z-index target not found: " + narrowForDebugLog(path));
        }
    }
    if (mZIndex == -1) {
        const CAttrValue* childBase = mParentView->findAttr(mIsDynamic ? "z-index-dynamic-childs" : "z-index-static-childs");
        // A base of 0 is treated like a missing one, and the parent's own number is used instead.
        const int32_t declaredBase = childBase ? childBase->getInt() : 0;
        uint32_t z = static_cast<uint32_t>(declaredBase != 0 ? declaredBase : mParentView->mZIndex);
        const uint32_t n = static_cast<uint32_t>(mParentView->getChildren().count());
        // The child count keeps siblings in order of creation, and dynamic views start 500 higher
        // than static ones. With a parent at 2000 that has 3 children, a static view gets 2000 +
        // 1000 + 3 = 3003 and a dynamic one 3503.
        z += (mIsDynamic ? 1500u : 1000u) + n;
        // Views directly below the root are spaced 100000 apart, which leaves room for their
        // descendants, who add a little over 1000 or 1500 per level. Under a root at 0 with 3
        // children, a static view gets 1003 + 300000 = 301003.
        if (mParentView == mRootView)
            z += n * 100000u;
        bool isValid = false;
        const int32_t extra = parseInteger(text, isValid);
        if (isValid)
            z += static_cast<uint32_t>(extra);
        mZIndex = static_cast<int32_t>(z);
    }
    // Added last, so it lifts computed and relative positions alike: 301003 becomes 200301003.
    // Children that start from this view's number are lifted with it.
    if (isTopmost)
        mZIndex = static_cast<int32_t>(static_cast<uint32_t>(mZIndex) + 200000000u);
    return nullptr;
}

// The scale belongs to the root area and is shared by the whole tree. It is 1 while the view has
// no area. Handlers multiply by it at the moment an attribute is set, so the stored lengths
// already contain it.
double CViewBasePlacement::getVisualScale() const
{
    return mArea ? mArea->getRoot()->getScaleRecord()[2] : 1.0;
}

// Opacities

void CViewBasePlacement::setOpacity(double opacity)
{
    // Setting the same opacity again costs neither a walk through the children nor a redraw.
    if (isSameDouble(opacity, mOpacity))
        return;
    mOpacity = opacity;
    updateEffectiveOpacity();
    invalidate();
}

void CViewBasePlacement::setDrawOpacity(double drawOpacity)
{
    if (isSameDouble(drawOpacity, mDrawOpacity))
        return;
    mDrawOpacity = drawOpacity;
    updateEffectiveDrawOpacity();
    invalidate();
}

// Multiplies the own opacity by that of each ancestor: 0.5 inside a parent of 0.5 gives 0.25. The
// product is built from the own values, not from the parent's stored product, so it does not
// depend on the order of updates.
void CViewBasePlacement::updateEffectiveOpacity()
{
    double product = 1;
    for (const CViewBasePlacement* view = this; view; view = view->mParentView)
        product *= view->mOpacity;
    // An unchanged product ends the descent, as the children's products cannot have changed
    // through this view either.
    if (isSameDouble(product, mEffectiveOpacity))
        return;
    mEffectiveOpacity = product;
    for (CObject* child : getChildren())
        if (auto* view = dynamic_cast<CViewBasePlacement*>(child))
            view->updateEffectiveOpacity();
}

// Works like updateEffectiveOpacity on a second, separate factor; neither product enters the
// other.
void CViewBasePlacement::updateEffectiveDrawOpacity()
{
    double product = 1;
    for (const CViewBasePlacement* view = this; view; view = view->mParentView)
        product *= view->mDrawOpacity;
    if (isSameDouble(product, mEffectiveDrawOpacity))
        return;
    mEffectiveDrawOpacity = product;
    for (CObject* child : getChildren())
        if (auto* view = dynamic_cast<CViewBasePlacement*>(child))
            view->updateEffectiveDrawOpacity();
}

// Redraw requests

void CViewBasePlacement::invalidate()
{
    // A negative mPreparedPass shuts out redraw requests, and a view that is not effectively
    // visible has nothing to redraw.
    if (mPreparedPass < 0 || !mArea || !mArea->isEffectiveVisible())
        return;
    mPreparedPass = 0;
    // Also makes invalidateRect return early until the flag is cleared, since a full redraw
    // already covers its rectangles.
    mIsFullRedraw = true;
    mArea->getSolver()->queueRedrawArea(mArea);
}

void CViewBasePlacement::invalidateChilds()
{
    // Covers the descendants but not this view, so setDisabled calls invalidate as well. The
    // descent goes on below a child whose own request was ignored.
    for (CObject* child : getChildren())
        if (auto* view = dynamic_cast<CViewBasePlacement*>(child)) {
            view->invalidate();
            view->invalidateChilds();
        }
}

void CViewBasePlacement::invalidateRect(const CAreaRect& rectInView)
{
    if (mPreparedPass < 0 || mIsFullRedraw || !mArea)
        return;
    // Rectangles thinner than this in either direction would cover nothing visible and are dropped
    // before the view is queued.
    if (rectInView.width < 0.00001 || rectInView.height < 0.00001)
        return;
    mPreparedPass = 0;
    const CAreaRect& total = mArea->getTotalRect();
    // Dirty rectangles are stored with the view's total origin added. In a view at (100, 50), the
    // rectangle (5, 5, 20, 10) is kept as (105, 55, 20, 10).
    mDirtyRects.append({rectInView.x + total.x, rectInView.y + total.y, rectInView.width, rectInView.height});
    mArea->getSolver()->queueRedrawArea(mArea);
}

// Disabling

CErrorChain* CViewBasePlacement::setDisabled(bool isDisabled)
{
    if (mIsDisabled == isDisabled)
        return nullptr;
    // Set before the event runs, so that its handlers already see the new state. "mouse-exit" is
    // run on enabling as well as on disabling.
    mIsDisabled = isDisabled;
    if (CErrorChain* error = runEvent("mouse-exit"))
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    invalidateChilds();
    if (CErrorChain* error = updateDisabledState())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Changes nothing in the view itself; it hands the call down to the child views and stops at the
// first error.
CErrorChain* CViewBasePlacement::updateDisabledState()
{
    for (CObject* child : getChildren())
        if (auto* view = dynamic_cast<CViewBasePlacement*>(child))
            if (CErrorChain* error = view->updateDisabledState())
                return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Attributes

CErrorChain* CViewBasePlacement::setAlignment(CAttrValue& value, int axis, bool isInline)
{
    const CFlexString& text = value.getText();
    const char* nearWord = axis == 0 ? "left" : "top";
    const char* farWord = axis == 0 ? "right" : "bottom";
    // The near side is -1, the centre 0 and the far side 1, on both axes. An unknown word returns
    // an error before the area is touched.
    int32_t alignment = 0;
    if (text == nearWord)
        alignment = -1;
    else if (text == farWord)
        alignment = 1;
    else if (!(text == "center")) {
        if (isInline)
            return axis == 0 ? QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrInlineAlignmentH_InvalidAlignment Invalid inline-alignment-h '%1'.", text)
                             : QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrInlineAlignmentV_InvalidAlignment Invalid inline-alignment-v '%1'.", text);
        return axis == 0 ? QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrAlignmentH_InvalidAlignmentH Invalid alignment-h '%1'.", text)
                         : QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrAlignmentV_InvalidAlignmentV Invalid alignment-v '%1'.", text);
    }
    if (isInline)
        axis == 0 ? mArea->setInlineAlignmentH(alignment) : mArea->setInlineAlignmentV(alignment);
    else
        axis == 0 ? mArea->setAlignmentH(alignment) : mArea->setAlignmentV(alignment);
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrAlignmentH(CAttrValue& value) { return setAlignment(value, 0, false); }
CErrorChain* CViewBasePlacement::attrAlignmentV(CAttrValue& value) { return setAlignment(value, 1, false); }
CErrorChain* CViewBasePlacement::attrInlineAlignmentH(CAttrValue& value) { return setAlignment(value, 0, true); }
CErrorChain* CViewBasePlacement::attrInlineAlignmentV(CAttrValue& value) { return setAlignment(value, 1, true); }

CErrorChain* CViewBasePlacement::attrCompactWidth(CAttrValue& value)
{
    // "auto" leaves the current compact width as it is; it does not reset it.
    if (!(value.getText() == "auto"))
        mArea->setCompactWidth(parseNumber(value.getText()) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrCompactHeight(CAttrValue& value)
{
    if (!(value.getText() == "auto"))
        mArea->setCompactHeight(parseNumber(value.getText()) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrDrawOpacity(CAttrValue& value)
{
    const double number = readNumber(value, 1.0);
    // Values outside the range are pulled to its ends, so 1.7 becomes 1. A value that does not
    // convert counts as fully opaque.
    setDrawOpacity(std::clamp(number, 0.0, 1.0));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrOpacity(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    // "50%" and "0.5" give the same opacity.
    setOpacity(std::clamp(isPercentage(text) ? parsePercentage(text) : parseNumber(text), 0.0, 1.0));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrInnerBorder(CAttrValue& value)
{
    double left, top, right, bottom;
    // The inner border is neither rounded nor scaled, the outer border is both, and the spread is
    // scaled only. At scale 1.25 a "3" therefore gives 3, 4 and 3.75.
    parseBorderSyntax(*this, value.getText(), left, top, right, bottom, false, false);
    mArea->setInnerBorderRight(right);
    mArea->setInnerBorderLeft(left);
    mArea->setInnerBorderBottom(bottom);
    mArea->setInnerBorderTop(top);
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrOuterBorder(CAttrValue& value)
{
    double left, top, right, bottom;
    parseBorderSyntax(*this, value.getText(), left, top, right, bottom, true, true);
    mArea->setOuterBorderRight(right);
    mArea->setOuterBorderBottom(bottom);
    mArea->setOuterBorderLeft(left);
    mArea->setOuterBorderTop(top);
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrSpread(CAttrValue& value)
{
    double left, top, right, bottom;
    parseBorderSyntax(*this, value.getText(), left, top, right, bottom, false, true);
    mArea->setSpreadLeft(left);
    mArea->setSpreadRight(right);
    mArea->setSpreadTop(top);
    mArea->setSpreadBottom(bottom);
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrIsDisabled(CAttrValue& value)
{
    if (CErrorChain* error = setDisabled(value.getBool()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrIsHidden(CAttrValue& value)
{
    const bool isHidden = value.getBool();
    // Compares with the area's own visibility, not the effective one, so a view inside a hidden
    // parent can still be switched.
    if (isHidden == !mArea->isOwnVisible())
        return nullptr;
    // Has to come before setVisible, while the area still counts as shown, so that the root can
    // mark the place the view is about to leave. Dynamic views skip this step.
    if (isHidden && !mIsDynamic && mRootView)
        mRootView->invalidateWindowRect(this);
    mArea->setVisible(!isHidden);
    // A weak hide changes the visibility without asking for a new layout.
    if (getAttrBool("is-weak-hide"))
        return nullptr;
    if (CErrorChain* error = updateViewLayout())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrIsVisible(CAttrValue& value)
{
    // Stores the opposite value under "is-hidden", so that showing and hiding are kept in one
    // attribute.
    if (CErrorChain* error = setAttrInt("is-hidden", value.getBool() ? 0 : 1, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrIsInlineVertical(CAttrValue& value)
{
    mArea->setInlineVertical(value.getBool());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrIsNewInlineRow(CAttrValue& value)
{
    mArea->setNewInlineRow(value.getBool());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrMaxWidth(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    // A percentage is passed as a fraction and not scaled, whereas a pixel width is: "50%" gives
    // 0.5, and "200" at scale 1.5 gives 300.
    isPercentage(text) ? mArea->setMaxWidthPercent(parsePercentage(text)) : mArea->setMaxWidth(parseNumber(text) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrMaxHeight(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    isPercentage(text) ? mArea->setMaxHeightPercent(parsePercentage(text)) : mArea->setMaxHeight(parseNumber(text) * getVisualScale());
    return nullptr;
}

// Shared by both axes, with 0 for width and 1 for height. The keywords are tested first, because
// whatever is neither a keyword nor a percentage is parsed as pixels.
CErrorChain* CViewBasePlacement::setMinSize(CAttrValue& value, int axis)
{
    const CFlexString& text = value.getText();
    if (text == "balanced")
        axis == 0 ? mArea->setMinWidthBalanced() : mArea->setMinHeightBalanced();
    else if (text == "compact")
        axis == 0 ? mArea->setMinWidthCompact() : mArea->setMinHeightCompact();
    else if (isPercentage(text))
        axis == 0 ? mArea->setMinWidthPercent(parsePercentage(text)) : mArea->setMinHeightPercent(parsePercentage(text));
    else
        axis == 0 ? mArea->setMinWidth(parseNumber(text) * getVisualScale()) : mArea->setMinHeight(parseNumber(text) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrMinWidth(CAttrValue& value) { return setMinSize(value, 0); }
CErrorChain* CViewBasePlacement::attrMinHeight(CAttrValue& value) { return setMinSize(value, 1); }

CErrorChain* CViewBasePlacement::attrMinRatioX(CAttrValue& value)
{
    // The small fallback applies only to a value that does not convert; a given 0 is passed on as
    // it is.
    mArea->setMinRatioX(readNumber(value, 0.0001));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrMinRatioY(CAttrValue& value)
{
    mArea->setMinRatioY(readNumber(value, 0.0001));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrOffsetX(CAttrValue& value)
{
    // Unlike widths and heights, offsets reach the area without the visual scale.
    mArea->setOffsetX(readNumber(value, 0));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrOffsetY(CAttrValue& value)
{
    mArea->setOffsetY(readNumber(value, 0));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrRatioX(CAttrValue& value)
{
    mArea->setRatioX(readNumber(value, 1));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrRatioY(CAttrValue& value)
{
    mArea->setRatioY(readNumber(value, 1));
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrScrollerWidth(CAttrValue& value)
{
    // A width that does not convert becomes 0, which stays 0 at whatever scale.
    mArea->setScrollerWidth((readNumber(value, 0)) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrScrollerHeight(CAttrValue& value)
{
    mArea->setScrollerHeight((readNumber(value, 0)) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrPlacement(CAttrValue& value)
{
    // A root view has no parent to be placed in, so the attribute is ignored without an error.
    if (!mParentView)
        return nullptr;
    // The position in this table, counted from 1, is the number given to setPlacement: "inline" is
    // 1, "match" 9 and "scroller-p" 12. Reordering the words would change the meaning of the
    // numbers, and a new word also needs a higher loop limit.
    static const char* const kKinds[] = {"inline", "full", "top", "bottom", "left", "right", "overlay",
                                         "window-overlay", "match", "scroller-h", "scroller-v", "scroller-p"};
    const CFlexString& text = value.getText();
    for (int32_t kind = 1; kind <= 12; ++kind) {
        if (!(text == kKinds[kind - 1]))
            continue;
        // The target is found and set before the placement changes, so a wrong path returns an
        // error and leaves the old placement in force.
        if (kind == 9) {
            const CFlexString& matchPath = getAttrString("placement-match");
            auto* target = dynamic_cast<CViewBasePlacement*>(findObject(matchPath));
            if (!target)
                return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrPlacement_InvalidMatch Invalid match '%1'.", matchPath);
            mArea->setMatchTarget(target->mArea);
        }
        mArea->setPlacement(kind);
        return nullptr;
    }
    return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrPlacement_InvalidPlacement Invalid placement '%1'.", text);
}

CErrorChain* CViewBasePlacement::setSize(CAttrValue& value, int axis)
{
    // A view placed by "match" ignores its own width and height, even an invalid one, without an
    // error.
    if (mArea->getPlacementKind() == placementMatch)
        return nullptr;
    const CFlexString text = value.getText();
    // Also guards the look at the first character further down, which needs a text that is not
    // empty.
    if (text.isEmpty())
        return axis == 0 ? QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrWidth_EmptyWidth Width cannot be empty.")
                         : QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrHeight_EmptyHeight Height cannot be empty.");
    if (text == "balanced") {
        axis == 0 ? mArea->setWidthBalanced() : mArea->setHeightBalanced();
        return nullptr;
    }
    if (text == "compact") {
        axis == 0 ? mArea->setWidthCompact() : mArea->setHeightCompact();
        return nullptr;
    }
    const bool isCompactPercent = text.matchesMask("compact *%");
    if (isCompactPercent || text == "full-simple") {
        // An inline view that asks for one of these sizes is first moved to another placement:
        // "top" when the width is set, "left" when the height is.
        if (getAttrString("placement") == "inline")
            if (CErrorChain* error = setAttrText("placement", axis == 0 ? "top" : "left", true))
                return QLX_PASS_OBJ(error, getFullName());
        if (!isCompactPercent) {
            axis == 0 ? mArea->setWidthFullSimple() : mArea->setHeightFullSimple();
            return nullptr;
        }
        COwnedArray<CFlexString> parts;
        text.split(' ', parts, true, true);
        // The mask accepts anything between "compact " and the percent sign, so "compact 10 20%"
        // gets this far and is refused here for its three parts.
        if (parts.count() != 2)
            return axis == 0 ? QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrWidth_BadCompactWidth Invalid compact width syntax '%1'.", text)
                             : QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrWidth_BadCompactHeight Invalid compact height syntax '%1'.", text);
        // "compact 80%" passes on 0.8.
        const double factor = parsePercentage(*parts[1]);
        axis == 0 ? mArea->setWidthCompactPercent(factor) : mArea->setHeightCompactPercent(factor);
        return nullptr;
    }
    const unsigned first = text.unitAt(0);
    // No number starts with these letters, so a misspelled keyword such as "ful" is reported
    // instead of being parsed as a size.
    if (first == 'b' || first == 'c' || first == 'f')
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBasePlacement_attrWidth_BadWidth Invalid width syntax '%1'.", text);
    // "25%" is passed as 0.25, while "120" at scale 1.5 is stored as 180 pixels.
    if (isPercentage(text))
        axis == 0 ? mArea->setWidthPercent(parsePercentage(text)) : mArea->setHeightPercent(parsePercentage(text));
    else
        axis == 0 ? mArea->setWidth(parseNumber(text) * getVisualScale()) : mArea->setHeight(parseNumber(text) * getVisualScale());
    return nullptr;
}

CErrorChain* CViewBasePlacement::attrWidth(CAttrValue& value) { return setSize(value, 0); }
CErrorChain* CViewBasePlacement::attrHeight(CAttrValue& value) { return setSize(value, 1); }

} // namespace qlx
