// Text views: where their text comes from (the title, a text source, the no-items paragraph), the
// compact size, the height rule of "max-text-height", the scroll ratios and the prepared lines with
// their colours, through the render pass of a window without a native window.
#include "ControlTestSupport.h"
#include "support/DebugLogRecorder.h"
#include "support/TestRenderPass.h"

#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CDynList.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextView.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

// These entries are loaded into the palette of each test's tree. Views name them with a leading
// slash, as in "/Ink", while color() looks them up without it.
constexpr const char* kInkAndPickColors = R"(<ui:dynamic-color name="Ink" palette="ui.palette" gradient-size="1" tone="d02010" contrast="0.5" opacity="1"/><ui:dynamic-color name="Pick" palette="ui.palette" gradient-size="1" tone="102030" contrast="0.5" opacity="1"/>)"
                                R"(<ui:dynamic-color name="PickText" palette="ui.palette" gradient-size="1" tone="20c040" contrast="0.5" opacity="1"/><ui:dynamic-color name="Over" palette="ui.palette" gradient-size="1" tone="404040" contrast="0.5" opacity="1"/>)";

// Three titles without item states; counts how often it lists them.
class CCountingDynList : public CDynListObject {
public:
    // Every call adds one to the count, however many titles it gives, so the count tells how often
    // the list was read. The titles are appended to what the caller's array already holds.
    void getItemTitles(std::int32_t, COwnedArray<CFlexString>& titles) override
    {
        ++listings;
        for (const char* title : {"One", "Two", "Three"})
            titles.addNew(title);
    }
    // Loading a view that uses the list may read it already, so a test sets this back to 0 before
    // the read it wants to count.
    int listings = 0;
};

// Loads a text view into a window of its own, runs one render pass and hands the view to the test.
// The tests then change titles, selection or attributes and read the results from three places:
// the view's attributes, the paragraphs of its wrapper and the prepared lines. Results that depend
// on layout or drawing need another run of mPass after such a change.
class TextView : public ControlFixture {
protected:
    void TearDown() override
    {
        mPass.reset(); // before the trees: it lends the sectors their bitmaps
        ControlFixture::TearDown();
    }
    // The attributes are pasted into the view's tag. What is passed as before becomes a sibling
    // ahead of the view, which suits a list used as its text source, and children go inside the
    // view. The height is the window's and not the view's.
    CTextView* loadView(const std::string& attributes, double scale = 1.0, int height = 200,
                        const std::string& before = "", const std::string& children = "")
    {
        mRoot = load(kInkAndPickColors, R"(width="400" height=")" + std::to_string(height) + "\"",
                     before + R"(<ui:textview name="t" font-name="shared::font" text-color="/Ink" )" + attributes + ">" +
                         children + "</ui:textview>");
        // Null means that the tree did not load; the tests assert on the result before they use
        // it.
        if (!mRoot)
            return nullptr;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, height, scale);
        // After this pass the view has been laid out at the given scale, so tests can read its
        // compact size and scroll values straight away.
        mPass->run();
        return find<CTextView>(mRoot, "main.t");
    }
    // Gives each paragraph's text as stored, with line breaks still written as "[BR]", so a
    // paragraph of two lines is one string here.
    static std::vector<std::string> paragraphs(CTextView& view)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < view.getWrapper()->getParagraphCount(); ++i)
            texts.push_back(view.getWrapper()->getParagraph(i).mStoredText.toUtf8());
        return texts;
    }
    // The tree must be loaded, as the palette is used without a check.
    const CColor* color(const char* name) { return find<CDynamicPalette>(mRoot, "ui.palette")->findColor(name, 0); }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(TextView, TheTitleIsOneParagraphAndAnEqualTitleChangesNothing)
{
    CTextView* view = loadView(R"(width="200" height="compact" title="a|x[BR]b" separator-char="|" is-read-only="true")");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(paragraphs(*view), std::vector<std::string>{"a|x[BR]b"}); // the separator cuts list titles only
    // "[BR]" breaks the line within the paragraph and does not start a new one. Two lines of 13
    // pixels give the compact height of 26.
    EXPECT_EQ(view->getWrapper()->getParagraph(0).mLines.count(), 2);
    EXPECT_DOUBLE_EQ(view->getAttrDouble("compact-height"), 26);

    // Recording starts after the load, so events from the first setting of the title are not among
    // those taken.
    CEventRecorder* recorder = record(mRoot, *view, {"title-changed"});
    ASSERT_EQ(objecttest::takeFirstLine(view->setAttrText("title", "a|x[BR]b", true)), "");
    EXPECT_TRUE(recorder->take().empty());
    ASSERT_EQ(objecttest::takeFirstLine(view->setAttrText("title", "c", true)), "");
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"title-changed"});
    EXPECT_EQ(paragraphs(*view), std::vector<std::string>{"c"});
    // No pass runs between the new title and this read, so the compact height has to follow the
    // title at once: one line, 13.
    EXPECT_DOUBLE_EQ(view->getAttrDouble("compact-height"), 13);
}

