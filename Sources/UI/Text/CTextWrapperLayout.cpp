// The text engine's layout: mark-up parsing into lines of glyphs and images, positioning of lines
// and paragraphs, and the geometry queries.
#include "UI/Text/CTextWrapper.h"

#include "Other/Font/CFont.h"
#include "Other/Image/CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qlx {

namespace {

// Rounding here is std::round (half away from zero): qlx::roundHalfAwayDouble(double) is defined three
// times with different results (Core/Rounding.h, Layout, Audio), and an unoptimised build links
// whichever one it meets.
constexpr char kRuleParagraph[] = "[IMG=is.button#HR:Action]";
// Set path and image name that mark an image tag as a rule; they must agree with the parts around
// '#' in kRuleParagraph.
constexpr char kRuleSetPath[] = "is.button";
constexpr char kRuleImageName[] = "HR";
constexpr unsigned kLineBreakUnit = 10;
constexpr unsigned kSpaceUnit = 32;

// Bits that combine into one style state, which parseMarkup carries through the text and across
// line breaks.
enum EStyleFlag : unsigned { kBold = 1, kItalic = 2, kColor1 = 4, kColor2 = 8, kSuperscript = 16 };

struct STag {
    unsigned setFlags = 0;
    unsigned clearFlags = 0;
    bool isLineBreak = false;
    bool isImage = false;
};

// The plain tags by name; false for a name that is none of them.
bool findPlainTag(const CFlexString& name, STag& tag)
{
    // Each name sets or clears one flag. There is no nesting count, so a single closing tag ends a
    // style however often it was opened.
    static const struct { const char* name; unsigned flag; bool isOn; } kTags[] = {
        {"B", kBold, true},          {"/B", kBold, false},     {"I", kItalic, true},
        {"/I", kItalic, false},      {"C1", kColor1, true},    {"/C1", kColor1, false},
        {"C2", kColor2, true},       {"/C2", kColor2, false},  {"SUP", kSuperscript, true},
        {"/SUP", kSuperscript, false},
    };
    for (const auto& entry : kTags)
        if (name == entry.name) {
            (entry.isOn ? tag.setFlags : tag.clearFlags) = entry.flag;
            return true;
        }
    if (name == "BR") {
        tag.isLineBreak = true;
        return true;
    }
    return false;
}

// Index into mStyles, where 3 is the regular font. Superscript wins over the rest: bold and italic
// (3) give 1, while bold and superscript (17) give 4.
int styleOf(unsigned flags)
{
    if (flags & kSuperscript)
        return 4;
    if (flags & kBold)
        return flags & kItalic ? 1 : 0;
    return flags & kItalic ? 2 : 3;
}

// The second colour wins when both are on: flags 12 give 2.
std::uint32_t colorIndexOf(unsigned flags) { return flags & kColor2 ? 2 : flags & kColor1 ? 1 : 0; }

const CImageLayerData* firstLayer(const CImage* image)
{
    return image && image->getLayerCount() > 0 ? image->getLayer(0) : nullptr;
}

// Null for a missing font, a control code, a slot outside the font or a glyph without layers;
// parseMarkup then steps over the character without making an item.
CImage* glyphOf(const CFont* font, unsigned code)
{
    const std::int32_t slot = CFont::glyphSlot(code);
    if (!font || code < kSpaceUnit || slot < 0 || slot >= font->getImageCount())
        return nullptr;
    CImage* glyph = font->getImage(slot);
    return firstLayer(glyph) ? glyph : nullptr;
}

} // namespace

// Where a wrapped line may break: the state at its last space.
struct CTextWrapper::SScanState {
    std::int32_t position = -1; // -1: no space seen
    double naturalHeight = 0.0;
    double raise = 0.0;
    // Line width as it stood before the space, so that the space itself does not count for
    // alignment.
    double q = 0.0;
    // Style at the space; the text after it is parsed a second time and must start from the same
    // flags.
    unsigned flags = 0;
};

