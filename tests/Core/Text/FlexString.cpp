/*
 * Checks a string that holds its characters either as 8-bit Latin-1 units or as UTF-16 units, and
 * that keeps short texts inside the object and longer ones on the heap. Most tests run a table of
 * cases through one loop, with a trace that names the failing case. Results of editing are reduced
 * to width plus UTF-8 text, so a right text in the wrong width still fails. The exact capacities
 * are part of what is checked, so a change to the growth rules needs new numbers here. The last
 * tests cover the way from UTF-8 bytes to units and back, including bytes that are not valid
 * UTF-8.
 */
#include "Core/Text/CFlexString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qlx::CFlexString;
using qlx::COwnedArray;

namespace {

// A string's observable state: its width and its characters as UTF-8.
struct Text {
    bool wide;
    std::string utf8;
    // The defaulted comparison covers both members, which is what makes a difference in width
    // alone count as a failure.
    bool operator==(const Text&) const = default;
};
Text textOf(const CFlexString& s) { return {s.isWide(), s.toUtf8()}; }
Text narrow(const char* utf8) { return {false, utf8}; }
Text wide(const char* utf8) { return {true, utf8}; }
// Lets the test framework print the width beside the text. Without it, a failure in width alone
// would be hard to read, as both texts look the same.
std::ostream& operator<<(std::ostream& out, const Text& text)
{
    return out << (text.wide ? "wide '" : "narrow '") << text.utf8 << "'";
}

std::string repeated(char ch, int count) { return std::string(count, ch); }

} // namespace

// Capacity counts bytes and includes the closing NUL. 26 chars need 27 bytes and stay inline, 27
// need 28 and do not; 12 UTF-16 units need 26 bytes, 13 need 28. A heap buffer made by a
// constructor gets slack: 27 + 17 = 44 bytes, or 2 * 13 + 34 = 60.
TEST(FlexStringBuffer, InlineAndHeapThresholds)
{
    const std::string chars27 = repeated('x', 27);
    const std::u16string units13(13, u'y');
    const struct {
        const char* name;
        CFlexString string;
        bool isInline;
        int capacity;
    } cases[] = {
        {"empty", CFlexString(), true, CFlexString::kInlineBytes},
        {"26 units from chars", CFlexString(repeated('x', 26).c_str()), true, CFlexString::kInlineBytes},
        {"27 units from chars: length + 17", CFlexString(chars27.c_str()), false, 44},
        {"initNarrow 27", CFlexString::initNarrow(27), false, 44},
        {"12 UTF-16 units", CFlexString(std::u16string(12, u'y').c_str()), true, CFlexString::kInlineBytes},
        {"13 UTF-16 units: 2 x length + 34", CFlexString(units13.c_str()), false, 60},
        {"initWide 13", CFlexString::initWide(13), false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.string.isInline(), c.isInline);
        EXPECT_EQ(c.string.capacity(), c.capacity);
        // The unit at index length() is the terminator. It must be in place even after initNarrow
        // and initWide, which receive no characters.
        EXPECT_EQ(c.string.unitAt(c.string.length()), 0u);
    }
}

TEST(FlexStringBuffer, SetLengthGrowsExactlyFromInlineThenWithSlack)
{
    CFlexString s("abc");
    // 27 characters and the NUL make 28 bytes, one more than the longest inline text needs.
    // Leaving the inline buffer allocates just that, unlike the constructors, which add slack at
    // once. With true as second argument the old characters move along.
    s.setLength(27, true);
    EXPECT_FALSE(s.isInline());
    EXPECT_EQ(s.capacity(), 28);
    EXPECT_EQ(s.substring(0, 3), "abc");
    EXPECT_EQ(s.unitAt(27), 0u);

    s.setLength(28, true); // 29 bytes needed: grows with 16 bytes of slack
    EXPECT_EQ(s.capacity(), 45);
    EXPECT_EQ(s.substring(0, 3), "abc");
    // 44 characters and the NUL fill the 45 bytes to the last one, the largest length that needs
    // no new buffer.
    s.setLength(44, false); // fits: nothing moves
    EXPECT_EQ(s.capacity(), 45);
    s.setLength(0, false); // buffers never shrink, a heap string never goes back inline
    EXPECT_FALSE(s.isInline());
    EXPECT_EQ(s.capacity(), 45);

    // The same rule in two-byte units: (13 + 1) * 2 = 28 bytes exactly when leaving the inline
    // buffer, then (14 + 1) * 2 + 32 = 62 when a heap buffer grows.
    CFlexString w(u"ab");
    w.setLength(13, true); // 28 bytes: exactly that from inline
    EXPECT_EQ(w.capacity(), 28);
    w.setLength(14, true); // 30 bytes: with 32 bytes of slack
    EXPECT_EQ(w.capacity(), 62);
    EXPECT_EQ(w.substring(0, 2), "ab");
}