TEST_F(TextView, ItsTreeDumpCarriesTheWrappersMetrics)
{
    CTextView* view = loadView(R"(width="200" height="compact" title="a[BR]b")");
    ASSERT_NE(view, nullptr);
    COwnedArray<CFlexString> metrics;
    view->getWrapper()->dumpMetrics(metrics);
    // Without any metrics the loop below would compare nothing and the test would pass for no
    // reason.
    ASSERT_GT(metrics.count(), 0);
    // The recorder starts only now, so that the log holds the lines of the tree dump and nothing
    // from the load.
    testsupport::DebugLogRecorder log;
    ASSERT_EQ(objecttest::takeFirstLine(view->dumpTree(nullptr, 0, nullptr)), "");
    const std::vector<std::string> lines = log.take();
    // Indented as extra lines of the view's entry, right after its opening line.
    ASSERT_GT(lines.size(), size_t(metrics.count()));
    for (int index = 0; index < metrics.count(); ++index)
        EXPECT_EQ(lines[size_t(index) + 1], "    " + metrics[index]->toUtf8());
}

// A list that sets no item states keeps an empty entry for its key, so its titles are listed once
// per read, not once more per title.
TEST_F(TextView, ADynamicListIsListedOncePerRead)
{
    // The tag must have a creator before the tree is loaded, since the markup added next uses it.
    objecttest::ensureCreator("test:counting-dynlist", createObject<CCountingDynList>, CObject::registerHandlers);
    mUiObjects += R"(<test:counting-dynlist name="list"/>)";
    CTextView* view = loadView(R"(width="200" height="compact" text-source="ui.list")");
    ASSERT_NE(view, nullptr);
    auto* list = find<CCountingDynList>(mRoot, "ui.list");
    ASSERT_NE(list, nullptr);
    // The load has already given the view its source, so the count starts afresh and covers just
    // the explicit read that follows.
    list->listings = 0;
    ASSERT_EQ(objecttest::takeFirstLine(view->readTextSource()), "");
    EXPECT_EQ(list->listings, 1);
    EXPECT_EQ(paragraphs(*view), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(TextView, AnEmptyTextSourceShowsTheNoItemsTitleAndDisablesTheView)
{
    // The raw string needs its own delimiter x: the text "(none)" is followed by a quote, and a
    // closing bracket with a quote would end a plain raw string in the middle of the attributes.
    CTextView* view = loadView(R"x(text-source="main.empty" text-source-single-value="-1" no-items-title="(none)" is-paragraph-selectable="true")x",
                               1.0, 200, R"(<ui:value-list-manual name="empty"/>)");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(paragraphs(*view), std::vector<std::string>{"(none)"});
    EXPECT_TRUE(view->isNoItems());
    EXPECT_TRUE(view->getAttrBool("is-disabled"));

    // Items enable it again; re-reading the same items keeps the selection.
    CEventRecorder* recorder = record(mRoot, *view, {"text-source-updated"});
    COwnedArray<CFlexString> titles;
    for (const char* title : {"Low", "High"})
        titles.addNew(title);
    // The titles are handed to the view directly and the list stays empty, which is why a later
    // read of the source brings the no-items paragraph back.
    ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
    EXPECT_EQ(paragraphs(*view), (std::vector<std::string>{"Low", "High"}));
    EXPECT_FALSE(view->getAttrBool("is-disabled"));
    EXPECT_FALSE(view->isNoItems());
    ASSERT_TRUE(view->getWrapper()->selectParagraph(1));
    ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
    // Showing titles rebuilds or keeps the paragraphs, but with equal titles the selection at 1
    // must survive, or every refresh of a list would lose the user's choice.
    EXPECT_EQ(view->getWrapper()->mSelectedParagraph, 1);
    // The event is sent for both calls, so listeners hear of an update even when the titles are
    // the same as before.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"text-source-updated", "text-source-updated"}));

    // The source's "text-source-update" reads it again: still empty, so the no-items paragraph.
    ASSERT_EQ(objecttest::takeFirstLine(view->runEvent("text-source-update")), "");
    EXPECT_EQ(paragraphs(*view), std::vector<std::string>{"(none)"});
    EXPECT_TRUE(view->getAttrBool("is-disabled"));
}

TEST_F(TextView, AValueListGivesItsTitlesOrOneOfThemAndContentChildrenStandInForAMissingList)
{
    const std::string list = R"(<ui:value-list-manual name="rates"><content name="a" value="Low|1"/><ui:textview-p name="p"/>)"
                             R"(<content name="b" value="High|2"/></ui:value-list-manual>)";
    // With -1 the view shows every item, and with an index just that one. Index 5 is beyond the
    // two items and gives one empty paragraph, and without the attribute the first item is shown.
    struct SCase {
        const char* single;
        std::vector<std::string> shown;
    } cases[] = {{R"(text-source-single-value="-1")", {"Low", "High"}},
                 {R"(text-source-single-value="1")", {"High"}},
                 {R"(text-source-single-value="5")", {""}},
                 {"", {"Low"}}};
    for (const SCase& c : cases) {
        // The separator takes the value off the item, so "Low|1" shows as "Low". Each case loads a
        // new tree with the same list.
        CTextView* view = loadView(std::string(R"(text-source="main.rates" separator-char="|" )") + c.single, 1.0, 200, list);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(paragraphs(*view), c.shown) << c.single;
    }

    // The list's "values-changed" reads it again.
    CTextView* view = loadView(R"(text-source="main.rates" separator-char="|" text-source-single-value="-1")", 1.0, 200, list);
    ASSERT_NE(view, nullptr);
    COwnedArray<CFlexString> items;
    items.addNew("Mid|5");
    // The test calls nothing on the view itself, so the new paragraph can only come from the
    // list's event reaching it.
    ASSERT_EQ(objecttest::takeFirstLine(find<CValueList>(mRoot, "main.rates")->setItems(items)), "");
    EXPECT_EQ(paragraphs(*view), std::vector<std::string>{"Mid"});

    // Without the list: the view's own content, a paragraph per "ui:textview-p".
    view = loadView(R"(text-source="main.nowhere")", 1.0, 200, "",
                    R"(<content name="a" value="one"/><ui:textview-br name="br"/><content name="b" value="line"/>)"
                    R"(<ui:textview-p name="p"/><content name="c" value="two"/>)");
    ASSERT_NE(view, nullptr);
    // The break element joins its neighbours into one paragraph as "one[BR]line", while the
    // paragraph element starts the second.
    EXPECT_EQ(paragraphs(*view), (std::vector<std::string>{"one[BR]line", "two"}));
}

TEST_F(TextView, CheckSelectedParagraphClampsIntoTheParagraphs)
{
    CTextView* view = loadView(R"(is-paragraph-selectable="true")");
    ASSERT_NE(view, nullptr);
    COwnedArray<CFlexString> titles;
    for (const char* title : {"a", "b", "c", "d", "e"})
        titles.addNew(title);
    ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
    ASSERT_TRUE(view->getWrapper()->selectParagraph(4));
    // Cutting the array to three leaves the selection at index 4, two beyond the new last
    // paragraph at 2.
    titles.setCount(3);
    ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
    // Recording begins after the shorter list is shown, so only events of the check itself are
    // counted.
    CEventRecorder* recorder = record(mRoot, *view, {"selected-paragraph-changed"});
    ASSERT_EQ(objecttest::takeFirstLine(view->checkSelectedParagraph(true)), "");
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"selected-paragraph-changed"});
    EXPECT_EQ(view->getWrapper()->mSelectedParagraph, 2);
    // The selection is in range by now, so a second check changes nothing and must stay silent.
    ASSERT_EQ(objecttest::takeFirstLine(view->checkSelectedParagraph(true)), "");
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(TextView, ListTitlesAreCutAtTheLastSeparatorAndARemovedRowKeepsTheOtherValues)
{
    // Only the last separator cuts, so "a|b|2" keeps its first one and shows "a|b". An empty
    // separator cuts nothing, a separator of two characters is matched whole, and a title that is
    // just the separator becomes empty.
    struct SCase {
        const char* title;
        const char* separator;
        const char* shown;
    } cases[] = {
        {"Low|1", "|", "Low"}, {"a|b|2", "|", "a|b"}, {"Plain", "|", "Plain"},
        {"Low|1", "", "Low|1"}, {"x::y", "::", "x"},  {"|", "|", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CTextView::cutAtSeparator(c.title, c.separator).toUtf8(), c.shown) << c.title;

    // The list gets back its whole values, not the titles shown.
    COwnedArray<CFlexString> items, kept;
    for (const char* item : {"Low|1", "Mid|2", "High|3"})
        items.addNew(item);
    // Row 1 is "Mid|2". The remaining items keep their order and go to a separate array, so the
    // source array is not what the test reads.
    CTextView::itemsWithoutRow(items, 1, kept);
    ASSERT_EQ(kept.count(), 2);
    EXPECT_EQ(kept[0]->toUtf8(), "Low|1");
    EXPECT_EQ(kept[1]->toUtf8(), "High|3");
}

TEST_F(TextView, CompactSizeCountsTheCursorRoomOfAnEditableText)
{
    // Advances 6.6 (13.2 at scale 2) floored, the last rounded; lines of 13 (26); 2 window pixels
    // of cursor room unless read-only; the size is given unscaled.
    struct SCase {
        const char* attributes;
        double scale;
        double width, height;
    } cases[] = {
        {R"(title="ABC" is-read-only="true")", 1.0, 19, 13},
        {R"(title="ABC")", 1.0, 21, 13},
        {R"(title="ABC")", 2.0, (39 + 2) / 2.0, 13},
        {R"(title="A[BR]B")", 2.0, (13 + 2) / 2.0, 26},
    };
    // "ABC" at scale 1 is 6 + 6 + 7 = 19, and 21 with the cursor room. At scale 2 it is 13 + 13 +
    // 13 = 39 window pixels, plus 2 is 41, halved to 20.5. The cursor room is added before the
    // division, so it counts as just 1 unscaled unit there.
    for (const SCase& c : cases) {
        CTextView* view = loadView(std::string(R"(width="compact" height="compact" )") + c.attributes, c.scale);
        ASSERT_NE(view, nullptr);
        EXPECT_DOUBLE_EQ(view->getAttrDouble("compact-width"), c.width) << c.attributes << " at " << c.scale;
        EXPECT_DOUBLE_EQ(view->getAttrDouble("compact-height"), c.height) << c.attributes << " at " << c.scale;
    }
}

TEST_F(TextView, MaxTextHeightFollowsTheTextUntilEightPixelsAbove)
{
    // Three lines of 13 with spacing s between them: 39 + 2s pixels.
    struct SCase {
        const char* spacing;
        double height;
    } cases[] = {{"3", 45.3}, {"4.5", 40}, {"0", 39.3}};
    // The limit is 40. Spacing 3 gives 45, still less than 8 above it, so the view takes the
    // text's height plus 0.3. Spacing 4.5 gives 48, exactly 8 above, and the view falls back to
    // 40. Spacing 0 gives 39, and the view shrinks to 39.3.
    for (const SCase& c : cases) {
        CTextView* view = loadView(std::string(R"(width="200" max-text-height="40" title="a[BR]b[BR]c" paragraph-spacing=")") +
                                   c.spacing + "\"");
        ASSERT_NE(view, nullptr);
        // One paragraph: its lines are not spaced; three paragraphs are.
        COwnedArray<CFlexString> titles;
        for (const char* title : {"a", "b", "c"})
            titles.addNew(title);
        ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
        // The view was loaded with a single paragraph, so its height has to be worked out again
        // for three before it is read.
        mPass->run();
        EXPECT_DOUBLE_EQ(view->getAttrDouble("height"), c.height) << c.spacing;
    }
}

TEST_F(TextView, ScrollRatiosAreTheVisibleFractionOfTheText)
{
    // 50 lines of 13 pixels: 650 high.
    std::string title = "0";
    // The first line is already in the title, so 49 more make 50. Each is a single digit, which
    // keeps it from wrapping in the 400 wide view.
    for (int line = 1; line < 50; ++line)
        title += "[BR]" + std::to_string(line % 10);
    struct SCase {
        int viewHeight;
        double offset;
        double ratio, clampedOffset;
    } cases[] = {{390, 0.5, 0.6, 0.4}, {390, 0.2, 0.6, 0.2}, {647, 0.5, 1.0, 0.0}};
    // For 390 the ratio is 390 / 650 = 0.6, so the offset can be at most 1 - 0.6 = 0.4: 0.5 is cut
    // to that and 0.2 stays. A view of 647 is 3 pixels short of the text, yet it counts as showing
    // all of it, with ratio 1 and offset 0.
    for (const SCase& c : cases) {
        CTextView* view = loadView(R"(width="400" height=")" + std::to_string(c.viewHeight) + R"(" is-scrollable="true" offset-y=")" +
                                   std::to_string(c.offset) + R"(" title=")" + title + "\"", 1.0, c.viewHeight);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(objecttest::takeFirstLine(view->updateScrollRange()), "");
        EXPECT_NEAR(view->getAttrDouble("ratio-y"), c.ratio, 1e-12) << c.viewHeight;
        EXPECT_NEAR(view->getAttrDouble("offset-y"), c.clampedOffset, 1e-12) << c.viewHeight;
    }
}

TEST_F(TextView, AListLoadedWithASelectionOpensScrolledToItUnlessItIsAtTheTop)
{
    // 20 items of 13 pixels in a view 100 high: the selected item centred, (91 + 104 - 100) / 2 of 260.
    std::string list = R"(<ui:value-list-manual name="items">)";
    for (int item = 0; item < 20; ++item)
        list += "<content name=\"c" + std::to_string(item) + "\" value=\"" + std::to_string(item) + "\"/><ui:textview-p name=\"p" +
                std::to_string(item) + "\"/>";
    list += "</ui:value-list-manual>";
    // Item 7 spans the pixels 91 to 104, so centring it scrolls by 47.5, and as a fraction of the
    // text that is 47.5 / 260. For item 0 the same sum is (0 + 13 - 100) / 2, which is negative,
    // so the view stays at the top.
    for (const char* selected : {"7", "0"}) {
        CTextView* view = loadView(std::string(R"(width="200" height="100" is-scrollable="true" is-paragraph-selectable="true" )"
                                               R"(text-source="main.items" text-source-single-value="-1" selected-paragraph=")") +
                                       selected + "\"",
                                   1.0, 200, list);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->getWrapper()->getParagraphCount(), 20);
        EXPECT_NEAR(view->getAttrDouble("offset-y"), selected[0] == '7' ? 95 * 0.5 / 260 : 0.0, 1e-12) << selected;
        EXPECT_NEAR(view->getAttrDouble("ratio-y"), 100.0 / 260, 1e-12);
    }
}