// The text that layout works on, and the one item.charIndex and mFirstChar count in. A prefix on
// the active paragraph moves those indices along by its length, while masking keeps one '*' for
// each unit. The prefix itself is not masked.
CFlexString CTextWrapper::processedText(std::int32_t index) const
{
    const CTextParagraph& paragraph = paragraphAt(index);
    CFlexString text;
    if (index == mActiveParagraph)
        text = mActivePrefix;
    if (mIsPassword) {
        for (int at = 0; at < paragraph.mDisplayText.length(); ++at)
            text.appendChar('*');
    } else {
        text.append(paragraph.mDisplayText);
    }
    return text;
}

bool CTextWrapper::isRuleParagraph(std::int32_t index) const { return paragraphAt(index).mDisplayText == kRuleParagraph; }

// Centring ignores the borders: a width of 100 in 300 starts at 100. Justified lines start at the
// left border, like left-aligned ones.
double CTextWrapper::lineStartX(double width) const
{
    switch (mTextAlignment) {
    case kAlignCentre: return (mAvailableWidth - width) * 0.5;
    case kAlignRight: return mAvailableWidth - 2 * mOwner.getTextDisplayScale() - mBorderRight - width;
    default: return mBorderLeft;
    }
}

// Scans the text once, unit by unit: style tags change the flags, images and glyphs become items,
// and a line is closed at a break or when the next item does not fit. It needs the font metrics
// that update() sets first, and leaves the vertical placing to positionLines.
void CTextWrapper::parseMarkup(std::int32_t index)
{
    if (index < 0 || index >= mParagraphs.count())
        return;
    CTextParagraph& paragraph = *mParagraphs[index];
    // Items refer to these names by index, so the list is rebuilt together with them.
    paragraph.mColorNames.clear();
    // Set ahead of the early returns, since a paragraph left without lines also moves those below
    // it.
    mIsPositionsDirty = true;
    const double s = mOwner.getTextDisplayScale();
    const double lineWidth = mAvailableWidth - mBorderLeft - mBorderRight;
    // No item could fit, so the paragraph gets no lines at all; readers of mLines have to allow
    // for that.
    if (mIsTextWrapped && lineWidth < 1) {
        paragraph.mLines.clear();
        return;
    }
    // Lines are reused with their item storage, so a re-layout allocates nothing per glyph.
    std::int32_t lineCount = 0;
    auto nextLine = [&]() -> CTextLine* {
        CTextLine* line = lineCount < paragraph.mLines.count() ? paragraph.mLines[lineCount] : paragraph.addLine();
        ++lineCount;
        line->mItems.clear();
        line->mJustifyExtra = 0.0;
        line->mParagraphIndex = index;
        return line;
    };
    const CFlexString text = processedText(index);
    const std::int32_t length = text.length();
    const double lineHeight = mAscent + mDescent;
    // Empty text still gets one line of normal height, giving the cursor a place. Its x is what
    // lineStartX returns for a width of 0.
    if (length == 0) {
        CTextLine* line = nextLine();
        line->mNaturalHeight = lineHeight;
        line->mFirstChar = 0;
        line->mRaise = 0.0;
        line->mWidth = 0.0;
        line->mX = mTextAlignment == kAlignRight ? mAvailableWidth - 2 * s - mBorderRight
                 : mTextAlignment == kAlignCentre ? mAvailableWidth * 0.5
                                                  : mBorderLeft;
        // Drops lines left over from an earlier, longer layout.
        paragraph.mLines.setCount(lineCount);
        return;
    }
    const bool isRuleText = text == kRuleParagraph;
    // A paragraph that is only a rule gets its height from the image, not from the font.
    const double baseHeight = isRuleText ? 0.0 : lineHeight;
    const double shiftBase = getLineShift();
    // Both terms are rounded up, which keeps the shift a whole number: ascent 11.3 and descent 3.2
    // give 15 - 4 = 11.
    const double glyphShift = std::ceil(mAscent + mDescent) - std::ceil(mDescent);

    double x = 0.0, q = 0.0, naturalHeight = baseHeight, raise = 0.0;
    std::int32_t lineStart = 0, spaceCount = 0;
    unsigned flags = 0;
    bool hasRule = false;
    SScanState breakState;
    CTextLine* line = nextLine();

    // Stores what was gathered for the current line and resets it for the next. It writes through
    // the captured line pointer, so it has to run before nextLine() replaces that. The flags are
    // left alone, as a style goes on over the break.
    auto endLine = [&](double width, bool isWrapped, std::int32_t lineSpaceCount, std::int32_t nextStart) {
        line->mNaturalHeight = naturalHeight;
        line->mFirstChar = lineStart;
        line->mRaise = raise;
        line->mWidth = width;
        if (hasRule) {
            line->mX = 0.0;
        } else {
            line->mX = lineStartX(width);
            // Only wrapped lines are stretched, so the last line of a paragraph keeps its natural
            // width. With 200 available, a width of 188 and 4 spaces, each space gains 3.
            if (mTextAlignment == kAlignJustify && isWrapped && lineSpaceCount > 0)
                line->mJustifyExtra = (lineWidth - width) / lineSpaceCount;
        }
        x = q = 0.0;
        naturalHeight = lineHeight;
        raise = 0.0;
        spaceCount = 0;
        hasRule = false;
        lineStart = nextStart;
    };

    // Runs one step past the text, where a made-up line break closes the last line. Text ending in
    // a real break therefore gets an empty line after it.
    for (std::int32_t k = 0; k <= length;) {
        unsigned c = k < length ? text.unitAt(k) : kLineBreakUnit;
        std::int32_t next = k + 1;
        CImage* image = nullptr;
        bool isGlyph = false, isRule = false;
        std::int32_t colorNameIndex = -1;
        double imageHeight = 0.0;
        if (c == kSpaceUnit) {
            // Saved before the space is placed, so breaking here leaves the space out of the line.
            // spaceCount does include it, hence the spaceCount - 1 at the wrap.
            breakState = {k, naturalHeight, raise, q, flags};
            ++spaceCount;
        }
        bool isTag = false;
        if (c == '[') {
            const int close = text.findChar(']', k + 1);
            if (close > k) {
                const CFlexString name = text.substring(k + 1, close - k - 1);
                STag tag;
                if (findPlainTag(name, tag)) {
                    isTag = true;
                    flags = (flags | tag.setFlags) & ~tag.clearFlags;
                    // Handled below as if the text held a line break, with the next line starting
                    // after the tag.
                    if (tag.isLineBreak)
                        c = kLineBreakUnit;
                } else if (name.matchesMask("IMG=*")) {
                    // "IMG=is.button#HR:Action" gives the set path "is.button", the image name
                    // "HR" and the colour name "Action". Without a '#' the image name is empty.
                    COwnedArray<CFlexString> parts, reference;
                    name.substring(4).split(':', parts, true, true);
                    if (parts.count() > 0)
                        parts[0]->split('#', reference, true, true);
                    const CFlexString& setPath = reference.count() > 0 ? *reference[0] : getEmptyString();
                    const CFlexString& imageName = reference.count() > 1 ? *reference[1] : getEmptyString();
                    image = reference.count() > 0 ? mOwner.findTextImage(setPath, imageName) : nullptr;
                    if (const CImageLayerData* layer = firstLayer(image)) {
                        isTag = true;
                        if (parts.count() > 1) {
                            paragraph.mColorNames.addCopy(*parts[1]);
                            colorNameIndex = paragraph.mColorNames.count() - 1;
                        }
                        imageHeight = (layer->mHeight + layer->mExtraHeight) * layer->mInvScale * s;
                        // A taller image stretches the line and sets its raise: font height 14,
                        // ascent 11 and image height 30 give (14 + 30) * 0.5 - 11 = 11. A later,
                        // smaller image changes neither.
                        if (imageHeight > naturalHeight) {
                            naturalHeight = imageHeight;
                            raise = (mFontHeight + imageHeight) * 0.5 - mAscent;
                        }
                        if (setPath == kRuleSetPath && imageName == kRuleImageName) {
                            isRule = true;
                            raise = 0.0;
                            hasRule = true;
                        }
                    } else {
                        // An image that can't be found or has no layers leaves isTag false, so the
                        // tag shows up as plain text.
                        image = nullptr;
                    }
                }
                // For an unknown tag next stays at k + 1, and its '[' is drawn like any other
                // character.
                if (isTag)
                    next = close + 1;
            }
        }
        if (!isTag && c != kLineBreakUnit) {
            image = glyphOf(mStyles[styleOf(flags)], c);
            isGlyph = image != nullptr;
        }
        if (!image) {
            if (c == kLineBreakUnit) {
                endLine(x, false, spaceCount, next);
                // The made-up break at the end has next == length + 1 and must not open another
                // line.
                if (next <= length)
                    line = nextLine();
            } else {
                // A style tag or a character without a glyph takes no room, but it removes the
                // extra 1 that the last item added to q.
                q = x;
            }
            k = next;
            continue;
        }
        const CImageLayerData* layer = firstLayer(image);
        double advance;
        if (isGlyph) {
            const double exact = layer->mAdvance * layer->mInvScale * s;
            // Advances are rounded down inside a line and to the nearest at its end: 7.6 becomes 7
            // before another unit and 8 before a line break or the end of the text. A tag counts
            // as another unit here, even [BR].
            const bool hasNext = next < length && text.unitAt(next) != kLineBreakUnit;
            advance = hasNext ? std::floor(exact) : std::round(exact);
        } else if (isRule) {
            advance = 0.0;
        } else {
            advance = std::trunc((layer->mWidth + layer->mExtraWidth) * layer->mInvScale * s);
        }
        const double end = x + advance;
        if (mIsTextWrapped && end > lineWidth) {
            // Number of items that stay if the line breaks at its last space; -1 when there is
            // none. A space in first place is not considered, because breaking there would leave
            // an empty line.
            std::int32_t keep = -1;
            if (c == kSpaceUnit) {
                keep = line->mItems.count();
            } else {
                for (std::int32_t at = line->mItems.count() - 1; at >= 1; --at)
                    if (line->mItems[at].isSpace) {
                        keep = at;
                        break;
                    }
            }
            // Goes back to the last space and parses the rest again on a new line. In "aa bb", if
            // the last b does not fit, the items are a, a, space, b: keep is 2, the space at index
            // 2 is dropped, and the scan resumes at 3.
            if (keep > 0 && breakState.position >= 0) {
                line->mItems.setCount(keep);
                naturalHeight = breakState.naturalHeight;
                raise = breakState.raise;
                const std::int32_t resume = breakState.position + 1;
                flags = breakState.flags;
                endLine(breakState.q, true, spaceCount - 1, resume);
                line = nextLine();
                breakState = {};
                k = resume;
                continue;
            }
            // A word longer than the line (a path) breaks before the glyph that does not fit, so
            // that none of it is cut at the edge; a line keeps at least one item.
            if (keep <= 0 && line->mItems.count() > 0 && c != kSpaceUnit) {
                // k is not advanced, so the same item is tried again on the new line. That line is
                // empty, so the item is placed there even if it is too wide, and the loop can't
                // get stuck.
                endLine(x, true, spaceCount, k);
                line = nextLine();
                breakState = {};
                continue;
            }
        }
        CTextLineItem& item = *line->mItems.add();
        item.colorIndex = colorIndexOf(flags);
        item.image = image;
        item.colorNameIndex = colorNameIndex;
        item.advance = advance;
        // Images follow the text colour too, unless their tag names a colour.
        item.followsTextColor = isGlyph || colorNameIndex < 0;
        item.isGlyph = isGlyph;
        item.isRule = isRule;
        item.isSpace = c == kSpaceUnit;
        // For an image this is the index of its '['.
        item.charIndex = k;
        item.verticalShift = shiftBase;
        // y grows downwards, so the negative part lifts superscript by half the font height.
        // Images are centred on the normal line height instead: a line of 14 and an image of 30
        // give -8. A rule gets the base shift alone.
        if (isGlyph)
            item.verticalShift += (flags & kSuperscript ? -0.5 * mFontHeight : 0.0) + glyphShift;
        else if (!isRule)
            item.verticalShift += (mAscent + mDescent - imageHeight) * 0.5;
        x = end;
        // The stored width of a wrapped line can come from q, one more than the end of its last
        // item, while x stays exact for placing.
        q = end + 1;
        k = next;
    }
    paragraph.mLines.setCount(lineCount);
}

