// Docked children (full, top, bottom, left, right) take their share of the free space in child order;
// overlay, window-overlay, match and scroller children lie over something without taking any.
#include "UI/Layout/CViewArea.h"

#include "UI/Layout/CViewAreaAxis.h"

namespace qlx {
namespace {

// The key of a run of like docked children: they share the size offered before the first of them.
struct CDockRun {
    bool isLeftRight = false;
    bool isTopBottom = false;
    int32_t widthKind = 0;
    int32_t heightKind = 0;

    friend bool operator==(const CDockRun&, const CDockRun&) = default;
};

CLayoutExpr varCode(int32_t variableId)
{
    CLayoutExpr code;
    code.pushVar(variableId);
    return code;
}

} // namespace

void CViewArea::buildDockedChildren()
{
    CLayoutExpr offered[2] = {mFreeSize[0], mFreeSize[1]};
    CDockRun run;
    for (CViewArea* childPointer : mChildren) {
        CViewArea& child = *childPointer;
        const EPlacementKind kind = child.mPlacementKind;
        if (!child.mEffectiveVisible || !isDocked(kind))
            continue;
        bool isNewRun = kind == placementFull; // a full child re-takes the size but keeps the run
        if (kind != placementFull) {
            const CDockRun key{kind == placementLeft || kind == placementRight,
                               kind == placementTop || kind == placementBottom, child.mSizeKind[0], child.mSizeKind[1]};
            isNewRun = !(key == run);
            run = key;
        }
        if (isNewRun) {
            offered[0].assign(mFreeSize[0]);
            offered[1].assign(mFreeSize[1]);
        }
        child.mHasSlotCodes = true;
        child.setExpression(varPlaceX, mFreePos[0]);
        child.setExpression(varPlaceY, mFreePos[1]);
        child.setExpression(varPlaceWidth, mFreeSize[0]);
        child.setExpression(varPlaceHeight, mFreeSize[1]);
        // Taken anew, the offered sizes are the place sizes.
        child.setExpression(varOfferedWidth, offered[0], isNewRun ? child.id(varPlaceWidth) : -1);
        child.setExpression(varOfferedHeight, offered[1], isNewRun ? child.id(varPlaceHeight) : -1);

        for (int axis = 0; axis < 2; ++axis) {
            const CAxis& a = kAxes[axis];
            const auto appendOuterSize = [&](CLayoutExpr& code) {
                code.pushVar(child.id(a.size)).pushVar(child.id(a.outerBefore)).op(opAdd);
                code.pushVar(child.id(a.outerAfter)).op(opAdd);
            };
            // The free space shrinks behind a child docked on this axis.
            mFreePos[axis].clear();
            mFreePos[axis].pushVar(child.id(a.placePos));
            if (kind == a.startDock) {
                appendOuterSize(mFreePos[axis]);
                mFreePos[axis].op(opAdd);
            }
            mFreeSize[axis].clear();
            mFreeSize[axis].pushVar(child.id(a.placeSize));
            if (kind == a.startDock || kind == a.endDock) {
                appendOuterSize(mFreeSize[axis]);
                mFreeSize[axis].op(opSub);
            }
            // A child docked at the end sits at the end; one docked at the start at the start; the
            // others follow their own alignment within the place.
            CLayoutExpr position;
            position.pushVar(child.id(a.placePos)).pushVar(child.id(a.outerBefore)).op(opAdd);
            const int32_t alignment = child.mAlignment[axis];
            if (kind == a.endDock) {
                position.pushVar(child.id(a.placeSize));
                appendOuterSize(position);
                position.op(opRound).op(opSub).op(opAdd);
            } else if (kind != a.startDock && alignment != -1) {
                position.pushVar(child.id(a.placeSize));
                appendOuterSize(position);
                position.op(opSub);
                if (alignment == 0)
                    position.op(opHalf);
                position.op(opAdd);
            }
            position.op(opRound);
            child.setExpression(a.pos, position);
        }
    }
}

void CViewArea::buildOverlayChildren()
{
    for (CViewArea* childPointer : mChildren) {
        CViewArea& child = *childPointer;
        const EPlacementKind kind = child.mPlacementKind;
        if (!child.mEffectiveVisible || kind < placementOverlay || kind > placementScrollerP)
            continue;
        const bool isScroller = kind >= placementScrollerH;
        if (isScroller && !mIsScrollable)
            continue; // refused when the kind was set; the scroller variables do not exist here
        CLayoutExpr place[4]; // x, y, width, height
        if (kind == placementOverlay) {
            place[0].assign(mFreePos[0]);
            place[1].assign(mFreePos[1]);
            place[2].assign(mFreeSize[0]);
            place[3].assign(mFreeSize[1]);
        } else {
            const CViewArea& box = isScroller ? *this : *mRoot;
            place[0] = varCode(box.id(varX));
            place[1] = varCode(box.id(varY));
            place[2] = varCode(box.id(varWidth));
            place[3] = varCode(box.id(varHeight));
            if (kind == placementScrollerH)
                place[2].pushVar(id(varScrollerWidth)).op(opSub);
            else if (kind == placementScrollerV)
                place[3].pushVar(id(varScrollerHeight)).op(opSub);
        }
        child.mHasSlotCodes = true;
        child.setExpression(varPlaceX, place[0]);
        child.setExpression(varPlaceY, place[1]);
        child.setExpression(varPlaceWidth, place[2]);
        child.setExpression(varOfferedWidth, place[2], child.id(varPlaceWidth));
        child.setExpression(varPlaceHeight, place[3]);
        child.setExpression(varOfferedHeight, place[3], child.id(varPlaceHeight));

        if (kind == placementMatch) {
            if (const CViewArea* target = child.mMatchTarget)
                for (EAreaVar var : {varX, varY, varWidth, varHeight})
                    child.setExpression(var, varCode(target->id(var)));
            continue;
        }
        for (int axis = 0; axis < 2; ++axis) {
            const CAxis& a = kAxes[axis];
            // Scrollers sit at the right and bottom edges: scroller-h along the bottom, scroller-v
            // along the right, scroller-p in the corner.
            const bool isAtEnd = axis == 0 ? kind == placementScrollerV || kind == placementScrollerP
                                           : kind == placementScrollerH || kind == placementScrollerP;
            CLayoutExpr position = varCode(child.id(a.placePos));
            if (!isScroller)
                position.pushVar(child.id(a.outerBefore)).op(opAdd);
            else if (isAtEnd)
                position.pushVar(child.id(a.placeSize)).op(opAdd).pushVar(child.id(a.size)).op(opSub);
            child.setExpression(a.pos, position);
        }
    }
}

} // namespace qlx
