// The alternative read-out: the rate box of the main window on a shared attribute of the local
// store (focus, typing, Enter, the stored value coming back), its single-line editor (word undo,
// Escape, word moves, limits and filters, the clipboard, the mouse), the tab group, and the line
// prepared at rest and while editing; on a window renderer without a native window.
#include "ReadOutTestSupport.h"

#include "UI/Controls/CReadOutAlt.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/EKeyCode.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

class ReadOutAlt : public ReadOutFixture {
protected:
    CReadOutAlt* box(const char* name) { return view<CReadOutAlt>(name); }
    void focus(CReadOutAlt* view, bool isTab = false)
    {
        EXPECT_EQ(objecttest::takeFirstLine(sharedData()->setKeyFocusView(view, isTab)), "");
    }
    void press(CReadOutAlt* view, int32_t code, bool isCtrl = false, bool isShift = false)
    {
        CAttrMap key;
        key.valueFor("keycode").setInt(code);
        key.valueFor("is-ctrl").setInt(isCtrl);
        key.valueFor("is-shift").setInt(isShift);
        EXPECT_EQ(objecttest::takeFirstLine(view->runEvent("key-press", key)), "");
    }
    void type(CReadOutAlt* view, const char* characters)
    {
        for (const char* at = characters; *at; ++at)
            press(view, std::uint8_t(*at));
    }
    void mouse(CReadOutAlt* view, const char* event, double x, bool isDoubleClick = false)
    {
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x);
        parameters.valueFor("y").setDouble(5);
        parameters.valueFor("is-double-click").setInt(isDoubleClick);
        EXPECT_EQ(objecttest::takeFirstLine(view->runEvent(event, parameters)), "");
    }
    static std::string text(const CReadOutAlt* view) { return view->getEditText().toUtf8(); }
};

constexpr const char* kRateBox =
    R"(<ui:readout-alt name="rate" font-name="shared::font" text-color="/Ink" width="80" height="20")"
    R"( is-focusable="true" ui-param-tag="ui:ui-param" shared-attribute="ui.local-data.out-sample-rate")"
    R"( shared-attribute-name="value" accept-chars="0123456789" default-value="44100" is-select-all-on-focus="true"/>)";

TEST_F(ReadOutAlt, TheRateBoxStoresATypedRateThroughTheSharedAttribute)
{
    ASSERT_NE(loadWindow(kRateBox), nullptr);
    CReadOutAlt* rate = box("rate");
    ASSERT_NE(rate, nullptr);
    auto* stored = find<CSharedAttribute>(mRoot, "ui.local-data.out-sample-rate");
    EXPECT_EQ(text(rate), "44100");
    EXPECT_EQ(rate->getAttrString("title").toUtf8(), "44100");
    CEventRecorder* recorder = record(mRoot, *rate, {"editbox-text-changed"});

    // The focus selects everything; typing replaces it, letters are refused; Enter gives the
    // focus up and the blur stores the text.
    focus(rate);
    EXPECT_TRUE(rate->isEditing());
    type(rate, "48k000");
    EXPECT_EQ(text(rate), "48000");
    press(rate, keyEnter);
    EXPECT_FALSE(rate->isEditing());
    EXPECT_EQ(sharedData()->getKeyFocusView(), nullptr);
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"editbox-text-changed(text=48000,paragraph-index=0,is-cancelled=0)"});
    notifytest::pumpMessages(); // the store's update arrives posted
    EXPECT_EQ(stored->getAttrString("value").toUtf8(), "48000");
    EXPECT_EQ(text(rate), "48000");

    // Leaving without a change sends and stores nothing; leaving it empty stores the default.
    focus(rate);
    press(rate, keyEnter);
    EXPECT_TRUE(recorder->take().empty());
    focus(rate);
    press(rate, keyBackspace);
    EXPECT_EQ(text(rate), "");
    focus(nullptr);
    notifytest::pumpMessages();
    EXPECT_EQ(stored->getAttrString("value").toUtf8(), "44100");
    EXPECT_EQ(text(rate), "44100");

    // A value stored elsewhere is shown, also while editing.
    focus(rate);
    stored->storeValue("96000");
    notifytest::pumpMessages();
    EXPECT_EQ(text(rate), "96000");
}

