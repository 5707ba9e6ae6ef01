// The text engine's layout: mark-up into items, advances, wrapping with the style carried over,
// alignment and justification, the rule paragraph, positioning and the hit tests.
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace texttest {
namespace {

// With the fixture's metrics at scale 1 this is 10 x 0.9998 + 3 = 12.998, rounded up to 13. A line
// height modifier, a display scale or an inline image gives a line another height.
constexpr double kLineHeight = 13.0; // ceil(ascent x 0.9998 + descent)

class TextLayout : public TextFixture {
protected:
    // Replaces whatever the wrapper held with one paragraph and returns the wrapper's own object,
    // so a reference from an earlier call must not be used after the next one. The width is set on
    // each call: a test that needs another one has to pass it here, as a value set beforehand is
    // overwritten by the default of 200.
    const CTextParagraph& layOut(const char* text, double width = 200.0)
    {
        wrapper->clearParagraphs();
        wrapper->setAvailableWidth(width);
        wrapper->addParagraph(text);
        return wrapper->getParagraph(0);
    }
    // Reads the lines back through their items, not by cutting the text, so tags that were
    // understood leave no trace, while a tag kept as text shows its characters. Each item's
    // charIndex counts in the display text, which is why that text is handed to itemText.
    std::vector<std::string> lineTexts(const CTextParagraph& paragraph)
    {
        std::vector<std::string> lines;
        const CFlexString text = paragraph.mDisplayText;
        for (const CTextLine* line : paragraph.mLines)
            lines.push_back(itemText(*line, text));
        return lines;
    }
    // The tests compare image pointers with this result. The same letter has a different image in
    // each style's font, so equal pointers prove both the letter and the style.
    CImage* glyph(int style, char c) { return fontObject->getFont(style)->getImage(c); }
};

TEST_F(TextLayout, MarkupBecomesItemsOrStaysText)
{
    // Wrapping is not switched on here and the width is 200, so a second line in a result comes
    // from a break in the text. An inline image appears as "#".
    const struct { const char* text; std::vector<std::string> lines; } cases[] = {
        {"[b]x", {"[b]x"}},        // names are case-sensitive
        {"[Q]x", {"[Q]x"}},        // an unknown name is text
        {"a[b", {"a[b"}},          // a "[" without a later "]"
        {"a[B]b[/B]c", {"abc"}},
        {"a[BR]b", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a[BR]", {"a", ""}},
        {"x~y", {"xy"}},           // a character without glyph gives nothing
        {"[C1]a[C2]b[/C2][SUP]c", {"abc"}},
        {"x[IMG=is.icons#tall]y", {"x#y"}},
        {"x[IMG=is.none#tall]y", {"x[IMG=is.none#tall]y"}}, // no such set: text
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineTexts(layOut(c.text)), c.lines) << c.text;
}

TEST_F(TextLayout, StylesColoursAndAdvances)
{
    // Seven visible characters stand before the line feed, one for each row of the table below.
    // The [/C2] goes back to colour 1, the one in force before [C2], and not to the default 0.
    const CTextParagraph& paragraph = layOut("a[B]b[/B]c[C1]d[C2]e[/C2][SUP]f[/SUP][I]g\nh");
    ASSERT_EQ(paragraph.mLines.count(), 2);
    const auto& items = paragraph.mLines[0]->mItems;
    ASSERT_EQ(items.count(), 7);
    const struct { int style; double advance; std::uint32_t color; } expected[] = {
        {CFontObject::kRegular, 6, 0}, {CFontObject::kBold, 8, 0}, {CFontObject::kRegular, 6, 0},
        {CFontObject::kRegular, 6, 1}, {CFontObject::kRegular, 6, 2}, {CFontObject::kSuperscript, 4, 1},
        // italic is missing from the font object: regular stands in; before a line break: rounded
        {CFontObject::kRegular, 7, 1},
    };
    // The index also picks the letter from "abcdefg", so the image check fails if an item is
    // missing, out of order or taken from the wrong style's font.
    for (int at = 0; at < 7; ++at) {
        EXPECT_EQ(items[at].image, glyph(expected[at].style, "abcdefg"[at])) << at;
        EXPECT_EQ(items[at].advance, expected[at].advance) << at;
        EXPECT_EQ(items[at].colorIndex, expected[at].color) << at;
    }
    EXPECT_EQ(paragraph.mLines[1]->mItems[0].advance, 7) << "the paragraph's last glyph is rounded";
    // The sum is 43. The rounded 7 of the last glyph is part of it, so flooring all regular
    // advances would give 42.
    EXPECT_EQ(paragraph.mLines[0]->mWidth, 6 + 8 + 6 + 6 + 6 + 4 + 7);
    // Glyphs hang from the line's top by the rounded line metrics; superscript rises by half the font height.
    EXPECT_EQ(items[0].verticalShift, 13 - 3);
    // 13 - 3 = 10 for normal glyphs, less 8 / 2 = 4 for the raised one, gives 6: a smaller shift
    // is higher up.
    EXPECT_EQ(items[5].verticalShift, 13 - 3 - kFontHeight / 2);
}

TEST_F(TextLayout, InlineImageRaisesItsLineAndKeepsItsColourName)
{
    // The part after the colon is a colour name. It is stored in the paragraph's list and the
    // image refers to it by index, so the image stops following the text colour while the glyph
    // beside it still does.
    const CTextParagraph& paragraph = layOut("x[IMG=is.icons#tall:Red]y");
    ASSERT_EQ(paragraph.mColorNames.count(), 1);
    EXPECT_EQ(paragraph.mColorNames[0]->toUtf8(), "Red");
    const CTextLine& line = *paragraph.mLines[0];
    const CTextLineItem& image = line.mItems[1];
    EXPECT_FALSE(image.isGlyph);
    EXPECT_FALSE(image.followsTextColor);
    EXPECT_EQ(image.colorNameIndex, 0);
    EXPECT_EQ(image.charIndex, 1) << "the index of the tag's [";
    EXPECT_EQ(image.advance, kTallImageWidth);
    EXPECT_EQ(line.mHeight, kTallImageHeight);
    // (8 + 20) x 0.5 - 9.998 = 4.002: the raise is computed from the unrounded ascent, hence the
    // comparison with a tolerance.
    EXPECT_NEAR(line.mRaise, (kFontHeight + kTallImageHeight) * 0.5 - kAscent * 0.9998, 1e-9);
    // (12.998 - 20) x 0.5 = -3.501. The value is negative because the image is taller than the
    // text line it is centred on.
    EXPECT_NEAR(image.verticalShift, (kAscent * 0.9998 + kDescent - kTallImageHeight) * 0.5, 1e-9);
    EXPECT_TRUE(line.mItems[0].followsTextColor);
}

TEST_F(TextLayout, WrapsAtSpacesAndBreaksLongWords)
{
    // Widths follow from the floored advance of 6. At width 20 three letters take 18 and a fourth
    // would need 24; at width 40 "aaa bbb" would already need at least 42.
    const struct { const char* text; double width; std::vector<std::string> lines; } cases[] = {
        {"aaa bbb ccc", 40, {"aaa", "bbb", "ccc"}},
        {"aaaaaaaa", 20, {"aaa", "aaa", "aa"}},        // a word longer than the line breaks inside
        {"ab aaaaaaa", 20, {"ab", "aaa", "aaa", "a"}}, // after it has moved to a line of its own
        {"a", 3, {"a"}},                               // a line keeps one glyph that does not fit
        {"aaa bb", 18, {"aaa", "bb"}},          // the overflowing space ends the line and is not drawn
    };
    wrapper->setTextWrapped(true);
    for (const auto& c : cases)
        EXPECT_EQ(lineTexts(layOut(c.text, c.width)), c.lines) << c.text;
    const CTextParagraph& paragraph = layOut("aaa bb", 18);
    // Three letters of 6 give 18, plus 1, so the width is 19 although the available width is 18. A
    // wrapped line's width can therefore exceed the room it was fitted into.
    EXPECT_EQ(paragraph.mLines[0]->mWidth, 19) << "the x after the last item, plus 1";
    // The space at index 3 belongs to neither line's items, and the second line starts after it.
    EXPECT_EQ(paragraph.mLines[1]->mFirstChar, 4);
}

TEST_F(TextLayout, WrappedWordKeepsTheStyleItStartedIn)
{
    // Bold goes on before the space and off inside the next word, which the wrap carries over.
    wrapper->setTextWrapped(true);
    // With bold at 8 and regular at 6, the text on one line would take 24 + 8 + 16 + 6 + 7 = 61
    // with its last glyph rounded, just over 60. The second word has therefore been read, with its
    // style change, before it moves down.
    const CTextParagraph& paragraph = layOut("[B]aaa bb[/B]bb", 60);
    ASSERT_EQ(lineTexts(paragraph), (std::vector<std::string>{"aaa", "bbbb"}));
    const auto& items = paragraph.mLines[1]->mItems;
    EXPECT_EQ(items[0].image, glyph(CFontObject::kBold, 'b'));
    EXPECT_EQ(items[1].image, glyph(CFontObject::kBold, 'b'));
    EXPECT_EQ(items[2].image, glyph(CFontObject::kRegular, 'b'));
}

TEST_F(TextLayout, AlignmentAndJustification)
{
    // The text is 6 + 7 = 13 wide. Right alignment keeps 2 pixels free besides the right border,
    // giving 178. Centring gives 93.5 from the full width and takes no account of the borders,
    // which differ here so that using them would show.
    const struct { std::int32_t alignment; double x; } cases[] = {
        {CTextWrapper::kAlignLeft, 5}, {CTextWrapper::kAlignCentre, (200 - 13) * 0.5},
        {CTextWrapper::kAlignRight, 200 - 2 - 7 - 13}, {CTextWrapper::kAlignJustify, 5},
    };
    wrapper->mBorderLeft = 5;
    wrapper->mBorderRight = 7;
    for (const auto& c : cases) {
        wrapper->setTextAlignment(c.alignment);
        EXPECT_EQ(layOut("ab").mLines[0]->mX, c.x) << c.alignment;
    }
    // Justify stretches the lines that ended by wrapping, not the paragraph's last.
    wrapper->mBorderLeft = wrapper->mBorderRight = 0;
    wrapper->setTextWrapped(true);
    wrapper->setTextAlignment(CTextWrapper::kAlignJustify);
    // "aa bb cc" takes 48 and the space after it would reach 54, beyond 50, so the line ends there
    // with a width of 48 + 1 = 49.
    const CTextParagraph& paragraph = layOut("aa bb cc dd", 50);
    ASSERT_EQ(lineTexts(paragraph), (std::vector<std::string>{"aa bb cc", "dd"}));
    EXPECT_EQ(paragraph.mLines[0]->mWidth, 49);
    // One spare pixel is shared by the two spaces inside the line, half a pixel each. The space at
    // the wrap does not count.
    EXPECT_EQ(paragraph.mLines[0]->mJustifyExtra, (50 - 49) / 2.0);
    EXPECT_EQ(paragraph.mLines[1]->mJustifyExtra, 0);
    // Measuring adds the extra after each space.
    CTextPosition position;
    // Index 6 is the first "c", behind two letters, a space, two letters and a space, so both
    // extras are included and x is 37.
    wrapper->positionAtChar(0, 6, position, false, false, false);
    EXPECT_EQ(position.x, 12 + 6 + 0.5 + 12 + 6 + 0.5);
}

TEST_F(TextLayout, EmptyTextHasOneLineThatFollowsTheAlignment)
{
    // The modifier is added to the line's height: 13 + 4 = 17, also for a line without any glyph.
    wrapper->setLineHeightModifier(4); // 2 pixels above and below
    // These are the positions of a line of no width: half of 200, the left edge, and 200 less the
    // 2 pixels kept free at the right.
    const struct { std::int32_t alignment; double x; } cases[] = {
        {CTextWrapper::kAlignCentre, 100}, {CTextWrapper::kAlignLeft, 0}, {CTextWrapper::kAlignRight, 198}};
    for (const auto& c : cases) {
        wrapper->setTextAlignment(c.alignment);
        const CTextParagraph& paragraph = layOut("");
        ASSERT_EQ(paragraph.mLines.count(), 1);
        EXPECT_EQ(paragraph.mLines[0]->mX, c.x) << c.alignment;
        EXPECT_EQ(paragraph.mLines[0]->mHeight, 17);
    }
    wrapper->clearParagraphs();
    EXPECT_EQ(wrapper->getParagraphCount(), 0);
    double width = 0, height = 0;
    // Asking for the count did not trigger an update, but asking for the size does, and that adds
    // the empty paragraph. The count must therefore be checked before this call.
    wrapper->getTextSize(width, height);
    EXPECT_EQ(wrapper->getParagraphCount(), 1) << "an empty wrapper gains a paragraph at the next update";
    EXPECT_EQ(height, 17);
}

TEST_F(TextLayout, RuleParagraphIsAsTallAsTheRuleAndIgnoredByTheHitTest)
{
    // Both alignments would move an ordinary line away from x 0, so a rule that stays at 0 is
    // shown to ignore them.
    for (const std::int32_t alignment : {CTextWrapper::kAlignCentre, CTextWrapper::kAlignRight}) {
        wrapper->setTextAlignment(alignment);
        wrapper->clearParagraphs();
        wrapper->addParagraph("x");
        wrapper->addParagraph("[IMG=is.button#HR:Action]");
        wrapper->addParagraph("y");
        const CTextLine& rule = *wrapper->getParagraph(1).mLines[0];
        EXPECT_EQ(rule.mX, 0);
        EXPECT_EQ(rule.mHeight, kRuleHeight);
        EXPECT_EQ(rule.mRaise, 0);
        EXPECT_EQ(rule.mItems[0].advance, 0);
        EXPECT_TRUE(rule.mItems[0].isRule);
        // The rule covers y 13 to 17 and this asks at 14. The flag decides whether a rule may be
        // returned, and without it the answer is null and not a neighbouring line. Callers must
        // expect null even between two text lines.
        EXPECT_EQ(wrapper->lineAtY(kLineHeight + 1, false), nullptr);
        EXPECT_EQ(wrapper->lineAtY(kLineHeight + 1, true), &rule);
        EXPECT_EQ(wrapper->lineAtY(kLineHeight + kRuleHeight + 1, false), wrapper->getParagraph(2).mLines[0]);
    }
}

TEST_F(TextLayout, ParagraphsStackWithSpacingAndCentreMayGoNegative)
{
    wrapper->setParagraphSpacing(5);
    for (const char* text : {"a", "b", "c"})
        wrapper->addParagraph(text);
    // Paragraph 1 starts at 13 and its line at 18, so the two y values must not be used for each
    // other when spacing is set.
    EXPECT_EQ(wrapper->getParagraph(1).mY, kLineHeight) << "a paragraph's y is before its spacing";
    EXPECT_NEAR(wrapper->getParagraph(1).mLines[0]->mY, kLineHeight + 5, 0.01);
    double width = 0, height = 0;
    wrapper->getTextSize(width, height);
    // Three paragraphs have two gaps, 39 + 10 = 49: there is no spacing before the first or after
    // the last.
    EXPECT_EQ(height, 3 * kLineHeight + 10);
    EXPECT_EQ(width, 7);

    wrapper->setParagraphSpacing(0);
    wrapper->setTextAlignmentV(CTextWrapper::kAlignVCentre);
    wrapper->setAvailableHeight(20);
    // (20 - 39) x 0.5 = -9.5, so the lines start at about -9.5, 3.5 and 16.5: the text overflows
    // equally at the top and the bottom.
    const double offset = (20 - 3 * kLineHeight) * 0.5;
    EXPECT_NEAR(wrapper->getParagraph(0).mLines[0]->mY, offset, 0.01);
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        const CTextLine* line = wrapper->getParagraph(paragraph).mLines[0];
        // One pixel into the first line would be -8.5. Clamped to 0 it is still inside that line,
        // which reaches down to 3.5.
        const double y = std::max(0.0, line->mY + 1);
        EXPECT_EQ(wrapper->lineAtY(y, false), line) << paragraph;
    }
    EXPECT_EQ(wrapper->lineAtY(offset + 3 * kLineHeight + 1, false), nullptr);
}

TEST_F(TextLayout, DisabledMarkerAndMaximumLength)
{
    // The limit applies to what remains after the marker is taken off: four letters survive, and
    // the stored text keeps both marker and tail.
    wrapper->mMaxParagraphLength = 4;
    wrapper->addParagraph("[N/A]abcdef");
    const CTextParagraph& paragraph = wrapper->getParagraph(0);
    EXPECT_TRUE(paragraph.mIsDisabled);
    EXPECT_EQ(paragraph.mDisplayText.toUtf8(), "abcd");
    EXPECT_EQ(paragraph.mStoredText.toUtf8(), "[N/A]abcdef");
    EXPECT_FALSE(wrapper->setParagraphText(0, "abcd")) << "equal to the display text";
    EXPECT_FALSE(wrapper->setParagraphText(3, "x")) << "out of range";
}

TEST_F(TextLayout, PositionsAtXAndAtCharacters)
{
    wrapper->setTextAlignment(CTextWrapper::kAlignLeft);
    layOut("ab cd");
    CTextLine* line = wrapper->lineAtY(1, false);
    ASSERT_NE(line, nullptr);
    // The nearer edge of a character wins: "a" spans 0 to 6, so 2.9 gives index 0 and 3.1 gives
    // index 1. Beyond the text the result is index 5, one past the last character, at 4 x 6 + 7 =
    // 31.
    const struct { double x; std::int32_t index; double atX; } cases[] = {
        {-5, 0, 0}, {2.9, 0, 0}, {3.1, 1, 6}, {17.5, 3, 18}, {500, 5, 31},
    };
    for (const auto& c : cases) {
        CTextPosition position;
        wrapper->positionAtX(c.x, line, position, false, true);
        EXPECT_EQ(position.index, c.index) << c.x;
        EXPECT_EQ(position.x, c.atX) << c.x;
        EXPECT_EQ(position.rememberedX, c.atX) << c.x;
    }
    CTextPosition position;
    wrapper->positionAtX(5, nullptr, position, false, false);
    EXPECT_EQ(position.y, CTextPosition::kNoLine);
    // Markup moves an index onto the next item forward, onto the item before it backward.
    layOut("a[B]b");
    // Index 2 lies inside the tag at 1 to 3, where no item exists. The last argument chooses the
    // direction: forward finds "b" at 4, backward "a" at 0.
    wrapper->positionAtChar(0, 2, position, false, false, false);
    EXPECT_EQ(position.index, 4);
    EXPECT_EQ(position.x, 6);
    wrapper->positionAtChar(0, 2, position, false, false, true);
    EXPECT_EQ(position.index, 0);
    EXPECT_EQ(position.x, 0);
}

TEST_F(TextLayout, ReLayoutOfOneParagraphParsesOnlyThatOne)
{
    wrapper->addParagraph("one");
    wrapper->addParagraph("two");
    // The pointer is kept across the change of the other paragraph. It stays usable only because
    // paragraph 0 is not laid out again, which is what the checks below establish.
    const CTextLine* first = wrapper->getParagraph(0).mLines[0];
    const CImage* glyphBefore = first->mItems[0].image;
    ASSERT_TRUE(wrapper->setParagraphText(1, "three [B]four"));
    EXPECT_EQ(wrapper->getParagraph(0).mLines[0], first);
    EXPECT_EQ(first->mItems[0].image, glyphBefore);
    EXPECT_EQ(wrapper->getParagraph(1).mLines[0]->mItems.count(), 10);
    // The new paragraph gets new lines, so the link from the untouched line has to be renewed to
    // point at them.
    EXPECT_EQ(first->mNext, wrapper->getParagraph(1).mLines[0]);
}

TEST_F(TextLayout, MalformedMarkupLaysOutWithinItsText)
{
    // No particular result is expected for these texts, only that indices stay within bounds,
    // whatever the parser makes of unfinished, empty or unmatched tags.
    const char* const texts[] = {"[", "]", "[]", "[[B]]", "[IMG=", "[IMG=]", "[IMG=#]", "[IMG=:]", "[IMG=is.icons]",
                                 "[IMG=is.icons#:]", "[BR][BR]", "[B][/B][B]", "a[IMG=is.icons#tall:]b[/SUP]",
                                 "x\n\n\ny", "          ", "[SUP]aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    wrapper->setTextWrapped(true);
    for (const double width : {0.5, 1.0, 7.0, 40.0})
        for (const char* text : texts) {
            const CTextParagraph& paragraph = layOut(text, width);
            const int length = paragraph.mDisplayText.length();
            for (const CTextLine* line : paragraph.mLines) {
                EXPECT_GE(line->mFirstChar, 0) << text;
                // A line may start just past the text, as it can be without items, but an item's
                // index must name an existing character, hence the stricter limit below.
                EXPECT_LE(line->mFirstChar, length + 1) << text;
                for (const CTextLineItem& item : line->mItems) {
                    EXPECT_GE(item.charIndex, 0) << text;
                    EXPECT_LT(item.charIndex, length) << text;
                }
            }
            // Below a width of 1 there are no lines at all and the loops above check nothing. From
            // 1 on there is at least one, even if no glyph fits.
            EXPECT_EQ(paragraph.mLines.isEmpty(), width < 1) << text << " at " << width;
        }
}

TEST_F(TextLayout, SetFontObjectRefusesNone)
{
    // Errors come back as a text whose first line is compared; the fixture's setup relies on the
    // same call giving an empty one for success.
    EXPECT_EQ(objecttest::takeFirstLine(wrapper->setFontObject(nullptr)),
              "Font object is empty.");
}

TEST_F(TextLayout, DisplayScaleScalesMetricsAndAdvances)
{
    // The scale is a plain field of the test's owner, so changing it tells the wrapper nothing,
    // and the layout is invalidated by hand.
    owner.scale = 2.0;
    wrapper->invalidateLayout();
    const CTextParagraph& paragraph = layOut("ab");
    // The advance is scaled before it is floored: 6.6 x 2 = 13.2 gives 13, whereas doubling the
    // floored 6 would give 12.
    EXPECT_EQ(paragraph.mLines[0]->mItems[0].advance, 13); // floor(13.2)
    EXPECT_EQ(paragraph.mLines[0]->mHeight, 26);           // ceil(19.996 + 6)
}

} // namespace
} // namespace texttest
