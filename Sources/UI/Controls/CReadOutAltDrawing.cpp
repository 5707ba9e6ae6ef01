// The box's line: glyph positions from the font, the mapping between x and characters, the scroll
// that keeps the cursor in view, the cursor and selection rectangles, and the glyphs prepared and
// drawn with an ellipsis in front of an overflowing text at rest.
#include "UI/Controls/CReadOutAlt.h"

#include "Core/Rounding.h"
#include "Other/Font/CFont.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr uint32_t kQuestionMark = 63;
constexpr uint32_t kFullStop = 46;
constexpr uint32_t kBlank = 32;
constexpr double kEnterFraction = 0.6; // a character is entered from its left 60 %

} // namespace

const CFont* CReadOutAlt::regularStyle() const { return mFont ? mFont->getFont(CFontObject::kRegular) : nullptr; }

CImageLayer* CReadOutAlt::glyphFor(uint32_t code, bool& isReplacement) const
{
    isReplacement = false;
    const CFont* style = regularStyle();
    if (!style)
        return nullptr;
    if (CImageLayer* glyph = style->findGlyph(code))
        return glyph;
    // Stays true even when the font has no "?" either and the result is null, so callers must test
    // the pointer and not the flag.
    isReplacement = true;
    return style->findGlyph(kQuestionMark);
}

CAreaRect CReadOutAlt::innerBox() const
{
    // Without an area the box is empty. The result is relative to the view and does not contain
    // the area's own x and y; prepareDraw adds those for window pixels.
    if (!mArea)
        return {};
    const double left = mArea->getValue(varInnerLeft), top = mArea->getValue(varInnerTop);
    const CAreaRect& area = mArea->getTotalRect();
    return {left, top, area.width - left - mArea->getValue(varInnerRight),
            area.height - top - mArea->getValue(varInnerBottom)};
}

void CReadOutAlt::layoutText()
{
    const CFont* style = regularStyle();
    const int32_t n = mEditText.length();
    // Even without a font one entry remains, so that charX and charIndexAt have a valid position
    // 0.
    mGlyphX.clear();
    *mGlyphX.add() = 0;
    mOriginX = mTextTop = mBaseline = mTextWidth = mTextHeight = mLeftClip = 0;
    if (!style) {
        setDrawRect(mTextRect, 0, 0, 0, 0);
        return;
    }
    const double s = getVisualScale();
    mTextHeight = (style->getAscent() + style->getDescent()) * s;
    // One entry per character plus one for the end. Advances of 8, 6 and 7 give 0, 8, 14, 21. A
    // character without any glyph still gets its entry, with no width, which keeps indices and
    // text positions in step.
    mGlyphX.clear();
    for (int32_t i = 0; i < n; ++i) {
        *mGlyphX.add() = mTextWidth;
        bool isReplacement = false;
        if (const CImageLayer* glyph = glyphFor(mEditText.unitAt(i), isReplacement))
            mTextWidth += CFont::lineAdvance(*glyph, s, i == n - 1);
    }
    *mGlyphX.add() = mTextWidth;

    const CAreaRect box = innerBox();
    int32_t alignH = mAlignH;
    // A line that is too wide is right-aligned whatever the attribute says, so its end is in view
    // at rest. mLeftClip is set only in this case, and a value other than 0 tells updateCursorRect
    // and prepareDraw that the line overflows.
    if (mTextWidth > box.width) {
        mLeftClip = box.x;
        alignH = 1;
    }
    // Right alignment leaves 2 * s free, the width of the cursor, so it still fits behind the last
    // character. With a box at 5, 90 wide, text of 40 and scale 1, the origin is 30 centred, 53
    // right and 5 left; an overflowing text of 120 starts at -27.
    mOriginX = alignH == 0 ? box.x + (box.width - mTextWidth) * 0.5
               : alignH == 1 ? box.x + box.width - 2 * s - mTextWidth
                             : box.x;
    mTextTop = mAlignV == 0 ? box.y + (box.height - mTextHeight) * 0.5
               : mAlignV == 1 ? box.y + box.height - mTextHeight
                              : box.y;
    mBaseline = mTextTop + style->getAscent() * s;
    setDrawRect(mTextRect, box.x, box.y, box.width, box.height);
    // Both rectangles depend on the origin and glyph positions just computed. The cursor goes
    // first because it settles mScroll, which the selection uses.
    updateCursorRect(false);
    updateSelectionRect();
}

