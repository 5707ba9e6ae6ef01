// The layout node of one view. Its box, borders, limits, compact size, slot and scroll state are
// variables of the window's CLayoutSolver; the setters give them expressions or values, the layout
// pass places the children of queued areas, and the clip update turns the variables into the total
// and clip rectangles that are reported to the view's CViewAreaUpdateHandler.
//
// A view creates its area (the root area of a window creates the solver and the scale record) and
// deletes it after its children's areas. User-interface thread only.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "UI/Layout/CAreaQueue.h"
#include "UI/Layout/CAreaRect.h"
#include "UI/Layout/CInlineRow.h"
#include "UI/Layout/CLayoutExpr.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/EAreaVar.h"
#include "UI/Layout/EPlacementKind.h"

#include <cstdint>

namespace qlx {

class CViewAreaUpdateHandler;
struct SAreaAxis;

class CViewArea : public CCheckedObject {
public:
    // The pass runs at most this many cycles in one call; the rest waits for the next call.
    static constexpr int kMaxPassCycles = 64;

    // parent null makes a root area. A child joins the end of its parent's children and queues the
    // parent for re-layout.
    CViewArea(CViewAreaUpdateHandler* handler, CViewArea* parent, bool isScrollable);
    // Leaves every queue and batch and its parent (queued for re-layout); children must be gone.
    ~CViewArea() override;
    CViewArea(const CViewArea&) = delete;
    CViewArea& operator=(const CViewArea&) = delete;

    // Tree and state
    CViewArea* getParent() const { return mParent; }
    CViewArea* getRoot() const { return mRoot; }
    CLayoutSolver* getSolver() const { return mSolver; }
    int getChildCount() const { return mChildren.count(); }
    CViewArea* getChild(int index) const { return mChildren[index]; }
    CViewAreaUpdateHandler* getUpdateHandler() const { return mUpdateHandler; }
    bool isScrollable() const { return mIsScrollable; }
    bool isScrollerChild() const { return mIsScrollerChild; }
    bool isOwnVisible() const { return mOwnVisible; }
    bool isEffectiveVisible() const { return mEffectiveVisible; }
    EPlacementKind getPlacementKind() const { return mPlacementKind; }
    int32_t getAlignmentH() const { return mAlignment[0]; }
    int32_t getAlignmentV() const { return mAlignment[1]; }
    int32_t getInlineAlignmentH() const { return mInlineAlignment[0]; }
    int32_t getInlineAlignmentV() const { return mInlineAlignment[1]; }
    bool isInlineVertical() const { return mIsInlineVertical; }
    bool isNewInlineRow() const { return mIsNewInlineRow; }
    bool isAutoCompactWidth() const { return mAutoCompact[0]; }
    bool isAutoCompactHeight() const { return mAutoCompact[1]; }
    // 0 never set, 1 balanced, 2 compact, 3 compact N%, 4 full-simple, 5 pixels, 6 percent.
    int32_t getWidthKind() const { return mSizeKind[0]; }
    int32_t getHeightKind() const { return mSizeKind[1]; }
    int32_t getUnclipLevel() const { return mUnclipLevel; }
    double getMinRatioX() const { return mMinRatio[0]; }
    double getMinRatioY() const { return mMinRatio[1]; }
    CViewArea* getMatchTarget() const { return mMatchTarget; }
    // Whether the area still waits in the re-layout batch that the pass works through.
    bool isInRelayoutBatch() const { return mRelayoutBatch.queue != nullptr; }

    // Variables: ids and current values.
    int32_t getVarId(EAreaVar var) const { return mVarIds[var]; }
    double getValue(EAreaVar var) const { return mVarRecords[var]->value(); }
    int32_t getScaleVarId() const { return mScaleVarId; }
    int32_t getPixelVarId() const { return mPixelVarId; }
    double getVisualScale() const { return mScaleVarRecord->value(); }
    int getRowCount() const { return mRows.count(); }
    const CInlineRow& getRow(int index) const { return mRows[index]; }
    // {pixel factor J, 1 / J, visual scale L, 1 / L}, shared by the window's areas; the window writes
    // it before it calls setScale.
    double* getScaleRecord() const { return mScaleRecord; }

    // Rectangles, window pixels. The root's clip rectangle holds the requested window size from
    // setWidth and setHeight until the next clip update.
    const CAreaRect& getClipRect() const { return mClipRect; }
    const CAreaRect& getTotalRect() const { return mTotalRect; }

    // The variable = round(value x visual scale) (round) or value x visual scale, following the scale;
    // divide first divides value by the current scale. Zero makes the constant 0.
    void setVariableScaled(EAreaVar var, double value, bool round, bool divide);
    // Five debug-log lines: compact size, box, inner and outer borders, slot and offered size.
    void dump(const CFlexString& prefix) const;