// Brings the layout up to date in a fixed order: at least one paragraph unless none is allowed,
// then font metrics, parsing and positions, each relying on the one before. It does little when
// nothing has changed, so the queries call it freely.
void CTextWrapper::update()
{
    if (mParagraphs.count() == 0 && !mIsAllowNoParagraphs)
        addParagraph(getEmptyString());
    const CFont* regular = mStyles[3];
    // Without a regular font the flag stays set, so the full layout is done once there is one;
    // until then just the queued paragraphs are parsed.
    if (mIsLayoutChanged && regular) {
        mIsLayoutChanged = false;
        const double s = mOwner.getTextDisplayScale();
        mAscent = regular->getAscent() * s * 0.9998;
        mDescent = regular->getDescent() * s;
        mFontHeight = regular->getFontHeight() * s;
        for (std::int32_t index = 0; index < mParagraphs.count(); ++index)
            parseMarkup(index);
    } else {
        for (const std::int32_t index : mParseQueue)
            parseMarkup(index);
    }
    // Fine after a full layout as well, since that parsed every paragraph.
    mParseQueue.clear();
    if (mIsPositionsDirty) {
        mIsPositionsDirty = false;
        positionLines();
    }
}

// Half of the extra line height, rounded so that it is equal above and below: a modifier of 3 at
// scale 1 gives 2, adding 4 to the line in all.
double CTextWrapper::getLineShift() const
{
    return std::round(mLineHeightModifier * 0.5 * mOwner.getTextDisplayScale());
}

