/*
 * Turns a one-line title into positioned glyph and image runs and paints them. The attribute
 * handlers store font and text, and updateCompactSize measures them into mTextWidth and
 * mTextHeight. prepareDraw then has layoutCopy fill mRuns, more than once when there is a shadow,
 * and draw replays that list. measureText, elisionStart and layoutCopy step through the text with
 * the same nextItem and the same rounding, so a change to one must be made in the others.
 * Alignment and elision use the measured size, so measuring has to come before layout.
 */
#include "UI/Controls/CCaption.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Other/Font/CFont.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"

#include <cmath>
#include <cstdio>

namespace qlx {

namespace {

constexpr CFontObject::CNameMessages kFontNameMessages = {
    "@qlxstr_CCaption_attrFontName_FontNameEmpty Attribute 'font-name' is empty",
    "@qlxstr_CCaption_attrFontName_NoFont Font '%1' not found."};

constexpr int kTextSlot = 0;
constexpr int kShadowSlot = 1;


double imageWidth(const CImageLayer& layer, double s) { return (layer.mWidth + layer.mExtraWidth) * layer.mInvScale * s; }
double imageHeight(const CImageLayer& layer, double s) { return (layer.mHeight + layer.mExtraHeight) * layer.mInvScale * s; }

} // namespace

void CCaption::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CCaption::attrFontName>("font-name");
    table.addAttr<&CCaption::attrTextAlignment>("text-alignment");
    table.addAttr<&CCaption::attrTextAlignmentV>("text-alignment-v");
    table.addAttr<&CCaption::attrTextColor>("text-color");
    table.addAttr<&CCaption::attrTitle>("title");
}

CErrorChain* CCaption::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mFont = nullptr;
    mSeenScale = 0;
    mRightSideGap = getAttrDouble("right-side-gap");
    mIsElidedAtStart = getAttrBool("is-elided-at-start");
    mAlignH = mAlignV = -1;
    mTextWidth = mTextHeight = 0;
    return nullptr;
}