TEST(FlexStringBuffer, CopiesAndMovesOwnTheirBuffers)
{
    const CFlexString shortText("short");
    const CFlexString copy(shortText);
    EXPECT_TRUE(copy.isInline());
    // An inline text lies inside its object, so a copy must point to its own bytes; a copied
    // pointer would still refer to the source.
    EXPECT_NE(copy.textA(), shortText.textA());
    EXPECT_EQ(copy, shortText);

    CFlexString longText(repeated('L', 40).c_str());
    CFlexString longCopy(longText);
    // The change goes to the copy alone. If the two shared one heap buffer, the source would show
    // 'M' as well.
    longCopy.replaceChar('L', 'M');
    EXPECT_EQ(longText.toUtf8(), repeated('L', 40));

    // The source of a move is left as an empty inline string, so it can be destroyed or used again
    // without touching the buffer it gave away.
    CFlexString moved(std::move(longText));
    EXPECT_EQ(moved.toUtf8(), repeated('L', 40));
    EXPECT_TRUE(longText.isEmpty());
    EXPECT_TRUE(longText.isInline());

    CFlexString wideSource(u"wide");
    CFlexString movedInline(std::move(wideSource));
    EXPECT_TRUE(movedInline.isInline());
    EXPECT_EQ(textOf(movedInline), wide("wide"));

    // 30 characters force a heap buffer, so the two assignments below meet a target that already
    // owns memory: first with an inline source, then with a heap source.
    CFlexString target(repeated('t', 30).c_str());
    target = std::move(movedInline); // an inline source is copied; the target keeps its heap buffer
    EXPECT_FALSE(target.isInline());
    EXPECT_EQ(textOf(target), wide("wide"));
    target = std::move(moved);
    EXPECT_EQ(target.toUtf8(), repeated('L', 40));
}