double CTextWrapper::getLinePitch() const { return std::ceil(mAscent + mDescent) + 2 * getLineShift(); }

// Stacks the lines from y = 0 first and moves them in a second pass, because the centring offset
// depends on the total height. Lines are linked across paragraphs, so walking mNext covers the
// whole text.
void CTextWrapper::positionLines()
{
    // The index holds pointers to lines that parsing may have dropped since, so it is rebuilt from
    // nothing.
    mLineIndex.clear();
    const double s = mOwner.getTextDisplayScale();
    const double shift = getLineShift();
    double y = 0.0;
    mTextWidth = 0.0;
    CTextLine* previous = nullptr;
    for (std::int32_t index = 0; index < mParagraphs.count(); ++index) {
        CTextParagraph& paragraph = *mParagraphs[index];
        paragraph.mY = y;
        paragraph.mHeight = 0.0;
        if (index > 0)
            y += mParagraphSpacing * s;
        for (CTextLine* line : paragraph.mLines) {
            line->mPrevious = previous;
            line->mNext = nullptr;
            if (previous)
                previous->mNext = line;
            previous = line;
            const double height = line->mNaturalHeight + 2 * shift;
            line->mHeight = std::ceil(height);
            // The height is rounded up and the gain split evenly: 14.5 becomes 15 and mY lies 0.25
            // below the slot's top. mIndexY keeps the top itself, so looking up a line's mY finds
            // that same line.
            line->mY = y + (line->mHeight - height) * 0.5;
            line->mIndexY = y;
            y += line->mHeight;
            paragraph.mHeight += line->mHeight;
            mTextWidth = std::max(mTextWidth, line->mWidth);
        }
    }
    mTextHeight = previous ? y : mAscent + mDescent;
    // Negative when the text is taller than the room: 100 available and 140 of text give -20, so
    // both ends stick out equally.
    mAlignOffsetY = mTextAlignmentV == kAlignVCentre ? (mAvailableHeight - mTextHeight) * 0.5 : 0.0;
    for (CTextParagraph* paragraph : mParagraphs) {
        paragraph->mY += mAlignOffsetY;
        for (CTextLine* line : paragraph->mLines) {
            line->mY += mAlignOffsetY;
            line->mIndexY += mAlignOffsetY;
            mLineIndex.findOrInsert(line->mIndexY)->value = line;
        }
    }
}