TEST_F(TextView, TheSelectedParagraphTakesTheSelectTextColourAndDisabledOnesTheirOpacity)
{
    CTextView* view = loadView(R"(width="200" height="100" is-paragraph-selectable="true" paragraph-select-text-color="/PickText" )"
                               R"(disabled-paragraph-opacity="0.4")");
    ASSERT_NE(view, nullptr);
    COwnedArray<CFlexString> titles;
    // The "[N/A]" prefix marks a paragraph as disabled and is not drawn: that line has two glyphs
    // like the others.
    for (const char* title : {"ab", "[N/A]cd", "ef"})
        titles.addNew(title);
    ASSERT_EQ(objecttest::takeFirstLine(view->showTitles(titles, -1)), "");
    ASSERT_TRUE(view->getWrapper()->selectParagraph(2));
    // The selection was made on the wrapper, so the view is marked for redrawing before the pass
    // prepares its lines again.
    view->invalidate();
    mPass->run();
    const auto& lines = view->getLines();
    ASSERT_EQ(lines.count(), 3);
    const CColor* expected[] = {color("Ink"), color("Ink"), color("PickText")};
    const double opacities[] = {1.0, 0.4, 1.0};
    for (int line = 0; line < 3; ++line) {
        ASSERT_EQ(lines[line]->mGlyphs.count(), 2) << line;
        const CPreparedLayer& layer = lines[line]->glyphLayer(0, 0);
        // The layer refers to the colour's own table, so comparing the pointers tells the colours
        // apart without looking at a pixel.
        EXPECT_EQ(layer.mColorTable, expected[line]->getTable()) << line;
        // Dividing by the first line's opacity removes the unit in which layers keep it, leaving
        // 0.4 for the disabled line and 1 for the rest.
        EXPECT_NEAR(double(layer.mOpacity) / lines[0]->glyphLayer(0, 0).mOpacity, opacities[line], 0.01) << line;
    }
    // A select-text name the palette does not know is switched off: plain text colour.
    ASSERT_EQ(objecttest::takeFirstLine(view->setAttrText("paragraph-select-text-color", "/Nosuch", true)), "");
    mPass->run();
    // Row 2 is still selected, so the change back to "Ink" comes from the unknown colour name and
    // not from a lost selection.
    EXPECT_EQ(view->getLines()[2]->glyphLayer(0, 0).mColorTable, color("Ink")->getTable());
}

} // namespace
} // namespace controltest