TEST_F(ReadOutAlt, AValueStoredWhileEditingLeavesNoSelectionOrCursorOfTheOldText)
{
    ASSERT_NE(loadWindow(kRateBox), nullptr);
    CReadOutAlt* rate = box("rate");
    auto* stored = find<CSharedAttribute>(mRoot, "ui.local-data.out-sample-rate");
    const struct {
        const char* name;
        const char* before;
        std::vector<int32_t> keys; // after the focus by Tab, which selects everything
        const char* after;
        int32_t cursor, anchor, end;
    } cases[] = {
        // The other box's clamp stores its value just after the Tab selected the old text.
        {"all of a shorter text", "12", {}, "2147483647", 10, 0, 10},
        {"all of a longer text", "2147483647", {}, "12", 2, 0, 2},
        {"cursor at the end", "48000", {keyEnd}, "96", 2, -1, -1},
        {"selection beyond the new end", "48000", {keyEnd, -keyLeft, -keyLeft}, "441", 3, 3, 3},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        stored->storeValue(entry.before);
        notifytest::pumpMessages();
        focus(rate, true);
        for (const int32_t code : entry.keys)
            press(rate, code < 0 ? -code : code, false, code < 0); // negative: with Shift
        stored->storeValue(entry.after);
        notifytest::pumpMessages();
        EXPECT_EQ(text(rate), entry.after);
        EXPECT_EQ(rate->getCursor(), entry.cursor);
        EXPECT_EQ(rate->getAnchor(), entry.anchor);
        EXPECT_EQ(rate->getSelectionEnd(), entry.end);
        mClipboard.setText(u"");
        press(rate, keyCopy, true);
        const std::string after = entry.after;
        EXPECT_EQ(mClipboard.getText(0), entry.anchor == 0 ? std::u16string(after.begin(), after.end()) : u"");
        focus(nullptr);
    }
}

TEST_F(ReadOutAlt, EditingWithoutAClickOrSelectAllStartsAtTheEnd)
{
    ASSERT_NE(loadWindow(R"(<ui:readout-alt name="file" font-name="shared::font" width="200" height="20")"
                         R"( is-focusable="true" title="abc"/>)"),
              nullptr);
    CReadOutAlt* file = box("file");
    EXPECT_EQ(file->getCursor(), -1);
    // Tab into the box: no press placed the cursor.
    focus(file, true);
    EXPECT_EQ(file->getCursor(), 3);
    type(file, "x");
    EXPECT_EQ(text(file), "abcx");
    press(file, keyBackspace);
    press(file, keyBackspace);
    EXPECT_EQ(text(file), "ab");
    mClipboard.setText(u"yz");
    press(file, keyPaste);
    EXPECT_EQ(text(file), "abyz");
    EXPECT_EQ(file->getCursor(), 4);
    focus(nullptr);
    EXPECT_EQ(file->getCursor(), -1);
    EXPECT_EQ(file->getAttrString("title").toUtf8(), "abyz");
}

constexpr const char* kEditBox = R"(<ui:readout-alt name="edit" font-name="shared::font" width="300" height="20")"
                                 R"( is-focusable="true" word-break-chars=" ")";