void CTextWrapper::getTextSize(double& width, double& height)
{
    update();
    width = mTextWidth;
    height = mTextHeight;
}

CTextLine* CTextWrapper::lineAtY(double y, bool isExact)
{
    update();
    // A lone line also answers for any y above it, and even if it is a rule.
    if (mLineIndex.count() == 1) {
        CTextLine* line = mLineIndex.first()->value;
        return y < line->mY + line->mHeight ? line : nullptr;
    }
    if (y < 0)
        return nullptr;
    const auto* node = mLineIndex.findAtOrBelow(y);
    if (!node)
        return nullptr;
    CTextLine* line = node->value;
    // The index gives the nearest line starting at or above y, which may already have ended, as in
    // the spacing between paragraphs.
    if (y < line->mY || y >= line->mY + line->mHeight)
        return nullptr;
    // Lines of a rule paragraph are returned to exact queries only.
    return isExact || !isRuleParagraph(line->mParagraphIndex) ? line : nullptr;
}

// Puts the position at the item edge nearest to x. For an item 10 wide starting at 20, x = 24
// gives 20 and its own index, while x = 26 gives 30 and the index of the next item. With isRedraw
// the cursor is invalidated at both the old and the new place.
void CTextWrapper::positionAtX(double x, CTextLine* line, CTextPosition& position, bool isRedraw,
                               bool isSetRemembered)
{
    if (isRedraw)
        invalidateCursor(position);
    if (!line) {
        position.y = CTextPosition::kNoLine;
    } else {
        position.y = line->mY;
        double d = line->mX;
        std::int32_t index = line->mFirstChar;
        const std::int32_t count = line->mItems.count();
        std::int32_t at = 0;
        for (; at < count; ++at) {
            const CTextLineItem& item = line->mItems[at];
            if (x < d + item.advance * 0.5)
                break;
            d += item.advance;
            if (x < d) {
                ++at;
                break;
            }
            if (item.isSpace)
                d += line->mJustifyExtra;
        }
        // Past the last item the index is one beyond it; a line without items keeps its
        // mFirstChar.
        if (count > 0)
            index = at < count ? line->mItems[at].charIndex : line->mItems[count - 1].charIndex + 1;
        position.index = index;
        position.x = std::max(0.0, d);
        if (isSetRemembered)
            position.rememberedX = position.x;
    }
    if (isRedraw)
        invalidateCursor(position);
}

