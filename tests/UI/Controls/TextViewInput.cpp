// Text views with the key focus and the mouse: editing between focus and blur (the result, Enter,
// Escape, the cursor timer), Tab through a tab group, clicks and double clicks on lists, copy and
// paste through the clipboard service; synthetic events through a window that stands in for the
// renderer.
#include "ControlTestSupport.h"

#include "Platform/Clipboard.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/EKeyCode.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using TextViewInput = InputFixture;

// Two edits run on one view, and the second starts from the "xy" the first one committed. The
// calls to take() on window and recorder empty their traces, so each expectation covers only what
// happened since the previous take().
TEST_F(TextViewInput, FocusEditsACopyThatBlurCommitsAndEscapeTakesBack)
{
    ASSERT_TRUE(loadViews(R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-focusable="true" )"
                          R"(is-accept-enter="true" title="ab" paragraph-index="3"/>)"));
    CTextView& t = *view("t");
    CEventRecorder* recorder = record(mRoot, t, {"text-changed", "editbox-text-changed"});

    // Reached by Tab: all selected, so typing replaces it; Enter only moves the focus away.
    ASSERT_EQ(objecttest::takeFirstLine(focus(t, true)), "");
    EXPECT_TRUE(t.isFocused());
    type("xy");
    // Drops what focusing and typing left in the window's trace, so the next check sees the effect
    // of Enter alone.
    mWindow->take();
    key(keyEnter);
    EXPECT_EQ(mWindow->take(), Trace{"change-key-focus(,0)"});
    EXPECT_FALSE(t.isFocused());
    // The view accepts Enter, so a key passed on to the engine would have split the text into a
    // second paragraph.
    EXPECT_EQ(t.getWrapper()->getParagraphCount(), 1) << "Enter never reached the engine";
    EXPECT_EQ(text(t), "xy");
    // Blur reports the plain change first and the edit box result second. The index 3 is the
    // paragraph-index attribute from the markup, handed through as it stands, though the view
    // holds a single paragraph.
    EXPECT_EQ(recorder->take(), (Trace{"text-changed", "editbox-text-changed(text=xy,paragraph-index=3,is-cancelled=0)"}));

    // Focus without Tab keeps the text; Escape ends the edit at once and restores it.
    ASSERT_EQ(objecttest::takeFirstLine(focus(t)), "");
    // Anchor and end at the same index mean an empty selection, so the next character is inserted
    // instead of replacing "xy".
    EXPECT_EQ(t.getWrapper()->mSelectionAnchor.index, t.getWrapper()->mSelectionEnd.index) << "nothing selected";
    // End puts the cursor behind "xy" wherever focus left it, which makes "xyz" the only right
    // result for the next key.
    key(keyEnd);
    type("z");
    EXPECT_EQ(text(t), "xyz");
    mWindow->take();
    key(keyEscape);
    EXPECT_EQ(mWindow->take(), Trace{"focus-lost"});
    EXPECT_EQ(text(t), "xy");
    // The event carries the restored text, not the dropped "xyz", and no "text-changed" goes with
    // it because the committed text never changed.
    EXPECT_EQ(recorder->take(), Trace{"editbox-text-changed(text=xy,paragraph-index=3,is-cancelled=1)"});
}

