// CViewBasePlacement: the lowest view level: the view's layout area (owned), its place in the tree
// (parent view, root view, z-index), the decorative, dynamic, scrollable and disabled flags, the two
// opacities, the 31 placement attributes and the redraw requests. User-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CObject.h"
#include "UI/Layout/CAreaRect.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <cstdint>

namespace qlx {

class CView;
class CViewArea;

class CViewBasePlacement : public CObject, public CViewAreaUpdateHandler {
public:
    CViewBasePlacement() = default;
    ~CViewBasePlacement() override;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;

    // Disabling: the flag, then "mouse-exit", a redraw of the subtree and updateDisabledState.
    [[nodiscard]] virtual CErrorChain* setDisabled(bool isDisabled);

    // The placement attributes.
    [[nodiscard]] virtual CErrorChain* attrAlignmentH(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrAlignmentV(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrCompactWidth(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrCompactHeight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrDrawOpacity(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrInlineAlignmentH(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrInlineAlignmentV(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrInnerBorder(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsDisabled(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsHidden(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsInlineVertical(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsNewInlineRow(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsVisible(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMaxWidth(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMaxHeight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMinRatioX(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMinRatioY(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMinWidth(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMinHeight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrOffsetX(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrOffsetY(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrOpacity(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrOuterBorder(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrPlacement(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrRatioX(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrRatioY(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrScrollerWidth(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrScrollerHeight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrSpread(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrWidth(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrHeight(CAttrValue& value);

    // Layout hooks that CView implements.
    // Flags the whole window for redraw, dropping the cached draw lists that hold view.
    virtual void invalidateWindowRect(CViewBasePlacement* view) = 0;
    // Runs the layout pass of the window and refreshes the mouse-over view.
    [[nodiscard]] virtual CErrorChain* updateViewLayout() = 0;
    // Runs after the disabled flag of this view or an ancestor changed; the default visits the
    // child views.
    [[nodiscard]] virtual CErrorChain* updateDisabledState();

    // Redraw requests, kept until the next render pass takes the window's redraw queue.
    void invalidate();
    void invalidateChilds();
    void invalidateRect(const CAreaRect& rectInView);

    // Opacities: a new own value (0..1) and the products down the tree.
    void setOpacity(double opacity);
    void setDrawOpacity(double drawOpacity);
    void updateEffectiveOpacity();
    void updateEffectiveDrawOpacity();

    // The visual scale of the window (bitmap pixels per layout unit); 1 without an area.
    double getVisualScale() const;

    // The view or one of its parent views is disabled.
    bool isDisabledInTree() const;

    int32_t mPreparedPass = 0; // render pass of the last prepareDraw; -1 while it runs; 0: run again
    CInlineArray<CAreaRect> mDirtyRects; // window pixels; two inline
    double mDrawOpacity = 1.0;
    double mEffectiveDrawOpacity = 1.0;
    bool mIsDecorative = false;
    bool mIsDisabled = false;
    bool mIsDynamic = false;
    bool mIsFullRedraw = false;
    bool mIsScrollable = false;
    double mOpacity = 1.0;
    double mEffectiveOpacity = 1.0;
    CViewBasePlacement* mParentView = nullptr; // null exactly for a root view
    CViewBasePlacement* mRootView = nullptr;   // a root view points to itself
    CViewArea* mArea = nullptr;                // owned
    int32_t mZIndex = 0;

private:
    // Fails unless "ui.window-shared-data" is there.
    [[nodiscard]] CErrorChain* requireWindowSharedData();
    [[nodiscard]] CErrorChain* initZIndex();
    [[nodiscard]] CErrorChain* setSize(CAttrValue& value, int axis);
    [[nodiscard]] CErrorChain* setMinSize(CAttrValue& value, int axis);
    [[nodiscard]] CErrorChain* setAlignment(CAttrValue& value, int axis, bool isInline);
};

// The border syntax ("8 L0", "*L2"): tokens of side characters (L, T, R, B in either case, "*" to
// add) and a number; a token without side applies to all four. With scale the numbers are times the
// view's visual scale, with round rounded half away from zero. Bad text writes a debug line naming
// the view and stops; the sides read so far keep their values.
void parseBorderSyntax(const CViewBasePlacement& view, const CFlexString& text, double& left, double& top,
                       double& right, double& bottom, bool round, bool scale);

} // namespace qlx