TEST_F(ReadOutAlt, UndoStepsBackWordByWordAndEscapeRestoresTheTextOfTheFirstKey)
{
    ASSERT_NE(loadWindow(std::string(kEditBox) + "/>"), nullptr);
    CReadOutAlt* edit = box("edit");
    CEventRecorder* recorder = record(mRoot, *edit, {"editbox-text-changed"});
    focus(edit);
    type(edit, "ab cd");
    const struct {
        int32_t key;
        const char* text;
    } steps[] = {{keyUndo, "ab "}, {keyUndo, ""}, {keyUndo, ""}, {keyRedo, "ab "}, {keyRedo, "ab cd"}, {keyRedo, "ab cd"}};
    for (const auto& step : steps) {
        press(edit, step.key);
        EXPECT_EQ(text(edit), step.text);
    }
    // A typed word after an undo drops the redo states.
    press(edit, keyUndo);
    type(edit, "x");
    press(edit, keyRedo);
    EXPECT_EQ(text(edit), "ab x");

    focus(nullptr);
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"editbox-text-changed(text=ab x,paragraph-index=0,is-cancelled=0)"});
    focus(edit);
    type(edit, " more");
    press(edit, keyBackspace, true);
    press(edit, keyEscape);
    EXPECT_EQ(text(edit), "ab x");
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(ReadOutAlt, WordMovesAndWordDeletes)
{
    ASSERT_NE(loadWindow(std::string(kEditBox) + R"( title="one two three"/>)"), nullptr);
    CReadOutAlt* edit = box("edit");
    focus(edit);
    const struct {
        int32_t from;
        int32_t key;
        bool isCtrl, isShift;
        int32_t cursor;
        const char* text;
    } cases[] = {
        {5, keyLeft, true, false, 4, "one two three"},   // inside a word: its start
        {4, keyLeft, true, false, 0, "one two three"},   // at a start: the previous word's
        {0, keyLeft, true, false, 0, "one two three"},   // nothing before the first word
        {5, keyRight, true, false, 8, "one two three"},  // the next word's start
        {9, keyRight, true, false, 13, "one two three"}, // past the last word: the end
        {13, keyRight, false, false, 13, "one two three"},
        {0, keyLeft, false, false, 0, "one two three"},
        {6, keyBackspace, true, false, 4, "one o three"},
        {4, keyBackspace, true, false, 0, "two three"},
        {4, keyDelete, true, false, 4, "one three"},
        {5, keyDelete, true, false, 5, "one tthree"},
        {2, keyDelete, false, false, 2, "on two three"},
        {0, keyBackspace, false, false, 0, "one two three"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.key));
        EXPECT_EQ(objecttest::takeFirstLine(edit->setAttrText("title", "one two three", true)), "");
        edit->setCursor(c.from, -1, -1, false);
        press(edit, c.key, c.isCtrl, c.isShift);
        EXPECT_EQ(edit->getCursor(), c.cursor);
        EXPECT_EQ(text(edit), c.text);
    }
    // Shift extends a selection from the cursor; a key without Shift collapses it to its side.
    edit->setCursor(4, -1, -1, false);
    press(edit, keyRight, true, true);
    press(edit, keyEnd, false, true);
    EXPECT_EQ(edit->getAnchor(), 4);
    EXPECT_EQ(edit->getSelectionEnd(), 13);
    press(edit, keyLeft);
    EXPECT_EQ(edit->getCursor(), 4);
    EXPECT_EQ(edit->getAnchor(), -1);
}