TEST(FlexStringWidth, WideningAndTheOperationsThatWiden)
{
    // Widening takes each 8-bit unit as the Latin-1 character of the same number, so the byte 0xE9
    // becomes U+00E9. Three units and the terminator need 8 bytes and stay inline.
    CFlexString s("ab\xE9");
    s.makeWide();
    EXPECT_EQ(textOf(s), wide("ab\u00E9"));
    EXPECT_TRUE(s.isInline());

    CFlexString thirteen(repeated('n', 13).c_str()); // 28 bytes once wide: exactly that on the heap
    thirteen.makeWide();
    EXPECT_FALSE(thirteen.isInline());
    EXPECT_EQ(thirteen.capacity(), 28);
    EXPECT_EQ(thirteen.toUtf8(), repeated('n', 13));

    CFlexString heap = CFlexString::initNarrow(27); // 44 bytes, 56 needed: reallocated to exactly that
    // The buffer of initNarrow is filled by hand through index 26, where 26 % 26 = 0 gives 'a'
    // again. The checks after widening look at that last character and at the terminator behind
    // it.
    for (int i = 0; i < 27; ++i)
        heap.bufferA()[i] = char('a' + i % 26);
    heap.makeWide();
    EXPECT_EQ(heap.capacity(), 56);
    EXPECT_EQ(heap.unitAt(26), unsigned('a'));
    EXPECT_EQ(heap.unitAt(27), 0u);

    // Each case is a function without captures, called in the loop, so its edits run under the
    // trace of that case. A string widens when a character above 255 or a UTF-16 text is appended:
    // 0xE9 still fits in 8 bits, 0x263A does not. Assigning replaces the width along with the
    // text, so a wide string can become 8-bit again.
    const struct {
        const char* name;
        CFlexString (*run)();
        Text expected;
    } cases[] = {
        {"appendChar U+263A widens", [] { CFlexString t("ab"); t.appendChar(0x263A); return t; }, wide("ab\u263A")},
        {"appendChar 0xE9 stays 8-bit", [] { CFlexString t("ab"); t.appendChar(0xE9); return t; }, narrow("ab\u00E9")},
        {"appendChar keeps the low 16 bits in UTF-16", [] { CFlexString t(u"a"); t.appendChar(0x1263A); return t; }, wide("a\u263A")},
        {"append of UTF-16 widens", [] { CFlexString t("a\xE9"); t.append(CFlexString(u"\u263A")); return t; }, wide("a\u00E9\u263A")},
        {"append of 8-bit to UTF-16 widens the units", [] { CFlexString t(u"\u263A"); t.append("\xE9"); return t; }, wide("\u263A\u00E9")},
        {"appendChars to UTF-16", [] { CFlexString t(u"x"); t.appendChars("y\xE9"); return t; }, wide("xy\u00E9")},
        {"assign takes UTF-16", [] { CFlexString t("old"); t.assign(CFlexString(u"new")); return t; }, wide("new")},
        {"assign takes 8-bit", [] { CFlexString t(u"old"); t.assign("new"); return t; }, narrow("new")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.run()), c.expected);
    }
    CFlexString withNul(u"\u263A");
    // The length is passed along, so the inner NUL counts as a character. A read up to the first
    // NUL would stop after "a".
    withNul.setNarrow("a\0b", 3);
    EXPECT_EQ(withNul.length(), 3);
    EXPECT_EQ(withNul.unitAt(2), unsigned('b'));
}

TEST(FlexStringCompare, UnitOrderAcrossWidths)
{
    // Units are compared as unsigned numbers up to the first NUL, whatever the two widths, and the
    // result is exactly -1, 0 or 1. Equal strings may therefore differ in length and in UTF-8
    // form: the three units "a", NUL, "x" equal "a".
    const struct {
        CFlexString a;
        CFlexString b;
        int expected;
    } cases[] = {
        {"abc", u"abc", 0},
        {u"abc", "abc", 0},
        {"ab", "abc", -1},
        {u"abc", "ab", 1},
        {"\xE9", "z", 1},             // unsigned units: Latin-1 above ASCII
        {u"\u0100", "\xFF", 1},       // a UTF-16 unit against an 8-bit unit by value
        {"B", "a", -1},               // case-sensitive
        {CFlexString("a\0x", 3), "a", 0}, // read up to the NUL, not up to the length
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toUtf8() + " vs " + c.b.toUtf8());
        EXPECT_EQ(CFlexString::compare(c.a, c.b), c.expected);
        // Swapping the arguments must flip the sign, so each pair of mixed widths is run in both
        // directions.
        EXPECT_EQ(CFlexString::compare(c.b, c.a), -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a < c.b, c.expected < 0);
    }
    // Takes the UTF-16 text first and the 8-bit text second. The byte 0xE9 must count as 233 and
    // not as a negative char, or U+00E9 would not equal it.
    EXPECT_EQ(qlx::compareTextWA(u"abc", "abc"), 0);
    EXPECT_EQ(qlx::compareTextWA(u"ab", "abc"), -1);
    EXPECT_EQ(qlx::compareTextWA(u"\u00E9", "\xE9"), 0);
    EXPECT_EQ(qlx::compareTextWA(u"\u00EA", "\xE9"), 1);
    // A plain literal may stand on either side of the comparison, and its width need not match
    // that of the string.
    EXPECT_TRUE(CFlexString(u"wav") == "wav");
    EXPECT_TRUE("wav" == CFlexString(u"wav"));
    EXPECT_TRUE(CFlexString(u"\u00E9x").startsWith("\xE9"));
    // A prefix longer than the string must fail, although the two agree on the units they share.
    EXPECT_FALSE(CFlexString("ab").startsWith("abc"));
    EXPECT_TRUE(CFlexString("abc").startsWith(u"ab"));
    EXPECT_TRUE(qlx::getEmptyString().isEmpty());
    EXPECT_FALSE(qlx::getEmptyString().isWide());
}