// The ticks are sent by hand to the window's timer object, so the test does not depend on real
// time.
TEST_F(TextViewInput, TheWindowsCursorTimerBlinksTheCursorUntilAWheelEndsTheEdit)
{
    ASSERT_TRUE(loadViews(R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-focusable="true" title="ab"/>)"));
    CTextView& t = *view("t");
    CObject& timer = *mRoot->findObject("win.cursor-timer");
    ASSERT_EQ(objecttest::takeFirstLine(focus(t, true)), "");
    // The sequence must end on true: the later check that the cursor is hidden would prove nothing
    // if the last tick had already hidden it.
    const bool visible[] = {true, false, true}; // the first tick after focus keeps it shown
    for (bool isVisible : visible) {
        ASSERT_EQ(objecttest::takeFirstLine(timer.sendEvent("tick")), "");
        EXPECT_EQ(t.getWrapper()->mIsCursorVisible, isVisible);
    }
    // A wheel ends the edit.
    mWindow->take();
    CAttrMap wheel;
    wheel.valueFor("delta").setInt(-120);
    ASSERT_EQ(objecttest::takeFirstLine(t.runEvent("mouse-wheel", wheel)), "");
    // The same trace as for Escape: the view gives up the focus itself.
    EXPECT_EQ(mWindow->take(), Trace{"focus-lost"});
    EXPECT_FALSE(t.isFocused());
    EXPECT_FALSE(t.getWrapper()->mIsCursorVisible);
    // Had the view still listened, this tick would have toggled the hidden cursor back to visible,
    // as the third tick above did.
    ASSERT_EQ(objecttest::takeFirstLine(timer.sendEvent("tick")), "");
    EXPECT_FALSE(t.getWrapper()->mIsCursorVisible) << "no longer subscribed";
}

// The views share a tab group kept as a value list of their full names; Tab walks that list in
// order. The list is checked first, then the focus after each key, then the list again once a view
// is destroyed.
TEST_F(TextViewInput, TabMovesAlongTheGroupWrappingAndSkippingDisabledViews)
{
    std::string views;
    for (const char* name : {"a", "b", "c", "d"})
        views += std::string(R"(<ui:textview name=")") + name + R"(" font-name="shared::font" width="100" height="compact" )"
                 R"(is-focusable="true" title="x" tab-group="main.panel#1" value-list-manual-tag="ui:value-list-manual")" +
                 (name[0] == 'c' ? R"( is-disabled="true")" : "") + "/>";
    ASSERT_TRUE(loadViews(dataSetTemplate("ui:value-list-manual") + views +
                          R"(<ui:textview name="alone" font-name="shared::font" width="100" height="compact" )"
                          R"(is-focusable="true" title="x" tab-group="solo" value-list-manual-tag="ui:value-list-manual"/>)"));
    // The list's name is derived from the group's: "." and "#" each turn into "--", so
    // "main.panel#1" ends up as "main--panel--1".
    auto* list = find<CValueList>(mRoot, "main.tab-group-value-list-main--panel--1");
    ASSERT_NE(list, nullptr);
    // The disabled "c" is counted too: it stays a member of the group and is passed over only when
    // Tab looks for the next view.
    ASSERT_EQ(list->getValues().count(), 4);
    EXPECT_EQ(list->getValues()[0]->toUtf8(), "main.a");
    EXPECT_EQ(list->getValues()[3]->toUtf8(), "main.d");

    // Each step starts where the last one ended. From a: b, then d because c is disabled, then
    // round to a; with Shift from a: back round to d, over c to b, then a.
    const struct {
        bool isShift;
        const char* focus;
    } steps[] = {{false, "main.b"}, {false, "main.d"}, {false, "main.a"}, {true, "main.d"}, {true, "main.b"}, {true, "main.a"}};
    ASSERT_EQ(objecttest::takeFirstLine(focus(*view("a"))), "");
    for (const auto& step : steps) {
        key(keyTab, false, step.isShift);
        ASSERT_NE(mWindow->getFocus(), nullptr);
        EXPECT_EQ(mWindow->getFocus()->getFullName().toUtf8(), step.focus) << (step.isShift ? "Shift+Tab" : "Tab");
    }
    EXPECT_EQ(text(*view("a")), "x") << "Tab never reached the engine";

    // A group of one keeps the focus; a view that goes leaves its group.
    ASSERT_EQ(objecttest::takeFirstLine(focus(*view("alone"))), "");
    mWindow->take();
    key(keyTab);
    // With nowhere else to go, Tab sends the window no request at all, not even one for the view
    // that already has the focus.
    EXPECT_EQ(mWindow->take(), Trace{});
    // The focus is on "alone" here, so destroying "b" tests only the list: "c" moves up from index
    // 2 to 1.
    CObject::destroyObject(view("b"));
    ASSERT_EQ(list->getValues().count(), 3);
    EXPECT_EQ(list->getValues()[1]->toUtf8(), "main.c");
}

// Items 0 and 2 are enabled; item 1 is disabled by the "[N/A]" in front of its title. Selection
// changes are checked after a release, double clicks after a press.
TEST_F(TextViewInput, ListClicksSelectOnEnabledItemsAndDoubleClicksOnDisabledOnesAreSingle)
{
    ASSERT_TRUE(loadViews(R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-read-only="true" )"
                          R"(is-paragraph-hoverable="true" is-paragraph-selectable="true"/>)"));
    CTextView& t = *view("t");
    COwnedArray<CFlexString> titles;
    for (const char* title : {"Low", "[N/A]Mid", "High"})
        titles.addNew(title);
    ASSERT_EQ(objecttest::takeFirstLine(t.showTitles(titles, -1)), "");
    mPass->run();
    // Attached after the list is filled, so the trace holds only what the mouse causes.
    CEventRecorder* recorder = record(mRoot, t, {"selected-paragraph-changed", "paragraph-dbl-clicked"});

    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-move", 2)), "");
    EXPECT_EQ(mWindow->take(), Trace{"reset-auto-click"}) << "a new hover paragraph restarts the auto-click";
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-move", 2)), "");
    EXPECT_EQ(mWindow->take(), Trace{});
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-press", 2)), "");
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-release", 2)), "");
    EXPECT_EQ(t.getWrapper()->mSelectedParagraph, 2);
    EXPECT_EQ(recorder->take(), Trace{"selected-paragraph-changed"});
    // The same item again sends nothing; a double click on it is reported.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-release", 2)), "");
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-press", 2, true)), "");
    // mLastMouse holds the parameters as the view left them. The view may rewrite the double-click
    // flag, so 1 here means it accepted the double click, and the 0 further down that it turned it
    // into a single one.
    EXPECT_EQ(mLastMouse.valueFor("is-double-click").getInt(), 1);
    EXPECT_EQ(recorder->take(), Trace{"paragraph-dbl-clicked"});

    // On the disabled item and below the last one: nothing changes, a double click counts single.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-press", 1, true)), "");
    EXPECT_EQ(mLastMouse.valueFor("is-double-click").getInt(), 0);
    // Index -1 stands for the point below the last item. Neither release may clear or move the
    // selection, which stays on 2.
    for (int paragraph : {1, -1})
        ASSERT_EQ(objecttest::takeFirstLine(mouse(t, "mouse-release", paragraph)), "");
    EXPECT_EQ(t.getWrapper()->mSelectedParagraph, 2);
    EXPECT_EQ(recorder->take(), Trace{});
}

TEST_F(TextViewInput, TheRemoveGlyphTakesTheHoverItemOutOfItsListKeepingTheOthersValues)
{
    // Items of 13 pixels in a view 200 wide: the 11 x 20 glyph's box ends 4 pixels left of the
    // highlight's right edge (x 185..196) and is centred on the item (y 13 + (13 - 20) / 2 -> 10).
    ASSERT_TRUE(loadViews(R"(<ui:value-list-manual name="items" separator-char="|"><content name="a" value="Low|1"/><ui:textview-p name="p1"/>)"
                          R"(<content name="b" value="Mid|2"/><ui:textview-p name="p2"/><content name="c" value="High|3"/>)"
                          R"(<ui:textview-p name="p3"/><content name="d" value="Top|4"/></ui:value-list-manual>)"
                          R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-read-only="true" )"
                          R"(is-paragraph-hoverable="true" is-paragraph-selectable="true" text-source="main.items" )"
                          R"(text-source-single-value="-1" separator-char="|" is-paragraph-removable="true" )"
                          R"(remove-paragraph-image-set="shared::is" remove-paragraph-glyph="tall"/>)"));
    CTextView& t = *view("t");
    auto& list = *find<CValueList>(mRoot, "main.items");
    CEventRecorder* recorder = record(mRoot, t, {"selected-paragraph-changed", "text-source-updated"});
    // Sends a mouse event at the given x and the middle of a paragraph's height, and returns the
    // double-click flag as the view left it. The paragraph is looked up anew on each call and not
    // used after runEvent, since a release may remove it.
    const auto at = [&](const char* event, double x, int paragraph, bool isDouble = false) {
        const CTextParagraph& p = t.getWrapper()->getParagraph(paragraph);
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x);
        parameters.valueFor("y").setDouble(p.mY + p.mHeight / 2);
        parameters.valueFor("is-double-click").setInt(isDouble ? 1 : 0);
        EXPECT_EQ(objecttest::takeFirstLine(t.runEvent(event, parameters)), "") << event;
        return parameters.valueFor("is-double-click").getInt();
    };
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < t.getWrapper()->getParagraphCount(); ++i)
            texts.push_back(text(t, i));
        return texts;
    };
    // x = 3 is far from the glyph at the right edge, so this is an ordinary click that selects
    // item 2.
    for (const char* event : {"mouse-move", "mouse-press", "mouse-release"})
        at(event, 3, 2); // High selected
    recorder->take();

    at("mouse-move", 190, 1);
    EXPECT_TRUE(t.isRemoveGlyphHover());
    mPass->run();
    EXPECT_EQ(t.getRemoveGlyphBox().x, 185);
    EXPECT_EQ(t.getRemoveGlyphBox().y, 10);
    EXPECT_EQ(t.getRemoveGlyphBox().width, 11);
    // The zone starts at 185 - 4 = 181: 181.6 is inside it, while 180 below is 5 pixels away and
    // outside.
    at("mouse-move", 181.6, 1); // within the 4 pixels around it
    EXPECT_TRUE(t.isRemoveGlyphHover());
    at("mouse-move", 180, 1);
    EXPECT_FALSE(t.isRemoveGlyphHover());

    // A double click on it counts single; its release removes Mid and selects nothing new.
    at("mouse-move", 190, 1);
    EXPECT_EQ(at("mouse-press", 190, 1, true), 0);
    at("mouse-release", 190, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Low", "High", "Top"}));
    ASSERT_EQ(list.getValues().count(), 3);
    EXPECT_EQ(list.getValues()[1]->toUtf8(), "High|3") << "the values stay whole";
    EXPECT_EQ(list.getValues()[2]->toUtf8(), "Top|4");
    // Mid was item 1, so the selected High slides from index 2 to 1. The index changes but the
    // item does not, hence no "selected-paragraph-changed" in the trace below.
    EXPECT_EQ(t.getWrapper()->mSelectedParagraph, 1) << "High stays selected";
    EXPECT_EQ(recorder->take(), Trace{"text-source-updated"});
    mPass->run();
    EXPECT_EQ(t.getWrapper()->mHoverParagraph, 1) << "the item now under the mouse";

    // The selected item itself: no selection is left. A release without a press on it selects.
    at("mouse-press", 190, 1);
    at("mouse-release", 190, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Low", "Top"}));
    EXPECT_EQ(t.getWrapper()->mSelectedParagraph, -1);
    mPass->run();
    // Removal takes a press and a release on the glyph. With the release alone, Low is selected
    // like on any other click and stays in the list.
    at("mouse-move", 190, 0);
    at("mouse-release", 190, 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Low", "Top"}));
    EXPECT_EQ(t.getWrapper()->mSelectedParagraph, 0);

    // A move after a removal and before the next pass: the hover is the moved-to item's.
    at("mouse-move", 190, 1);
    at("mouse-press", 190, 1);
    at("mouse-release", 190, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Low"}));
    // No pass has run since Top was removed, so the hover still dates from the old items when this
    // move arrives. The pass after it must keep item 0.
    at("mouse-move", 3, 0);
    mPass->run();
    EXPECT_EQ(t.getWrapper()->mHoverParagraph, 0);
}

TEST_F(TextViewInput, ARemovableListNeedsItsGlyph)
{
    // Each case breaks one link of the chain from view to glyph: no image set named, a name
    // without an object, an object of another type, and a glyph that is named but has nothing to
    // draw.
    const struct {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(remove-paragraph-glyph="tall")", "Image set not found"},
        {R"(remove-paragraph-image-set="shared::nowhere")", "refers to a non-existent object"},
        {R"(remove-paragraph-image-set="shared::font")", "of incompatible type"},
        {R"(remove-paragraph-image-set="shared::holes" remove-paragraph-glyph="gap")", "Glyph not found"},
    };
    CImageSet holes; // its one image has no layer
    holes.addImage(0);
    holes.setRange("gap", 0, 0);
    // Must come before the loop: without the set, the last case would fail on the missing object
    // instead of on its glyph.
    addImageSet("holes", holes);
    for (const auto& c : cases) {
        std::string error;
        // A bad glyph setup makes the whole load fail and return null, rather than leaving a list
        // without its glyph.
        EXPECT_EQ(load("", R"(width="400" height="300")",
                       std::string(R"(<ui:textview name="t" font-name="shared::font" is-paragraph-removable="true" )") +
                           c.attributes + "/>",
                       &error),
                  nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(TextViewInput, CopyTakesTheWholeTextAndPasteReplacesIt)
{
    // Declared before the scoped service so that it is destroyed after it; the registration never
    // outlives the clipboard it refers to.
    CMemoryClipboard clipboard;
    CScopedService<IClipboard> scoped(clipboard);
    ASSERT_TRUE(loadViews(R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-read-only="true" )"
                          R"(title="a[BR]b"/><ui:textview name="e" font-name="shared::font" width="200" height="compact" title="old"/>)"));
    ASSERT_EQ(objecttest::takeFirstLine(view("t")->runEvent("copy")), "");
    // The clipboard gets the text in its markup form, with "[BR]" as written in the title, and the
    // view being read-only does not prevent the copy.
    EXPECT_EQ(clipboard.getText(0), u"a[BR]b");

    CTextView& e = *view("e");
    CEventRecorder* recorder = record(mRoot, e, {"text-changed"});
    // Two kinds of break: "\r\n" starts a new paragraph, "[BR]" only a new line within one. That
    // gives two paragraphs, "one" and "two\nthree", and nothing of "old" remains.
    clipboard.setText(u"one\r\ntwo[BR]three");
    ASSERT_EQ(objecttest::takeFirstLine(e.runEvent("paste")), "");
    ASSERT_EQ(e.getWrapper()->getParagraphCount(), 2);
    EXPECT_EQ(text(e, 0), "one");
    EXPECT_EQ(text(e, 1), "two\nthree") << "a [BR] becomes the engine's line break";
    EXPECT_EQ(recorder->take(), Trace{"text-changed"});
    EXPECT_FALSE(e.getWrapper()->mIsCursorVisible) << "paste leaves no edit behind";
}

} // namespace
} // namespace controltest