    // Placement, alignment and inline flow; each queues the parent or the area for re-layout.
    void setPlacement(int32_t kind);
    void setAlignmentH(int32_t alignment); // -1 left, 0 centre, 1 right
    void setAlignmentV(int32_t alignment); // -1 top, 0 centre, 1 bottom
    void setInlineAlignmentH(int32_t alignment);
    void setInlineAlignmentV(int32_t alignment);
    void setInlineVertical(bool isVertical);
    void setNewInlineRow(bool isNewRow);
    // The area whose box a match-placed area takes; cleared when that area is destroyed.
    void setMatchTarget(CViewArea* target);

    // Borders (inner: logical pixels; outer: window pixels), bound to the visual scale.
    void setInnerBorderBottom(double length);
    void setInnerBorderLeft(double length);
    void setInnerBorderRight(double length);
    void setInnerBorderTop(double length);
    void setOuterBorderBottom(double length);
    void setOuterBorderLeft(double length);
    void setOuterBorderRight(double length);
    void setOuterBorderTop(double length);
    // A fixed compact size (window pixels); the automatic one is off from then on.
    void setCompactWidth(double length);
    void setCompactHeight(double length);
    // Scrollable areas only; others ignore the calls.
    void setScrollerWidth(double length);
    void setScrollerHeight(double length);
    void setOffsetX(double fraction);
    void setOffsetY(double fraction);
    void setRatioX(double ratio);
    void setRatioY(double ratio);
    // Lower bounds of the ratios, kept within [0.0001, 1].
    void setMinRatioX(double ratio);
    void setMinRatioY(double ratio);
    // How far the drawn rectangle reaches beyond the box (window pixels, stored logical).
    void setSpreadBottom(double length);
    void setSpreadLeft(double length);
    void setSpreadRight(double length);
    void setSpreadTop(double length);
    // The spreads in window pixels at the current scale.
    double getSpreadLeft() const;
    double getSpreadRight() const;
    double getSpreadTop() const;
    // -2 cut by the window only, -1 by scrollable ancestors only, N > 0 free of the N nearest.
    void setUnclipLevel(int32_t level);
    void setVisible(bool isVisible);
    // The window's visual scale L and pixel factor J (on any area of the window).
    void setScale(double visualScale, double pixelFactor);
    // The next clip update reports the area even when its rectangles did not change.
    void setForceClipUpdate() { mForceClipUpdate = true; }

    // Sizes in window pixels or as fractions of the offered size.
    void setWidth(double length);
    void setHeight(double length);
    void setWidthPercent(double fraction);
    void setHeightPercent(double fraction);
    void setMinWidth(double length);
    void setMinHeight(double length);
    void setMinWidthPercent(double fraction);
    void setMinHeightPercent(double fraction);
    void setMaxWidth(double length);
    void setMaxHeight(double length);
    void setMaxWidthPercent(double fraction);
    void setMaxHeightPercent(double fraction);
    // Automatic sizes.
    void setWidthBalanced();
    void setHeightBalanced();
    void setWidthCompact();
    void setHeightCompact();
    void setWidthCompactPercent(double factor);
    void setHeightCompactPercent(double factor);
    void setWidthFullSimple();
    void setHeightFullSimple();
    void setMinWidthBalanced();
    void setMinHeightBalanced();
    void setMinWidthCompact();
    void setMinHeightCompact();

    // The layout pass of the whole window: places the children of queued areas, updates the clip
    // areas of changed ones and lets views measure themselves, until the queues stay empty.
    [[nodiscard]] CErrorChain* updateLayout();
    // The clip update: recomputes the rectangles and reports them when they changed.
    [[nodiscard]] CErrorChain* updateClipArea();

    // The area's index in its solver, for as long as the area lives.
    int32_t getAreaIndex() const { return mAreaIndex; }

private:
    using CAxis = SAreaAxis;
    static const CAxis kAxes[2];

    int32_t id(EAreaVar var) const { return mVarIds[var]; }
    double value(EAreaVar var) const { return mVarRecords[var]->value(); }
    int32_t constant(double x) const { return mSolver->addConstant(x); }
    bool isRoot() const { return mRoot == this; }
    void queueRelayoutOf(CViewArea* area) const;
    void setExpression(EAreaVar var, const CLayoutExpr& code) { mSolver->setExpression(id(var), code); }
    // The same where code is the code the variable model was given last (-1 for none): the place
    // codes of a child repeat its own and those of the child before.
    void setExpression(EAreaVar var, const CLayoutExpr& code, int32_t model)
    {
        if (model >= 0)
            mSolver->copyExpression(id(var), model, code);
        else
            setExpression(var, code);
    }
    void deleteRows();
    void releaseBatches();

