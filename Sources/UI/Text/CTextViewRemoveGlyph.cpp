// The remove glyph of a removable list: placed at the right end of the hover paragraph, hovered
// with a margin, and a release on it after a press on it takes the item out of the value list.
#include "UI/Text/CTextView.h"

#include "Core/Rounding.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Views/CDrawRect.h"

#include <algorithm>
#include <cmath>

namespace qlx {

// Gives the hovered paragraph of a list a glyph that removes it. The box computed here from the
// highlight rectangle is the shared state: the hover test recomputes it before comparing the
// pointer with it, and a box of zero width means that no glyph is there. The removal changes the
// wrapper and the value list together, so that paragraph indexes and list rows stay in step, and
// then restores the scroll position.
void CTextView::placeRemoveGlyph(bool isDraw)
{
    // Cleared first, so that an early return leaves a box of zero width and the hover test fails.
    mRemoveGlyphBox = {};
    const int32_t hover = mWrapper->mHoverParagraph;
    if (!mRemoveGlyph || !mArea || hover < 0 || hover >= mWrapper->getParagraphCount())
        return;
    const bool isOnSelected = hover == mWrapper->mSelectedParagraph;
    const CDrawRect& highlight = *mDrawRects[isOnSelected ? mSelectedRect : mHoverRect];
    const CImageLayer& glyph = *mRemoveGlyph;
    const double s = getVisualScale();
    const double width = std::trunc((glyph.mWidth + glyph.mExtraWidth) * s * glyph.mInvScale);
    const double height = std::trunc((glyph.mHeight + glyph.mExtraHeight) * s * glyph.mInvScale);
    // The gap to the right edge is 4 scaled pixels: a highlight at 0 that is 200 wide, with a
    // scale of 1 and a glyph 16 wide, puts the left side at 180.
    const CIntRect box{snapToPixel(highlight.fullX + highlight.fullWidth - 4 * s - width),
                       snapToPixel(highlight.fullY + (highlight.fullHeight - height) * 0.5), int32_t(width),
                       int32_t(height)};
    if (isDraw) {
        const CColor* color = mColorSlots->getSlotColor(isOnSelected ? kSelectTextSlot : kTextSlot);
        if (!color)
            return; // nothing to draw it with: not shown
        prepareImage(mRemoveGlyphPrepared, mRemoveGlyph, color, 1.0, false, false);
    }
    mRemoveGlyphBox = box;
}

void CTextView::updateRemoveGlyphHover(double x, double y)
{
    if (!mRemoveGlyph) {
        mIsRemoveGlyphHover = mIsRemoveGlyphPressed = false;
        return;
    }
    placeRemoveGlyph(false);
    const CIntRect& box = mRemoveGlyphBox;
    bool isHover = false;
    if (box.width > 0 && mArea) {
        const CAreaRect& content = mArea->getTotalRect();
        const int64_t px = roundHalfAway(x + content.x), py = roundHalfAway(y + content.y);
        const int64_t margin = roundHalfAway(4 * getVisualScale());
        // Half-open on the far sides: left 180, width 16 and margin 4 accept px from 176 to 199.
        isHover = px >= box.x - margin && py >= box.y - margin && px < box.x + box.width + margin &&
                  py < box.y + box.height + margin;
    }
    if (isHover != mIsRemoveGlyphHover) {
        mIsRemoveGlyphHover = isHover;
        mWrapper->invalidateParagraph(mWrapper->mHoverParagraph);
    }
}

CErrorChain* CTextView::removeHoverParagraph(double x, double y)
{
    mIsRemoveGlyphPressed = false;
    CValueList* list = mValueList.resolve();
    CTextWrapper& w = *mWrapper;
    const int32_t removed = w.mHoverParagraph;
    if (!list || !mArea || removed < 0)
        return nullptr;
    double width = 0, oldHeight = 0, newHeight = 0;
    w.getTextSize(width, oldHeight);
    const bool hasScroller = mIsScrollable;
    const double oldOffset = hasScroller ? getAttrDouble("offset-y") : 0;
    // The list keeps the whole texts of the others: its titles would drop their values.
    COwnedArray<CFlexString> kept;
    itemsWithoutRow(list->getValues(), removed, kept);
    // Selected paragraph 5 becomes 4 when 2 is removed; removing the selected one itself clears
    // the selection.
    if (w.mSelectedParagraph == removed)
        w.mSelectedParagraph = -1;
    else if (w.mSelectedParagraph > removed)
        --w.mSelectedParagraph;
    w.removeParagraph(removed);
    w.mHoverParagraph = -1;
    mIsRemoveGlyphHover = false;
    invalidate();
    if (CErrorChain* error = list->setItems(kept))
        return QLX_PASS_OBJ(error, getFullName());
    w.getTextSize(width, newHeight);
    const double visible = hasScroller && findAttr("ratio-y") ? std::clamp(getAttrDouble("ratio-y"), 0.0, 1.0) : 1.0;
    // The offset is a fraction of the text height, so it is rescaled to keep the same pixels above
    // the view: 0.25 of 400 is 100 pixels, which is 0.3125 of 320. The clamp below stops it at 1
    // minus the visible share.
    const double offset = newHeight > 0 ? oldOffset * oldHeight / newHeight : 0;
    if (CErrorChain* error = setAttrDouble("offset-y", std::clamp(offset, 0.0, std::max(0.0, 1 - visible)), true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateScroller())
        return QLX_PASS_OBJ(error, getFullName());
    const CAreaRect& content = mArea->getTotalRect();
    mPendingHoverX = x + content.x;
    mPendingHoverY = y + content.y;
    return nullptr;
}

} // namespace qlx