TEST(FlexStringSearch, FindRules)
{
    const CFlexString path("a/b/c");
    const CFlexString widePath(u"a/b/c");
    const CFlexString text("abcabc");
    const CFlexString wideText(u"abcabc");
    // Arguments are the text, its length and the start. In the same width find reads both texts up
    // to their NUL and ignores the given length when comparing: "abc" with length 1 is not found
    // in "xab". Across widths it compares just that many units and finds the "a" at 1. Callers get
    // the same answer in both cases only when they pass the true length.
    const struct {
        const char* name;
        int found;
        // For backward searches -1 means from the end, and a start too far right moves back to the
        // last place with room: "bc" from 6 in "abcabc" starts at 6 - 2 = 4. A start of -2 finds
        // nothing. An empty search text is not found in either direction.
        int expected;
    } cases[] = {
        {"findLast from -1", path.findLast('/', -1), 3},
        {"findLast from 2", path.findLast('/', 2), 1},
        {"findLast from past the end", path.findLast('/', 99), 3},
        {"findLast in the empty string", CFlexString().findLast('/'), -1},
        {"findChar from 4", path.findChar('/', 4), -1},
        {"findChar from 2", path.findChar('/', 2), 3},
        {"findChar in UTF-16", widePath.findChar('/', 2), 3},
        {"findChar of a Latin-1 character in UTF-16", CFlexString(u"x\u00E9").findChar('\xE9'), 1},
        {"findChar at the length", path.findChar('a', 5), -1},
        {"find of an empty text", text.find("", 0, 0), -1},
        {"find from a start", text.find("bc", 2, 2), 4},
        {"find at the end", text.find("c", 1, 5), 5},
        {"find from the length", text.find("a", 1, 6), -1},
        {"find longer than the rest", text.find("abcd", 4, 0), -1},
        {"find stops at an inner NUL in the same width", CFlexString("ab\0cd", 5).find("cd", 2, 0), -1},
        {"find takes the whole text in the same width", CFlexString("xab").find("abc", 1, 0), -1},
        {"find compares m units across widths", CFlexString(u"xab").find("abc", 1, 0), 1},
        {"find 8-bit text in UTF-16", wideText.find("ca", 2, 0), 2},
        {"find across widths needs room", wideText.find("bc", 2, 5), -1},
        {"findTextW in 8-bit", text.findTextW(u"ab", 2, 1), 3},
        {"findTextW in UTF-16", wideText.findTextW(u"cab", 3, 0), 2},
        {"findLastTextA from -1", text.findLastTextA("abc", 3, -1), 3},
        {"findLastTextA from 2", text.findLastTextA("abc", 3, 2), 0},
        {"findLastTextA start past room", text.findLastTextA("bc", 2, 6), 4},
        {"findLastTextA too long", text.findLastTextA("abcabca", 7, -1), -1},
        {"findLastTextA empty text", text.findLastTextA("", 0, -1), -1},
        {"findLastTextA negative start", text.findLastTextA("a", 1, -2), -1},
        {"findLastTextW across widths", text.findLastTextW(u"ca", 2, -1), 2},
        {"findLastTextW in UTF-16", wideText.findLastTextW(u"a", 1, 2), 0},
    };
    // The searches already ran while the table was built; the loop just compares their results.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST(FlexStringEdit, SubstringTrimAndLower)
{
    const CFlexString hello("hello");
    // substring takes a start and a count, where -1 or too large a count means up to the end. An
    // empty result is 8-bit even from a UTF-16 string, also when trim removes everything. trim
    // drops blanks, tabs, CR and LF but keeps \v and \f. toLower changes ASCII letters alone, so
    // U+00C0 and U+0391 stay.
    const struct {
        const char* name;
        CFlexString result;
        // Carries the expected width too, because a cut from a UTF-16 text stays UTF-16 even if
        // its characters would fit in 8 bits.
        Text expected;
    } cases[] = {
        {"substring 2, -1", hello.substring(2, -1), narrow("llo")},
        {"substring 5, 3", hello.substring(5, 3), narrow("")},
        {"substring 1, 100", hello.substring(1, 100), narrow("ello")},
        {"substring 1, 2", hello.substring(1, 2), narrow("el")},
        {"substring keeps UTF-16", CFlexString(u"hello").substring(1, 3), wide("ell")},
        {"empty substring of UTF-16 is 8-bit", CFlexString(u"hello").substring(2, 0), narrow("")},
        {"trim blanks", CFlexString(" \ta b\r\n").trim(), narrow("a b")},
        {"trim of blanks only", CFlexString("   ").trim(), narrow("")},
        {"trim of UTF-16 keeps the width", CFlexString(u"\t\u263A \n").trim(), wide("\u263A")},
        {"trim of UTF-16 blanks only", CFlexString(u" \r").trim(), narrow("")},
        {"trim keeps other controls", CFlexString("\va\f").trim(), narrow("\va\f")},
        {"toLower", CFlexString("\xC0""Bc").toLower(), narrow("\u00C0bc")},
        {"toLower of UTF-16", CFlexString(u"\u00C0\u0391Z").toLower(), wide("\u00C0\u0391z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.result), c.expected);
    }
}

TEST(FlexStringEdit, Split)
{
    // Without skipping, n separators give n + 1 parts, so "a,,b," gives four, the last one empty.
    // The empty string is the exception and gives none. The separator is compared in full: 0x1FF
    // must not match the byte 0xFF, whose value equals its low eight bits.
    const struct {
        const char* name;
        CFlexString text;
        unsigned separator;
        bool skipEmpty;
        std::vector<std::string> parts;
    } cases[] = {
        {"empty parts kept", "a,,b,", ',', false, {"a", "", "b", ""}},
        {"empty parts skipped", "a,,b,", ',', true, {"a", "b"}},
        {"leading separator", ",a", ',', false, {"", "a"}},
        {"only a separator", ",", ',', false, {"", ""}},
        {"only a separator, skipped", ",", ',', true, {}},
        {"empty string", "", ',', false, {}},
        {"no separator", "abc", ',', false, {"abc"}},
        {"UTF-16", u"x;\u263A", ';', false, {"x", "\u263A"}},
        {"a separator above 255 in 8-bit text", "a\xFF" "b", 0x1FF, false, {"a\u00FF" "b"}},
        {"a separator above 255 in UTF-16", u"a\u263Ab", 0x263A, false, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COwnedArray<CFlexString> list;
        c.text.split(c.separator, list, c.skipEmpty, false);
        // Has to stop the test on a wrong count, since the loop below uses the same index for the
        // list and for the expected parts.
        ASSERT_EQ(list.count(), int(c.parts.size()));
        for (int i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list[i]->toUtf8(), c.parts[i]);
            // Parts take the width of the text they were cut from, so the "x" of the UTF-16 case
            // is UTF-16 although it would fit in 8 bits.
            EXPECT_EQ(list[i]->isWide(), c.text.isWide());
        }
    }

    COwnedArray<CFlexString> list;
    list.addNew("kept");
    // The last argument decides whether the list is emptied first. With false, "a" and "b" join
    // "kept" and make three; with true, "c" is all that remains.
    CFlexString("a b").split(' ', list, false, false);
    EXPECT_EQ(list.count(), 3);
    CFlexString("c").split(' ', list, false, true);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(*list[0], "c");
}

TEST(FlexStringEdit, Format)
{
    COwnedArray<CFlexString> args;
    args.addNew("3");
    args.addNew("7");
    COwnedArray<CFlexString> wideArgs;
    wideArgs.addNew(u"\u263A");
    // A percent sign and a digit stand for the argument of that number, counted from 1; a number
    // without an argument, and %0, give nothing. %% gives one percent sign. A percent sign before
    // another character vanishes with it, so "a%xb" gives "ab", and one at the end is dropped.
    const struct {
        const char* pattern;
        // Held by pointer, so the argument lists must outlive the loop that formats with them.
        const COwnedArray<CFlexString>* args;
        Text expected;
    } cases[] = {
        {"%1 of %2 (%3)%%", &args, narrow("3 of 7 ()%")},
        {"a%xb", &args, narrow("ab")},
        {"end%", &args, narrow("end")},
        {"%2%1", &args, narrow("73")},
        {"%9%0", &args, narrow("")},
        {"[%1]", &wideArgs, wide("[\u263A]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(textOf(CFlexString(c.pattern).format(*c.args)), c.expected);
    }
    // A UTF-16 pattern widens the result only at its first unit above 255.
    EXPECT_EQ(textOf(CFlexString(u"%1 ok").format(args)), narrow("3 ok"));
    // The result starts as 8-bit "3 " and turns to UTF-16 when U+263A arrives; what was written
    // before must survive that change.
    EXPECT_EQ(textOf(CFlexString(u"%1 \u263A").format(args)), wide("3 \u263A"));
}

TEST(FlexStringEdit, ReplaceReplaceAllAndReplaceChar)
{
    // replace takes a start, a count and the new text, and both numbers are cut to the string:
    // start 7 in "ab" appends, count 10 removes the rest. replaceAll goes on behind the text it
    // put in, so "a" by "aa" turns "aXa" into "aaXaa" and ends. An empty search text changes
    // nothing.
    const struct {
        const char* name;
        CFlexString (*run)();
        Text expected;
    } cases[] = {
        {"replace the middle", [] { CFlexString s("hello"); s.replace(1, 3, "EY"); return s; }, narrow("hEYo")},
        {"replace with a longer text", [] { CFlexString s("ab"); s.replace(1, 0, "xyz"); return s; }, narrow("axyzb")},
        {"replace past the end appends", [] { CFlexString s("ab"); s.replace(7, 2, "c"); return s; }, narrow("abc")},
        {"replace a count past the end", [] { CFlexString s("abc"); s.replace(1, 10, "Z"); return s; }, narrow("aZ")},
        {"replace grows onto the heap", [] { CFlexString s("abc"); s.replace(1, 1, "0123456789012345678901234567"); return s; },
         narrow("a0123456789012345678901234567c")},
        {"replace in UTF-16 widens the text", [] { CFlexString s(u"\u263Ab"); s.replace(1, 1, "\xE9"); return s; }, wide("\u263A\u00E9")},
        {"replaceAll a by aa", [] { CFlexString s("aXa"); s.replaceAll("a", "aa"); return s; }, narrow("aaXaa")},
        {"replaceAll with empty from", [] { CFlexString s("aXa"); s.replaceAll("", "b"); return s; }, narrow("aXa")},
        {"replaceAll by nothing", [] { CFlexString s("aaaa"); s.replaceAll("aa", ""); return s; }, narrow("")},
        {"replaceAll in UTF-16", [] { CFlexString s(u"\u263A-\u263A-"); s.replaceAll("-", "+="); return s; }, wide("\u263A+=\u263A+=")},
        {"replaceAll of a Latin-1 text in UTF-16", [] { CFlexString s(u"\u00E9\u263A"); s.replaceAll("\xE9", "e"); return s; }, wide("e\u263A")},
        {"replaceChar", [] { CFlexString s("a\\b\\c"); s.replaceChar('\\', '/'); return s; }, narrow("a/b/c")},
        {"replaceChar in UTF-16", [] { CFlexString s(u"\u263A\\\u00E9"); s.replaceChar('\xE9', '/'); return s; }, wide("\u263A\\/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.run()), c.expected);
    }
}

// Text taken from the string's own buffer must survive the buffer moving under it.
TEST(FlexStringEdit, SourcesInsideTheOwnBuffer)
{
    // 30 characters lie on the heap, with "abcde" at offset 25, so the cases can point into the
    // text by a fixed number. Built from chars, the buffer has 30 + 17 = 47 bytes: appending the
    // string to itself needs 61 and must move it, while five more characters need 36 and fit. In
    // that second case the copy begins on the NUL that ended its own source.
    const std::string long30 = repeated('q', 25) + "abcde";
    const struct {
        const char* name;
        // Each run builds its own string from the text passed in, so no case sees the edits of
        // another.
        CFlexString (*run)(const char*);
        std::string expected;
    } cases[] = {
        {"append itself", [](const char* t) { CFlexString s(t); s.append(s); return s; }, long30 + long30},
        {"appendChars of itself", [](const char* t) { CFlexString s(t); s.appendChars(s.textA() + 25); return s; }, long30 + "abcde"},
        {"replace with its own tail", [](const char* t) { CFlexString s(t); s.replace(0, 0, s.textA() + 1); return s; },
         long30.substr(1) + long30},
        {"setNarrow from its own middle", [](const char* t) { CFlexString s(t); s.setNarrow(s.textA() + 25, 3); return s; }, "abc"},
        {"setNarrow from its own overlapping tail", [](const char* t) { CFlexString s(t); s.setNarrow(s.textA() + 20, 8); return s; },
         "qqqqqabc"},
        {"setNarrow from the bytes of its own UTF-16 units",
         [](const char*) {
             CFlexString s(u"xyz");
             // The pointer leads into the very buffer that changes from UTF-16 to 8-bit. In
             // little-endian order the first three bytes of "xyz" are 'x', 0 and 'y', which is the
             // expected result.
             s.setNarrow(reinterpret_cast<const char*>(s.textW()), 3);
             return s;
         },
         std::string("x\0y", 3)},
        {"replaceAll with its own text", [](const char* t) { CFlexString s(t); s.replaceAll(s.textA() + 25, s.textA() + 24); return s; },
         repeated('q', 25) + "qabcde"},
        {"assign itself", [](const char* t) { CFlexString s(t); s.assign(s); return s; }, long30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(long30.c_str()).toUtf8(), c.expected);
    }
}

TEST(FlexStringMask, Wildcards)
{
    // The star stands for a run of characters, also an empty one, and the question mark for
    // exactly one, so "a*?" needs at least two characters. The mask must cover the whole text, and
    // case counts. For "*a*b" against "aXbab" the first "b" is not the end, so the match must go
    // back and let the second star take more.
    const struct {
        const char* mask;
        CFlexString text;
        bool matches;
    } cases[] = {
        {"*.wav", "a.wav", true},      {"*.wav", "a.WAV", false},    {"*.wav", "a.wav2", false},
        {"*.wav", ".wav", true},       {"a*?", "a", false},          {"a*?", "ab", true},
        {"a*?", "abc", true},          {"", "", true},               {"", "a", false},
        {"*", "", true},               {"*", "anything", true},      {"**", "x", true},
        {"?", "", false},              {"?", "x", true},             {"x?z", "xyz", true},
        {"*a*b", "aXbab", true},       {"*a*b", "aXba", false},      {"*.aif?", "take.aiff", true},
        {"*.wav", u"\u263A.wav", true}, {"\xE9*", u"\u00E9t\u00E9", true}, {"*\xE9", "caf\xE9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " ~ " + c.text.toUtf8());
        EXPECT_EQ(c.text.matchesMask(c.mask), c.matches);
        // The same mask is tried again as UTF-16, so each table line covers both mask widths with
        // one expected answer.
        CFlexString wideMask(c.mask);
        wideMask.makeWide();
        EXPECT_EQ(c.text.matchesMask(wideMask), c.matches);
    }
    EXPECT_TRUE(CFlexString("a.wav").matchesMask(CFlexString(u"*.w?v")));
    EXPECT_TRUE(CFlexString(u"\u263A.wav").matchesMask(CFlexString(u"\u263A*")));
    EXPECT_FALSE(CFlexString(u"\u263B.wav").matchesMask(CFlexString(u"\u263A*")));
}

// The compiler's own u8 and u literals judge the encoding.
TEST(FlexStringUtf8, RoundTripsAgainstTheCompilersEncoding)
{
    const struct {
        const char* name;
        const char8_t* utf8;
        const char16_t* utf16;
        // Decoding picks 8-bit units when no character lies above U+00FF. The emoji U+1F600 lies
        // beyond 16 bits and becomes the two units 0xD83D and 0xDE00.
        bool wide;
    } cases[] = {
        {"ASCII", u8"plain.wav", u"plain.wav", false},
        {"Latin-1 stays 8-bit", u8"caf\u00E9 \u00FF", u"caf\u00E9 \u00FF", false},
        {"BMP character", u8"\u263A/\u20AC", u"\u263A/\u20AC", true},
        {"astral character as a surrogate pair", u8"x\U0001F600y", u"x\U0001F600y", true},
        {"empty", u8"", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // u8 literals have a type of their own in C++20, while the string takes char; the cast
        // changes the type and not the bytes.
        const char* bytes = reinterpret_cast<const char*>(c.utf8);
        const CFlexString decoded = CFlexString::fromUtf8(bytes, -1);
        // The width needs its own check, because the comparison on the next line goes by unit
        // values and would accept either width.
        EXPECT_EQ(decoded.isWide(), c.wide);
        EXPECT_EQ(decoded, CFlexString(c.utf16));
        EXPECT_EQ(decoded.toUtf8(), bytes);
        // This string is built from UTF-16 units even for plain ASCII, so the encoder is also run
        // on wide text that would fit in 8 bits.
        EXPECT_EQ(CFlexString(c.utf16).toUtf8(), bytes);
    }
}

TEST(FlexStringUtf8, InvalidBytesComeBackUnchanged)
{
    // File names in another encoding must reopen under the very same bytes.
    const struct {
        const char* name;
        std::string bytes;
        // A byte that cannot be decoded becomes the unit 0xDC00 plus the byte, so 0x80 turns into
        // 0xDC80, and encoding turns it back. Each byte of a bad sequence is kept on its own.
        // Encoded surrogates have to count as bad too: ED B2 80 would otherwise decode to 0xDC80
        // and come back as the single byte 80.
        std::u16string units;
    } cases[] = {
        {"stray continuation", "a\x80z", u"a\xDC80z"},
        {"0xFF", "\xFF", u"\xDCFF"},
        {"Latin-1 byte beside its UTF-8 form", "\xE9\xC3\xA9", u"\xDCE9\u00E9"},
        {"cut-short sequence", "\xE2\x98", u"\xDCE2\xDC98"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"three-byte overlong", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
        {"four-byte overlong", "\xF0\x80\x80\xAF", u"\xDCF0\xDC80\xDC80\xDCAF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"encoded surrogate pair", "\xED\xA0\x80\xED\xB0\x80",
         u"\xDCED\xDCA0\xDC80\xDCED\xDCB0\xDC80"},
        {"bad continuation", "\xE2(\xA1", u"\xDCE2(\xDCA1"},
        {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is passed because one case holds a NUL; with -1 the text would end there.
        const CFlexString decoded = CFlexString::fromUtf8(c.bytes.data(), int(c.bytes.size()));
        ASSERT_EQ(decoded.length(), int(c.units.size()));
        // Compared unit by unit, since the string's own comparison stops at the first NUL and
        // would miss what follows it.
        for (int i = 0; i < decoded.length(); ++i)
            EXPECT_EQ(decoded.unitAt(i), unsigned(c.units[i]));
        EXPECT_EQ(decoded.toUtf8(), c.bytes);
    }
    // A lone surrogate of a UTF-16 text is written in its three-byte form.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // 0xD800 is followed by 'b' and not by the second half of a pair, so it is encoded alone as ED
    // A0 80. Reading those bytes back gives three units in the 0xDC00 range, not 0xD800, so this
    // direction does not round-trip.
    EXPECT_EQ(CFlexString(lone).toUtf8(), "a\xED\xA0\x80" "b");
}