TEST_F(ReadOutAlt, LimitsFiltersAndTheClipboard)
{
    ASSERT_NE(loadWindow(R"(<ui:readout-alt name="short" font-name="shared::font" width="200" height="20")"
                         R"( is-focusable="true" max-paragraph-length="5" title="abc"/>)"
                         R"(<ui:readout-alt name="digits" font-name="shared::font" width="200" height="20")"
                         R"( is-focusable="true" accept-chars="0123456789" title="a1b2"/>)"),
              nullptr);
    CReadOutAlt* limited = box("short");
    CReadOutAlt* digits = box("digits");
    EXPECT_EQ(text(digits), "12"); // a title loses what is not accepted

    focus(limited);
    type(limited, "defg");
    EXPECT_EQ(text(limited), "abcde");
    press(limited, keySelectAll);
    mClipboard.setText(u"123456");
    press(limited, keyPaste);
    EXPECT_EQ(text(limited), "12345");
    // Cut and copy take the selection; the "copy" event the whole text.
    limited->setCursor(3, 1, 3, false);
    press(limited, keyCut);
    EXPECT_EQ(mClipboard.getText(0), u"23");
    EXPECT_EQ(text(limited), "145");
    limited->setCursor(1, 0, 1, false);
    press(limited, keyCopy);
    EXPECT_EQ(mClipboard.getText(0), u"1");
    EXPECT_EQ(objecttest::takeFirstLine(limited->runEvent("copy")), "");
    EXPECT_EQ(mClipboard.getText(0), u"145");

    focus(digits);
    type(digits, "x3");
    mClipboard.setText(u"4y5");
    press(digits, keyPaste);
    EXPECT_EQ(text(digits), "12345");
    mClipboard.setText(u"zz");
    press(digits, keyPaste);
    EXPECT_EQ(text(digits), "12345");
    // The "paste" event makes the clipboard the whole text.
    mClipboard.setText(u"7a8");
    EXPECT_EQ(objecttest::takeFirstLine(digits->runEvent("paste")), "");
    EXPECT_EQ(text(digits), "78");
}

TEST_F(ReadOutAlt, ThePressPlacesTheCursorFromTheLeftSixtyPercentOfACharacter)
{
    ASSERT_NE(loadWindow(std::string(kEditBox) + R"( title="abcd"/>)"), nullptr);
    CReadOutAlt* edit = box("edit");
    focus(edit);
    // Advances 6 6 6 7 from x 0: "b" spans 6..12.
    const struct {
        double x;
        int32_t cursor;
    } cases[] = {{-3, 0}, {6 + 0.59 * 6, 1}, {6 + 0.61 * 6, 2}, {18 + 0.61 * 7, 4}, {100, 4}};
    for (const auto& c : cases) {
        mouse(edit, "mouse-press", c.x);
        mouse(edit, "mouse-release", c.x);
        EXPECT_EQ(edit->getCursor(), c.cursor) << c.x;
    }
    // A drag selects from the press; a double click selects all.
    mouse(edit, "mouse-press", 7);
    mouse(edit, "mouse-move", 19);
    EXPECT_EQ(edit->getAnchor(), 1);
    EXPECT_EQ(edit->getSelectionEnd(), 3);
    mouse(edit, "mouse-release", 19);
    mouse(edit, "mouse-press", 7, true);
    EXPECT_EQ(edit->getAnchor(), 0);
    EXPECT_EQ(edit->getSelectionEnd(), 4);
}

TEST_F(ReadOutAlt, TabMovesAlongTheGroupSkippingHiddenAndDisabledBoxes)
{
    std::string views;
    for (const char* name : {"a", "b", "c", "d"})
        views += std::string(R"(<ui:readout-alt name=")") + name +
                 R"(" font-name="shared::font" width="50" height="20" is-focusable="true" tab-group="a.b#c")"
                 R"( value-list-manual-tag="tab-list"/>)";
    ASSERT_NE(loadWindow(views), nullptr);
    auto* list = find<CValueList>(mRoot, "main.tab-group-value-list-a--b--c");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getValues().count(), 4);
    auto focusName = [&] { return sharedData()->getKeyFocusView()->getFullName().toUtf8(); };

    focus(box("d"));
    press(box("d"), keyTab);
    EXPECT_EQ(focusName(), "main.a");
    press(box("a"), keyTab, false, true);
    EXPECT_EQ(focusName(), "main.d");
    ASSERT_EQ(objecttest::takeFirstLine(box("b")->setAttrText("is-disabled", "true", true)), "");
    ASSERT_EQ(objecttest::takeFirstLine(box("c")->setAttrText("is-hidden", "true", true)), "");
    mPass->run();
    focus(box("a"));
    press(box("a"), keyTab);
    EXPECT_EQ(focusName(), "main.d");
    ASSERT_EQ(objecttest::takeFirstLine(box("a")->setAttrText("is-disabled", "true", true)), "");
    press(box("d"), keyTab);
    EXPECT_EQ(focusName(), "main.d"); // nobody else qualifies

    // A box that goes takes only its own entry with it.
    CObject::destroyObject(box("b"));
    std::vector<std::string> names;
    for (const CFlexString* name : list->getValues())
        names.push_back(name->toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"main.a", "main.c", "main.d"}));
}