double CReadOutAlt::charX(int32_t position, bool withScroll) const
{
    const double base = mOriginX + (withScroll ? mScroll : 0);
    // Position -1, no cursor, maps to the same x as position 0.
    if (position < 0)
        return base;
    // Positions past the last entry give the end of the text. updateCursorRect relies on this when
    // it asks for the position after the cursor at the end.
    return base + (position < mGlyphX.count() ? mGlyphX[position] : mTextWidth);
}

int32_t CReadOutAlt::charIndexAt(double x, bool withScroll) const
{
    const double base = mOriginX + (withScroll ? mScroll : 0);
    if (x < base)
        return 0;
    // Bounded by both the text and the laid-out entries, because the two can differ in length, as
    // they do when there is no font.
    const int32_t n = std::min(mEditText.length(), mGlyphX.count() - 1);
    // For a first character 10 pixels wide at the base, an x of 5 gives position 0 and an x of 6
    // gives position 1.
    for (int32_t i = 0; i < n; ++i)
        if (x < base + mGlyphX[i] + (mGlyphX[i + 1] - mGlyphX[i]) * kEnterFraction)
            return i;
    return mEditText.length();
}

void CReadOutAlt::invalidateArea(const CAreaRect& rect)
{
    if (!rect.isEmpty())
        invalidateRect(rect);
}

void CReadOutAlt::setCursor(int32_t cursor, int32_t anchor, int32_t end, bool keepScreenPosition)
{
    const int32_t length = mEditText.length();
    cursor = std::clamp(cursor, -1, length);
    // A moved cursor is shown at once and the next blink is marked to be skipped, so it does not
    // vanish while it travels.
    if (cursor != mCursor) {
        mIsCursorVisible = true;
        mIsSkipNextBlink = true;
    }
    const bool isScrollKept = keepScreenPosition && mScroll != 0;
    // Must be read before mCursor changes. If the line was laid out again before this call, both x
    // values use the new layout: an 8 pixel character typed into a right-aligned overflowing line
    // moves the origin 8 to the left, and the cursor step adds 8 to the scroll, so the text to its
    // left stays put.
    const double oldX = charX(mCursor, false);
    mCursor = cursor;
    mAnchor = std::clamp(anchor, -1, length);
    mSelectionEnd = std::clamp(end, -1, length);
    if (isScrollKept) {
        mScroll += charX(mCursor, false) - oldX;
        invalidate();
    }
    // Brings the scroll back into its limits and may change it again, so the selection has to
    // follow.
    updateCursorRect(false);
    updateSelectionRect();
}

void CReadOutAlt::updateCursorRect(bool forceRedraw)
{
    const double s = getVisualScale();
    double scroll = 0;
    CAreaRect rect;
    if (mCursor >= 0) {
        const double c = charX(mCursor, false);
        scroll = mScroll;
        // Scrolls right just far enough to bring a cursor left of the clip edge back to that edge.
        if (c + scroll < mLeftClip)
            scroll = mLeftClip - c;
        // Stops the line from leaving a gap at its left: with the clip at 5 and the origin at -27,
        // the scroll cannot exceed 32.
        if (mLeftClip != 0 && mLeftClip < scroll + mOriginX)
            scroll = mLeftClip - mOriginX;
        // The furthest right the cursor may stand: the end of the line at rest less the character
        // after the cursor, plus the cursor width. With the end at 93 and scale 1 that is 95 at
        // the end of the text and 87 in front of an 8 pixel character, which thus stays visible.
        const double limit = charX(mEditText.length(), false) + c - charX(mCursor + 1, false) + 2 * s;
        if (scroll + c > limit)
            scroll = limit - c;
        rect = {c - 1 + scroll, mTextTop, 2 * s, mTextHeight};
        // The limit above is applied last and can push the cursor out at the left again; then it
        // gets no rectangle.
        if (rect.x < mLeftClip - 2 * s)
            rect = {};
    }
    // A new scroll shifts every glyph, so redrawing the cursor's own area would not be enough.
    if (scroll != mScroll) {
        mScroll = scroll;
        invalidate();
    }
    if (!rect.isSameAs(mCursorBox)) {
        // The old place is invalidated as well as the new one, or the inverted cursor would remain
        // there.
        invalidateArea(mCursorBox);
        mCursorBox = rect;
        setDrawRect(mCursorRect, rect.x, rect.y, rect.width, rect.height);
        invalidateArea(mCursorBox);
    } else if (forceRedraw) {
        invalidateArea(mCursorBox);
    }
}