CErrorChain* CCaption::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // A fixed size is also the compact size the caption reports.
    for (const auto& [size, compact] : {std::pair{"width", "compact-width"}, {"height", "compact-height"}}) {
        // Complements updateCompactSize, which writes a compact size just for the word "compact":
        // a width of "120" is copied to compact-width here, while "compact" is left to the
        // measurement.
        const CFlexString& text = getAttrString(size);
        if (!text.isEmpty() && !(text == CFlexString("compact")))
            if (CErrorChain* error = setAttrText(compact, text, true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    mColorSlots->setSlotName(kTextSlot, getAttrString("text-color"));
    const CFlexString& shadow = getAttrString("shadow-color");
    mIsShadowOn = !shadow.isEmpty();
    if (mIsShadowOn)
        mColorSlots->setSlotName(kShadowSlot, shadow);
    return nullptr;
}

CErrorChain* CCaption::attrFontName(CAttrValue& value)
{
    const CFontObject* font = nullptr;
    if (CErrorChain* error = CFontObject::findNamed(*this, value.getText(), font, kFontNameMessages))
        return error;
    if (font == mFont)
        return nullptr;
    mFont = font;
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    return nullptr;
}

CErrorChain* CCaption::attrTextAlignment(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    const int32_t alignment = text == CFlexString("right") ? 1 : text == CFlexString("center") ? 0 : -1;
    if (alignment != mAlignH) {
        mAlignH = alignment;
        invalidate();
    }
    return nullptr;
}

CErrorChain* CCaption::attrTextAlignmentV(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    const int32_t alignment = text == CFlexString("bottom") ? 1 : text == CFlexString("center") ? 0 : -1;
    if (alignment != mAlignV) {
        mAlignV = alignment;
        invalidate();
    }
    return nullptr;
}

CErrorChain* CCaption::attrTextColor(CAttrValue& value)
{
    mColorSlots->setSlotName(kTextSlot, value.getText());
    invalidate();
    return nullptr;
}

CErrorChain* CCaption::attrTitle(CAttrValue& value)
{
    // An unchanged title raises no "title-changed". Otherwise the event goes out last, when
    // getText and the measured size already match the new text; a failed size update sends none.
    if (value.getText() == mText)
        return nullptr;
    mText = value.getText();
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    if (CErrorChain* error = sendEvent("title-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CCaption::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    const double scale = getVisualScale();
    // Advances are rounded in window pixels, so the text does not grow in proportion to the scale
    // and must be measured again. Without an area the scale is not recorded, so a later update
    // still sees the change.
    if (scale != mSeenScale && mArea) {
        mSeenScale = scale;
        mArea->getSolver()->queueCompactSizeUpdate(mArea);
    }
    return nullptr;
}

CErrorChain* CCaption::updateCompactSize()
{
    // Measured whatever the width and height attributes say, because layoutCopy aligns by these
    // two fields. The compact sizes are in unscaled pixels, hence the division: a height of 19.2
    // at scale 1.5 becomes 20 / 1.5 = 13.33. The width needs no ceil, being a sum of whole
    // advances.
    measureText(mTextWidth, mTextHeight);
    const double s = getVisualScale();
    if (getAttrString("width") == CFlexString("compact"))
        if (CErrorChain* error = setAttrDouble("compact-width", mTextWidth / s, true))
            return QLX_PASS_OBJ(error, getFullName());
    if (getAttrString("height") == CFlexString("compact"))
        if (CErrorChain* error = setAttrDouble("compact-height", std::ceil(mTextHeight) / s, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

const CFont* CCaption::regularStyle() const { return mFont ? mFont->getFont(CFontObject::kRegular) : nullptr; }

CImageLayer* CCaption::nextItem(int32_t& index, CFlexString& colorName, bool& isImage)
{
    colorName = CFlexString();
    isImage = false;
    const unsigned c = mText.unitAt(index);
    if (c != '[') {
        const CFont* style = regularStyle();
        return style ? style->findGlyph(c) : nullptr;
    }
    const int32_t length = mText.length();
    if (length - index > 4 && mText.substring(index + 1, 4) == CFlexString("IMG=")) {
        // For "[IMG=icons#play:Accent]" at index 0, hash is 10, colon 15 and end 22, which gives
        // the set "icons", the image "play" and the colour name "Accent". Without a colon before
        // the bracket the colour name is "Text". A tag lacking the '#' or the ']' falls through to
        // the error line below.
        const int32_t hash = mText.findChar('#', index + 5);
        const int32_t end = hash < 0 ? -1 : mText.findChar(']', hash + 1);
        if (end >= 0) {
            const int32_t colon = mText.findChar(':', hash + 1);
            const bool hasColon = colon >= 0 && colon < end;
            colorName = hasColon ? mText.substring(colon + 1, end - colon - 1) : CFlexString("Text");
            const CFlexString setPath = mText.substring(index + 5, hash - index - 5);
            const int32_t nameEnd = hasColon ? colon : end;
            const CImage* image = CImageSetObject::findImage(setPath, mText.substring(hash + 1, nameEnd - hash - 1), true);
            // Moved to the bracket even if the image is not found, so a missing image takes no
            // room and its tag is not shown as text.
            index = end;
            isImage = true;
            return image && image->getLayerCount() > 0 ? image->getLayer(0) : nullptr;
        }
    }
    // Captions know no other tag: the line says which caption, and the tag takes no room.
    char line[1024];
    std::snprintf(line, sizeof line, "%s: %s", datafault::kCaptionErrors, mText.toLowBytes().c_str());
    const CFlexString& fullName = getFullName();
    if (fullName.isEmpty()) {
        writeDebugLog(line);
    } else {
        char named[1280];
        std::snprintf(named, sizeof named, "%s // %s", line, fullName.toLowBytes().c_str());
        writeDebugLog(named);
    }
    const int32_t close = mText.findChar(']', index + 1);
    // Without a closing bracket the rest of the text is skipped: in "ab[cd" index goes from 2 to
    // 4, the last character.
    index = close >= 0 ? close : length - 1;
    return nullptr;
}

void CCaption::measureText(double& width, double& height)
{
    width = height = 0;
    const CFont* style = regularStyle();
    // No font or no text measures 0 by 0. A font without a regular style goes on, and then images
    // alone give the size.
    if (!mFont || mText.isEmpty())
        return;
    const double s = getVisualScale();
    if (style)
        height = (style->getAscent() + style->getDescent()) * s;
    CFlexString colorName;
    for (int32_t index = 0; index < mText.length(); ++index) {
        bool isImage = false;
        const CImageLayer* layer = nextItem(index, colorName, isImage);
        if (!layer)
            continue;
        if (!isImage) {
            // nextItem has already moved index, so the comparison tells whether this item ends the
            // text. layoutCopy must pass the same flag, or the drawn width would differ from the
            // measured one.
            width += CFont::lineAdvance(*layer, s, index == mText.length() - 1);
            continue;
        }
        width += roundHalfAwayDouble(imageWidth(*layer, s));
        height = std::max(height, imageHeight(*layer, s));
    }
}

bool CCaption::prepareDraw()
{
    if (!mFont || mText.isEmpty())
        return false;
    // draw paints the runs in list order, so the shadow copies go in first and the text last, on
    // top.
    mRuns.clear();
    if (mIsShadowOn) {
        const CColor* shadow = mColorSlots->getSlotColor(kShadowSlot);
        for (const auto& [dx, dy] : {std::pair{-1.0, 0.0}, {0.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}})
            layoutCopy(dx, dy, shadow);
        const double s = getVisualScale();
        // The drop shadow takes n steps along the diagonal, the last at 0.75 * s: at scale 2 the
        // two copies lie at 0.75 and 1.5 pixels. Below scale 0.5 n is 0, so the loop and its
        // division by n are skipped.
        const int64_t n = roundHalfAway(s);
        for (int64_t i = 1; i <= n; ++i) {
            const double c = double(i) / double(n) * s * 0.75;
            layoutCopy(c, c, shadow);
        }
    }
    layoutCopy(0, 0, nullptr);
    return true;
}

void CCaption::layoutCopy(double dx, double dy, const CColor* color)
{
    const CFont* style = regularStyle();
    const double s = getVisualScale();
    const double ascent = style ? style->getAscent() * s : 0;
    const double descent = style ? style->getDescent() * s : 0;
    const CAreaRect area = mArea ? mArea->getTotalRect() : CAreaRect{};
    double x = area.x;
    if (mAlignH == 0)
        x += std::max(0.0, (area.width - mTextWidth) * 0.5);
    else if (mAlignH == 1)
        x += area.width - mTextWidth - mRightSideGap * s - mArea->getValue(varInnerRight);
    x += dx;
    double y = area.y;
    if (mAlignV == 0)
        y += (area.height - mTextHeight) * 0.5;
    else if (mAlignV == 1)
        y += area.height - mTextHeight;
    // Half of the height that a tall image adds goes above the line: with ascent 18, descent 6 and
    // mTextHeight 30 the baseline lies 18 + (30 - 18 - 6) / 2 = 21 below y. Without such an image
    // the added part is 0.
    const double baseline = dy + y + ascent + ((mTextHeight - ascent) - descent) * 0.5;
    double dotsAdvance = 0;
    const int32_t first = elisionStart(area.width, dotsAdvance);
    if (first > 0) // what is left fills the caption from its left edge, whatever the alignment
        x = area.x + dx;
    CImageLayer* dot = first > 0 && style ? style->findGlyph('.') : nullptr;
    for (int count = 0; dot && count < 3; ++count) {
        SRun& run = *mRuns.append({snapToPixel(x), snapToPixel(baseline), nullptr});
        prepareImage(run.layer, dot, color ? color : mColorSlots->getSlotColor(kTextSlot), 1.0, true, false);
        x += dotsAdvance / 3;
    }
    CFlexString colorName;
    for (int32_t index = first; index < mText.length(); ++index) {
        bool isImage = false;
        CImageLayer* layer = nextItem(index, colorName, isImage);
        if (!layer)
            continue;
        SRun& run = *mRuns.append({snapToPixel(x), 0, nullptr});
        double advance;
        const CColor* runColor = color;
        if (isImage) {
            run.y = snapToPixel(area.y + (area.height - imageHeight(*layer, s)) * 0.5);
            advance = roundHalfAwayDouble(imageWidth(*layer, s));
            // A shadow copy keeps its shadow colour here. In the text copy, "Text" and a name for
            // which findNamedColor gives null end up with the text slot's colour below.
            if (!runColor && !(colorName == CFlexString("Text")))
                runColor = mColorSlots->findNamedColor(colorName, 0);
        } else {
            run.y = snapToPixel(baseline);
            advance = CFont::lineAdvance(*layer, s, index == mText.length() - 1);
        }
        if (!runColor)
            runColor = mColorSlots->getSlotColor(kTextSlot);
        prepareImage(run.layer, layer, runColor, 1.0, !isImage, false);
        x += advance;
    }
}

int32_t CCaption::elisionStart(double width, double& dotsAdvance)
{
    dotsAdvance = 0;
    const CFont* style = regularStyle();
    const CImageLayer* dot = style ? style->findGlyph('.') : nullptr;
    if (!mIsElidedAtStart || mTextWidth <= width || !dot)
        return 0;
    const double s = getVisualScale();
    // With ten characters of 10 pixels, width 60 and a dot of 4, the dots take 12. rest falls by
    // 10 a step until 40 + 12 fits, so the result is 6 and the last four characters are drawn.
    dotsAdvance = 3 * CFont::lineAdvance(*dot, s, false);
    // Characters go from the start until the rest fits after the dots; the last one always stays.
    double rest = mTextWidth;
    CFlexString colorName;
    for (int32_t index = 0; index < mText.length() - 1; ++index) {
        if (rest + dotsAdvance <= width)
            return index;
        bool isImage = false;
        const int32_t start = index;
        const CImageLayer* layer = nextItem(index, colorName, isImage);
        if (layer)
            rest -= isImage ? roundHalfAwayDouble(imageWidth(*layer, s)) : CFont::lineAdvance(*layer, s, false);
        // The item just removed was a tag reaching the end of the text. It is the last item, so
        // its start is returned to keep it drawn.
        if (index + 1 >= mText.length())
            return start;
    }
    // A text of one character skips the loop and gives 0, so it is drawn without dots even if it
    // is too wide.
    return mText.length() - 1;
}

void CCaption::draw(CSector& sector)
{
    // Runs hold window pixels; subtracting the grid corner makes them relative to this sector's
    // target. A run whose layer is null is skipped.
    const CIntRect& grid = sector.mGridRect;
    for (const SRun& run : mRuns)
        if (run.layer)
            sector.mTarget->drawPreparedLayer(*run.layer, run.x - grid.x, run.y - grid.y, sector.mDrawRect);
}

} // namespace qlx