TEST_F(ReadOutAlt, AnOverflowingLineShowsItsEndAfterThreeDotsAtRestAndScrollsWhileEditing)
{
    // 36 pixels inside the borders for "abcdefgh" (7 x 6 + 7 = 49 pixels): right-aligned, its end in
    // view.
    ASSERT_NE(loadWindow(R"(<ui:readout-alt name="narrow" font-name="shared::font" text-color="/Ink" width="40")"
                         R"( height="20" inner-border="2" is-focusable="true" title="abcdefgh"/>)"
                         R"(<ui:readout-alt name="odd" font-name="shared::font" text-color="/Ink" width="100")"
                         R"( height="20" is-focusable="true" title="a~b"/>)"),
              nullptr);
    CReadOutAlt* narrow = box("narrow");
    const CAreaRect area = narrow->mArea->getTotalRect();
    const int origin = 2 + 36 - 2 - 49; // the right edge less the cursor's room
    const auto& placements = narrow->getPlacements();
    // Three dots of 6 pixels after the left border: "g" and "h" start right of them and are drawn,
    // then the dots in front of "g".
    ASSERT_EQ(placements.count(), 5);
    EXPECT_EQ(placements[0].x, int(area.x) + origin + 36);
    EXPECT_EQ(placements[1].x, int(area.x) + origin + 42);
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(placements[1 + j].x, int(area.x) + origin + 36 - 6 * j);

    // Editing draws every glyph; the cursor at 0 scrolls the start into view.
    focus(narrow);
    narrow->setCursor(0, -1, -1, false);
    EXPECT_DOUBLE_EQ(narrow->getScroll(), 2 - origin);
    mPass->run();
    EXPECT_EQ(narrow->getPlacements().count(), 8);
    EXPECT_EQ(narrow->getPlacements()[0].x, int(area.x) + 2);
    // Typing at the start keeps the text left of the cursor where it is.
    type(narrow, "x");
    EXPECT_EQ(narrow->getCursor(), 1);
    EXPECT_EQ(narrow->getCursorRect().fullX - int(area.x), 2 + 6 - 1);
    // The blink: the moved cursor stays for one tick, then turns with every tick.
    EXPECT_EQ(objecttest::takeFirstLine(mTimer->sendEvent("tick")), "");
    EXPECT_TRUE(narrow->isCursorVisible());
    EXPECT_EQ(objecttest::takeFirstLine(mTimer->sendEvent("tick")), "");
    EXPECT_FALSE(narrow->isCursorVisible());
    focus(nullptr);
    EXPECT_TRUE(narrow->isCursorVisible()); // the cursor went
    EXPECT_EQ(objecttest::takeFirstLine(mTimer->sendEvent("tick")), "");
    EXPECT_EQ(objecttest::takeFirstLine(mTimer->sendEvent("tick")), "");
    EXPECT_TRUE(narrow->isCursorVisible()); // no longer listening

    // "~" has no glyph: the question mark at half opacity, taking its width.
    CReadOutAlt* odd = box("odd");
    ASSERT_EQ(odd->getPlacements().count(), 3);
    EXPECT_EQ(odd->getPlacements()[1].x - odd->getPlacements()[0].x, 6);
    EXPECT_NEAR(odd->getPlacements()[1].layer->mRequestedOpacity, 0.5 * odd->getPlacements()[0].layer->mRequestedOpacity,
                1e-9);
    EXPECT_DOUBLE_EQ(odd->getTextWidth(), 19);
}

} // namespace
} // namespace controltest