    // Setters shared by both axes (axis 0 horizontal, 1 vertical).
    void setAlignment(int axis, int32_t alignment);
    void setCompactSize(int axis, double length);
    void setRatio(int axis, double ratio);
    void setMinRatio(int axis, double ratio);
    void setSpread(double& spread, double length);
    void setSizeLimit(EAreaVar var, double length);
    void setSizeLimitPercent(int axis, EAreaVar var, double fraction);
    void setSize(int axis, double length);
    void setSizePercent(int axis, double fraction);
    void setSizeBalanced(int axis, EAreaVar target);
    void setSizeCompact(int axis, EAreaVar target);
    void setSizeCompactPercent(int axis, double factor);
    void setSizeFullSimple(int axis);
    void updateVisibility();

    // The layout pass.
    [[nodiscard]] CErrorChain* processLayoutQueues();
    void prefetchChildren() const;
    void relayout();
    void buildInlineRow(int32_t first, int32_t last);
    void placeInlineRows();
    void alignInlineBlock();
    void resetFreeSpace(bool inside);
    void detachChildPositions();
    void buildDockedChildren();
    void buildOverlayChildren();
    void buildCompactSize(int axis);
    void buildCompactWidth() { buildCompactSize(0); }
    void buildCompactHeight() { buildCompactSize(1); }
    bool appendRowsMainMax(CLayoutExpr& code) const;
    bool appendRowsCrossSum(CLayoutExpr& code) const;
    void appendSizeTerm(CLayoutExpr& code, int axis) const;

    // The clip update.
    void prefetchForClipUpdate() const;
    [[nodiscard]] CErrorChain* reportEmpty();
    void computeRects(CAreaRect& clip, CAreaRect& total) const;
    [[nodiscard]] CErrorChain* clipToAncestors(CAreaRect& clip, int32_t level, bool& restart);
    [[nodiscard]] CErrorChain* clipToScrollAncestors(CAreaRect& clip, bool& restart);
    void clipToRoot(CAreaRect& clip) const;
    static void cutByParent(const CViewArea& child, const CViewArea& parent, CAreaRect& clip);

    // What the clip update and the parent's re-layout read of every area comes first, in the order
    // they read it, so that a pass over 10 000 areas touches few cache lines of each.
    CViewArea* mParent = nullptr;
    CLayoutSolver* mSolver = nullptr;
    CViewArea* mRoot = nullptr;
    CViewAreaUpdateHandler* mUpdateHandler = nullptr;
    CLayoutVariable* mScaleVarRecord = nullptr;
    EPlacementKind mPlacementKind = placementNone;
    int32_t mUnclipLevel = 0;
    int32_t mSizeKind[2] = {0, 0};
    int32_t mAlignment[2] = {0, 0};
    int32_t mInlineAlignment[2] = {0, 0};
    bool mIsScrollable = false;
    bool mAutoCompact[2] = {true, true};
    bool mIsInlineVertical = false;
    bool mIsNewInlineRow = false;
    bool mIsScrollerChild = false;
    bool mHasSlotCodes = false; // the parent's pass gave the slot, offered and position variables codes
    bool mForceClipUpdate = false;
    // A scrollable area reports a change of its content's length as well: its scrollers follow it.
    double mReportedCompactWidth = 0, mReportedCompactHeight = 0;
    bool mOwnVisible = true;
    bool mEffectiveVisible = true;
    int32_t mAreaIndex = -1;
    CAreaRect mClipRect;
    CAreaRect mTotalRect;
    double mSpreadBottom = 0; // logical pixels
    double mSpreadLeft = 0;
    double mSpreadRight = 0;
    double mSpreadTop = 0;
    // An area is in one changed batch but while a report starts a pass of its own.
    CInlineArray<CAreaQueueSlot, sizeof(CAreaQueueSlot)> mChangedBatches;
    CAreaQueueSlot mRelayoutBatch;
    int32_t mVarIds[kScrollableVarCount];
    CLayoutVariable* mVarRecords[kScrollableVarCount] = {};

    CAreaQueueSlot mCompactSizeBatch;
    CInlineArray<CViewArea*> mChildren;
    CInlineArray<CInlineRow> mRows;
    CViewArea* mMatchTarget = nullptr;
    CInlineArray<CViewArea*, sizeof(CViewArea*)> mMatchFollowers; // areas whose target this is
    double mMinRatio[2] = {0.0001, 0.0001};
    int32_t mScaleVarId = -1;
    int32_t mPixelVarId = -1;
    CLayoutVariable* mPixelVarRecord = nullptr;
    double* mScaleRecord = nullptr;
    CLayoutExpr mFreePos[2];  // freeX, freeY: the space still free for children during a re-layout
    CLayoutExpr mFreeSize[2]; // freeWidth, freeHeight
};

} // namespace qlx