void CReadOutAlt::updateSelectionRect()
{
    CAreaRect rect;
    if (hasSelection()) {
        const double xa = charX(selectionStart(), true), xb = charX(selectionStop(), true);
        const double x = std::max(mLeftClip, xa);
        rect = {x, mTextTop, xb - x, mTextHeight};
        if (!rect.isEmpty() && mArea) {
            const CAreaRect& area = mArea->getTotalRect();
            // The insets are rounded to whole pixels here, 2.5 to 3, whereas innerBox keeps the
            // fractions.
            const double left = roundHalfAwayDouble(mArea->getValue(varInnerLeft));
            const double top = roundHalfAwayDouble(mArea->getValue(varInnerTop));
            const CAreaRect inner{left, top, area.width - left - roundHalfAwayDouble(mArea->getValue(varInnerRight)),
                                  area.height - top - roundHalfAwayDouble(mArea->getValue(varInnerBottom))};
            if (inner.isEmpty())
                rect = {};
            else
                rect.intersect(inner);
        }
    }
    if (rect.isSameAs(mSelectionBox))
        return;
    invalidateArea(mSelectionBox);
    mSelectionBox = rect;
    setDrawRect(mSelectionRect, rect.x, rect.y, rect.width, rect.height);
    invalidateArea(mSelectionBox);
}

bool CReadOutAlt::prepareDraw()
{
    // Editing shares the hover colours, so the box keeps them when the mouse leaves during an
    // edit.
    mColorSlots->setState(mIsEditing || mIsHover ? CFlexString("Hover") : CFlexString());
    // The placements are rebuilt for each preparation. Without a font the list stays empty and
    // draw has no glyphs to show.
    mPlacements.clear();
    const CFont* style = regularStyle();
    if (!style)
        return true;
    mColorSlots->update();
    const CColor* color = mColorSlots->getSlotColor(kTextSlot);
    const double s = getVisualScale();
    double clip = mLeftClip;
    CImageLayer* fullStop = nullptr;
    double dotAdvance = 0;
    // The ellipsis belongs to an overflowing line at rest only. Room for three dots is kept free
    // at the left: an advance of 4.7 is floored to 4 and moves the clip 12 pixels in.
    if (!mIsEditing && mLeftClip != 0)
        if ((fullStop = style->findGlyph(kFullStop))) {
            dotAdvance = std::floor(fullStop->mAdvance * fullStop->mInvScale * s);
            clip += 3 * dotAdvance;
        }
    const CAreaRect area = mArea ? mArea->getTotalRect() : CAreaRect{};
    const int32_t y = snapToPixel(mBaseline + area.y);
    double firstInk = 0;
    bool hasInk = false;
    for (int32_t i = 0; i < mEditText.length(); ++i) {
        const double x = charX(i, true);
        // At rest a character that starts left of the clip is left out whole, so nothing shows
        // under the dots. While editing it is kept, and the clip rectangle in draw cuts it.
        if (!mIsEditing && x < clip)
            continue;
        bool isReplacement = false;
        CImageLayer* glyph = glyphFor(mEditText.unitAt(i), isReplacement);
        if (!glyph)
            continue;
        SPlacement& placement = *mPlacements.append({snapToPixel(x + area.x), y, nullptr});
        // A replacement "?" is prepared with 0.5 instead of 1.0, which sets it apart from a real
        // question mark.
        prepareImage(placement.layer, glyph, color, isReplacement ? 0.5 : 1.0, true, false);
        // Blanks at the cut are passed over, so the dots stand directly in front of the first
        // visible character.
        if (!hasInk && mEditText.unitAt(i) != kBlank) {
            hasInk = true;
            firstInk = x;
        }
    }
    if (fullStop && hasInk)
        for (int j = 1; j <= 3; ++j) {
            SPlacement& dot = *mPlacements.append({snapToPixel(area.x + firstInk - j * dotAdvance), y, nullptr});
            prepareImage(dot.layer, fullStop, color, 1.0, true, false);
        }
    return true;
}

void CReadOutAlt::draw(CSector& sector)
{
    CIntRect clip;
    if (clipDrawRectToSector(*mDrawRects[mTextRect], sector, clip)) {
        const CIntRect& grid = sector.mGridRect;
        // Placements are in window pixels, so the sector's grid origin is subtracted. An entry
        // whose layer is null is skipped.
        for (const SPlacement& placement : mPlacements)
            if (placement.layer)
                sector.mTarget->drawPreparedLayer(*placement.layer, placement.x - grid.x, placement.y - grid.y, clip);
    }
    if (!mIsEditing)
        return;
    // Drawn after the glyphs, because inverting acts on what is already in the sector. A selection
    // takes the place of the cursor, which therefore does not blink while text is selected.
    if (hasSelection())
        invertDrawRect(sector, mSelectionRect);
    else if (mCursor >= 0 && mIsCursorVisible)
        invertDrawRect(sector, mCursorRect);
}

} // namespace qlx