// The reverse of positionAtX: finds the line and x for a text index. An index inside a tag has no
// item, so it moves to the next one, or to the one before with isBackward. In "a[B]c", index 2
// becomes 4 going forward and 0 going backward.
void CTextWrapper::positionAtChar(std::int32_t paragraph, std::int32_t index, CTextPosition& position, bool isRedraw,
                                  bool isSetRemembered, bool isBackward)
{
    if (isRedraw)
        invalidateCursor(position);
    update();
    normalizePosition(paragraph, index);
    // The last line that starts at or before the index holds it.
    const CTextLine* found = nullptr;
    for (const CTextLine* line : paragraphAt(paragraph).mLines) {
        if (index < line->mFirstChar)
            break;
        found = line;
    }
    double x = 0.0;
    if (found) {
        x = found->mX;
        const std::int32_t count = found->mItems.count();
        for (std::int32_t at = 0; at < count; ++at) {
            const CTextLineItem& item = found->mItems[at];
            const bool isMatch = isBackward ? at == count - 1 || index < found->mItems[at + 1].charIndex
                                            : index <= item.charIndex;
            if (isMatch) {
                index = item.charIndex;
                break;
            }
            x += item.advance;
            if (item.isSpace)
                x += found->mJustifyExtra;
        }
    }
    // If no item matched, x is the end of the line and the index stays as it was.
    position.y = found ? found->mY : CTextPosition::kNoLine;
    position.index = index;
    position.x = x;
    if (isSetRemembered)
        position.rememberedX = x;
    if (isRedraw)
        invalidateCursor(position);
}

// Stops at the first or last line instead of returning null, so a count that is too large is
// harmless. It relies on the links made by positionLines.
CTextLine* CTextWrapper::stepLines(CTextLine* line, std::int32_t count)
{
    for (; line && count > 0 && line->mNext; --count)
        line = line->mNext;
    for (; line && count < 0 && line->mPrevious; ++count)
        line = line->mPrevious;
    return line;
}

// Does not lay out the text itself, so call update() first, as restoreUndoState does. Paragraphs
// without lines are passed over.
CTextLine* CTextWrapper::firstLine() const
{
    for (const CTextParagraph* paragraph : mParagraphs)
        if (paragraph->mLines.count() > 0)
            return paragraph->mLines[0];
    return nullptr;
}

void CTextWrapper::invalidateParagraph(std::int32_t index)
{
    mOwner.updateHighlightRects();
    const CTextParagraph& paragraph = paragraphAt(index);
    // Reaches 4 beyond the available width on both sides: a width of 200 covers -4 to 204.
    mOwner.invalidateTextRect(-4, paragraph.mY, mAvailableWidth + 8, paragraph.mHeight + 1);
}

void CTextWrapper::dumpMetrics(COwnedArray<CFlexString>& lines)
{
    if (!mStyles[3])
        return;
    update();
    auto number = [](double value) {
        char text[48];
        // Formatted from whole hundredths, with the sign written apart: -0.05 is -5, and -5 / 100
        // is 0, which would lose the minus.
        const long long hundredths = std::llround(value * 100);
        std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "", std::llabs(hundredths) / 100,
                      std::llabs(hundredths) % 100);
        return std::string(text);
    };
    auto add = [&](const std::string& line) { lines.addNew(line.c_str()); };
    const double s = mOwner.getTextDisplayScale();
    const double shift = getLineShift();
    add("FontAscent " + number(mAscent));
    add("FontDescent " + number(mDescent));
    add("FontHeight " + number(mFontHeight));
    // Prints the extra height really used, after rounding, next to the raw setting: 4.00 for a
    // modifier of 3 at scale 1.
    add("LineHeightModifier " + number(2 * shift) + " (original " + number(mLineHeightModifier) + ", winscale " +
        number(s) + ")");
    add("TextSize " + number(mTextWidth) + " x " + number(mTextHeight));
    add("AvailableHeight " + number(mAvailableHeight));
    add("AlignOffsetY " + number(mAlignOffsetY));
    for (std::int32_t p = 0; p < mParagraphs.count(); ++p) {
        const std::string paragraph = "Paragraph[" + std::to_string(p) + "]";
        add(paragraph + ".StartY " + number(mParagraphs[p]->mY));
        for (std::int32_t l = 0; l < mParagraphs[p]->mLines.count(); ++l) {
            const CTextLine& line = *mParagraphs[p]->mLines[l];
            const std::string prefix = paragraph + ".Line[" + std::to_string(l) + "]";
            add(prefix + ".StartY " + number(line.mY));
            add(prefix + ".Height " + number(line.mHeight));
            for (std::int32_t c = 0; c < line.mItems.count(); ++c)
                add(prefix + ".Char[" + std::to_string(c) + "].ShiftY " + number(line.mItems[c].verticalShift));
        }
    }
}

} // namespace qlx
