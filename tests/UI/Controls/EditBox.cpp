// The in-place edit box of the user-interface data set (a frame holding a read-out), end to end:
// a click on the selected paragraph starts the click-edit timer, its tick opens the box at the
// next layout, the readout edits with the key focus and its blur writes the result back (the empty
// value, Escape, an unchanged text, Tab along the owner's group); and the on-screen keyboard's keys.
#include "ControlTestSupport.h"

#include "support/EventTestSupport.h"

#include "UI/Controls/CButton.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Text/EKeyCode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace controltest {
namespace {

using EditBox = InputFixture;

// The data set's edit box with the test's font.
std::string editBoxTemplate()
{
    std::string block = dataSetTemplate("ui:editbox-popup");
    const std::string font = "shared::font.base";
    // Only the first occurrence is swapped, and a template that doesn't name this font comes back
    // unchanged. The fixture registers its font as "shared::font", with no "base" under it.
    if (const std::size_t at = block.find(font); at != std::string::npos)
        block.replace(at, font.size(), "shared::font");
    return block;
}

// Attributes spliced into an element that is still open: each line ends with a space and none
// closes the tag, so a test can append its own attributes. Views built from it share the tab group
// "g", and an edit that leaves nothing writes "0".
constexpr const char* kOwner = R"(font-name="shared::font" width="200" height="compact" is-read-only="true" )"
                               R"(is-paragraph-selectable="true" is-paragraph-hoverable="true" is-focusable="true" )"
                               R"(editbox-popup-tag="ui:editbox-popup" editbox-empty-value="0" tab-group="g" )"
                               R"(value-list-manual-tag="ui:value-list-manual" )";

TEST_F(EditBox, AClickOnTheSelectedParagraphEditsItAfterTheDelayAndTheResultComesBack)
{
    // The timer template sets an interval of 1 and the view a delay of 0.4, so the value checked
    // below shows that the view's delay wins.
    ASSERT_TRUE(loadViews(editBoxTemplate() + dataSetTemplate("ui:value-list-manual") +
                          R"(<template name="test:timer" tag="core:object" interval="1"/>)"
                          R"(<ui:textview name="rate" )" + kOwner +
                          R"(is-editbox-on-click="true" paragraph-click-edit-delay="0.4" interval-timer-tag="test:timer" )"
                          R"(editbox-text-alignment="inherit" text-alignment="right" title="44100"/>)"));
    CTextView& rate = *view("rate");
    CEventRecorder* recorder = record(mRoot, rate, {"selected-paragraph-changed", "editbox-shown", "editbox-hidden",
                                                    "text-changed", "paragraph-text-changed"});
    // The three events make one full click on paragraph 0, with the pointer moved there first.
    for (const char* event : {"mouse-move", "mouse-press", "mouse-release"})
        ASSERT_EQ(objecttest::takeFirstLine(mouse(rate, event, 0)), "") << event;
    EXPECT_EQ(recorder->take(), Trace{}) << "the paragraph was selected already";
    CObject* timer = rate.findChild("editbox-timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_DOUBLE_EQ(timer->getAttrDouble("interval"), 0.4);

    // The tick is sent by hand, so the test need not wait out the 0.4 delay.
    ASSERT_EQ(objecttest::takeFirstLine(timer->sendEvent("tick")), "");
    EXPECT_EQ(rate.getEditBoxPath().toUtf8(), "") << "the box waits for the layout";
    // Drops the focus calls traced so far, so that the check after the pass sees only what opening
    // the box causes.
    mWindow->take();
    mPass->run();
    ASSERT_EQ(rate.getEditBoxPath().toUtf8(), "main.rate.temp-editbox");
    EXPECT_EQ(recorder->take(), (Trace{"editbox-hidden", "editbox-shown"})) << "a new box closes any other first";
    // The 1 is the "is-tab" flag. From here on typed keys reach the readout, because key() sends
    // them to the view that holds the window's focus.
    EXPECT_EQ(mWindow->take(), Trace{"change-key-focus(main.rate.temp-editbox.readout,1)"});
    auto* readout = find<CTextView>(mRoot, "main.rate.temp-editbox.readout");
    ASSERT_NE(readout, nullptr);
    EXPECT_NE(dynamic_cast<CReadOut*>(readout), nullptr);
    EXPECT_NE(dynamic_cast<CFrame*>(rate.findChild("temp-editbox")), nullptr);
    EXPECT_EQ(readout->getAttrString("text-alignment").toUtf8(), "right") << "inherited";
    EXPECT_EQ(rate.findChild("temp-editbox")->getAttrString("outer-border").toUtf8(), "L0.0000 T0.0000");
    EXPECT_TRUE(readout->isFocused());
    eventtest::pumpMessages(); // the timer goes after its tick

    // Typing replaces the selected copy; Enter commits it to the owner and closes the box.
    type("48000");
    // The owner keeps its old text while the readout is being edited; it changes only when the
    // edit is committed.
    EXPECT_EQ(text(rate), "44100");
    key(keyEnter);
    EXPECT_EQ(text(rate), "48000");
    // The order matters here: the box is reported hidden before the owner reports its new text.
    EXPECT_EQ(recorder->take(), (Trace{"editbox-hidden", "text-changed", "paragraph-text-changed(paragraph-index=0)"}));
    // The queue is run before the children are looked up, as removal is not expected to be
    // finished when the key press returns.
    eventtest::pumpMessages();
    EXPECT_EQ(rate.findChild("temp-editbox"), nullptr);
    EXPECT_EQ(rate.findChild("editbox-timer"), nullptr);
}

TEST_F(EditBox, TheResultIsTheEmptyValueOrNothingAfterEscapeOrWithoutChange)
{
    ASSERT_TRUE(loadViews(editBoxTemplate() + dataSetTemplate("ui:value-list-manual") +
                          R"(<ui:textview name="rate" )" + kOwner + R"(is-editbox-on-dblclick="true" title="44100"/>)"
                          R"(<ui:textview name="next" )" + kOwner + R"(title="x"/>)"));
    CTextView& rate = *view("rate");
    CEventRecorder* recorder = record(mRoot, rate, {"text-changed", "paragraph-text-changed"});
    // Opens the box by a double click, which needs no timer tick, and sends the keys. The last key
    // must close the box, since an empty path is expected at the end. A failed ASSERT leaves only
    // this lambda, not the test.
    const auto edit = [&](const std::vector<int>& keys) {
        ASSERT_EQ(objecttest::takeFirstLine(mouse(rate, "mouse-press", 0, true)), "");
        mPass->run();
        ASSERT_NE(find<CTextView>(mRoot, "main.rate.temp-editbox.readout"), nullptr);
        for (int code : keys)
            key(code);
        eventtest::pumpMessages();
        EXPECT_EQ(rate.getEditBoxPath().toUtf8(), "");
    };
    edit({'1', keyEscape});
    EXPECT_EQ(text(rate), "44100");
    // End drops the selection without touching the text, so Enter commits "44100" over "44100".
    // The empty trace below covers this edit and the Escape before it.
    edit({keyEnd, keyEnter}); // the same text
    EXPECT_EQ(recorder->take(), Trace{});
    // The text is selected when the box opens, so one Backspace clears it all, and the commit
    // writes the owner's "editbox-empty-value" instead of an empty text.
    edit({keyBackspace, keyEnter});
    EXPECT_EQ(text(rate), "0");
    EXPECT_EQ(recorder->take(), (Trace{"text-changed", "paragraph-text-changed(paragraph-index=0)"}));

    // The user's text goes into the box as it is, never expanded as an attribute reference.
    ASSERT_EQ(objecttest::takeFirstLine(rate.setAttrLiteral("title", "{paragraph-index}", true)), "");
    // The steps of edit() are repeated here because the readout has to be inspected while the box
    // is still open.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(rate, "mouse-press", 0, true)), "");
    mPass->run();
    auto* readout = find<CTextView>(mRoot, "main.rate.temp-editbox.readout");
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(text(*readout), "{paragraph-index}");
    key(keyEscape);
    eventtest::pumpMessages();
    EXPECT_EQ(text(rate), "{paragraph-index}");

    // Tab in the readout goes along the owner's group, past the owner, and commits.
    mWindow->take();
    // The 7 replaces the selected text. Both views are in group "g", so a search that stopped at
    // the owner would give the focus back to "rate" instead of "next".
    edit({'7', keyTab});
    EXPECT_EQ(text(rate), "7");
    EXPECT_EQ(mWindow->getFocus(), view("next"));
}

TEST_F(EditBox, TheOpenBoxShowsOnlyItsOwnTextOverTheParagraph)
{
    ASSERT_TRUE(loadViews(editBoxTemplate() + dataSetTemplate("ui:value-list-manual") +
                          R"(<ui:textview name="name" )" + kOwner + R"(is-editbox-on-dblclick="true" editbox-placement="overlay" title="teals"/>)"));
    CTextView& name = *view("name");
    const auto rowInk = [&](const CAreaRect& except) {
        // Pixels of the owner's row that differ from its background, outside the given box.
        const CAreaRect& row = name.mArea->getTotalRect();
        // The background is sampled at the row's top right pixel, which the text must not reach:
        // "teals" is 5 x 6.6 = 33 wide in a row of 200.
        const std::uint8_t* background = mPass->windowBitmap().pixelAt(int(row.x + row.width) - 1, int(row.y));
        int ink = 0;
        for (int y = int(row.y); y < int(row.y + row.height); ++y)
            for (int x = int(row.x); x < int(row.x + row.width); ++x) {
                // The box's right and bottom edges are exclusive. A box of zero size holds no
                // pixel, so rowInk({}) counts the whole row.
                const bool isInBox = x >= except.x && x < except.x + except.width && y >= except.y &&
                                     y < except.y + except.height;
                ink += !isInBox && std::memcmp(mPass->windowBitmap().pixelAt(x, y), background, 4) != 0;
            }
        return ink;
    };
    // Shows that the count does see drawn text; without this, the zero expected later would prove
    // nothing.
    ASSERT_GT(rowInk({}), 0) << "the paragraph is drawn";

    ASSERT_EQ(objecttest::takeFirstLine(mouse(name, "mouse-press", 0, true)), "");
    mPass->run();
    auto* readout = find<CTextView>(mRoot, "main.name.temp-editbox.readout");
    ASSERT_NE(readout, nullptr);
    // Renaming "teals" to "teal": the box shrinks to its new text, and no "s" of the old name shows.
    key(keyEnd);
    key(keyBackspace);
    EXPECT_EQ(text(*readout), "teal");
    // The box takes its new size in this pass, so its rectangle is read only afterwards.
    mPass->run();
    const CAreaRect box = find<CView>(mRoot, "main.name.temp-editbox")->mArea->getTotalRect();
    // A leftover "s" would lie 26.4 to 33 from the start of the text, beyond the shrunken box, and
    // be counted as ink.
    EXPECT_EQ(rowInk(box), 0) << "outside the box at " << box.x << "+" << box.width;
    key(keyEnter);
    eventtest::pumpMessages();
    mPass->run();
    EXPECT_EQ(text(name), "teal");
    EXPECT_GT(rowInk({}), 0) << "the committed name is drawn again";
}

TEST_F(EditBox, KeyboardKeysBecomeKeysOfTheView)
{
    ASSERT_TRUE(loadViews(R"(<ui:view name="caps" is-active="false"/>)"
                          R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-focusable="true" )"
                          R"(title="" is-accept-enter="true"/>)"));
    CTextView& t = *view("t");
    ASSERT_EQ(objecttest::takeFirstLine(focus(t)), "");
    // Sends one key label together with the name of the view whose "is-active" holds the caps
    // state.
    const auto press = [&](const char* label, const char* caps = "main.caps") {
        CAttrMap parameters;
        parameters.valueFor("key").setText(label);
        parameters.valueFor("caps-button").setText(caps);
        EXPECT_EQ(objecttest::takeFirstLine(t.runEvent("virtual-keyboard-press", parameters)), "") << label;
    };
    // Traced: "q", "7" and "." go in, caps turns on, "Q" goes in, caps turns off and on again,
    // Bkspace removes the "Q", and "W" stays upper case, which gives "q7.W".
    for (const char* label : {"Q", "7", ".", "CAPS", "Q", "CAPS", "CAPS", "Bkspace", "W"})
        press(label);
    press("Z", "main.nowhere"); // no caps key: lower case
    EXPECT_EQ(text(t), "q7.Wz") << "Backspace took the Q";
    EXPECT_TRUE(mRoot->findObject("main.caps")->getAttrBool("is-active")) << "three presses";
    mWindow->take();
    // OK asks for the focus to move to an empty name, which leaves no view focused.
    press("OK");
    EXPECT_EQ(mWindow->take(), Trace{"change-key-focus(,0)"});
    EXPECT_FALSE(t.isFocused());
}

TEST_F(EditBox, TheKeyboardTemplatesKeysTypeIntoTheViewThatOpenedThem)
{
    ASSERT_TRUE(loadViews(withoutRenderer(dataSetTemplate("ui:virtual-keyboard")) +
                          withoutRenderer(dataSetTemplate("ui:virtual-keyboard-digital")) +
                          R"(<ui:textview name="t" font-name="shared::font" width="200" height="compact" is-focusable="true" )"
                          R"(title="" is-accept-enter="true"/>)"));
    CTextView& t = *view("t");
    for (const char* tag : {"ui:virtual-keyboard", "ui:virtual-keyboard-digital"}) {
        SCOPED_TRACE(tag);
        // Needed in each round, because the OK key of the round before took the focus away.
        ASSERT_EQ(objecttest::takeFirstLine(focus(t)), "");
        CAttrMap assignments; // what "popup-toggle" passes, and the test's font
        // Names the view that the keyboard's keys type into.
        assignments.valueFor("opener").setText(t.getFullName());
        assignments.valueFor("virtual-keyboard-font-name").setText("shared::font");
        CView* keyboard = nullptr;
        ASSERT_EQ(objecttest::takeFirstLine(t.createChild(keyboard, tag, "popup-1", true, &assignments, nullptr)), "");
        // The caps key tells the two keyboards apart and picks the keys and the expected text; the
        // next check ties it to the tag, so a lost caps key can't pass unnoticed.
        const bool hasCaps = keyboard->findObject(".main.alpha.caps") != nullptr;
        EXPECT_EQ(hasCaps, std::string(tag) == "ui:virtual-keyboard");
        // With letters: q, caps, Q, 7, a point that the backspace removes, then a space, giving
        // "qQ7 ". Digits only: 1, a minus that the backspace removes, then 0, giving "10".
        const std::vector<const char*> keys =
            hasCaps ? std::vector<const char*>{"alpha.key-q", "alpha.caps", "alpha.key-q", "digits.key-7", "digits.key-point",
                                               "special.key-bkspace", "alpha.space"}
                    : std::vector<const char*>{"digits.key-1", "digits.key-minus", "special.key-bkspace", "digits.key-0"};
        for (const char* key : keys) {
            auto* button = dynamic_cast<CButton*>(keyboard->findObject((std::string(".main.") + key).c_str()));
            ASSERT_NE(button, nullptr) << key << " is a button";
            CAttrMap parameters;
            for (const char* event : {"mouse-press", "mouse-release"})
                EXPECT_EQ(objecttest::takeFirstLine(button->runEvent(event, parameters)), "") << key;
        }
        EXPECT_EQ(text(t), hasCaps ? "qQ7 " : "10");
        if (hasCaps) {
            // Caps was pressed once on a newly made keyboard, so it must now be on.
            EXPECT_TRUE(dynamic_cast<CButton*>(keyboard->findObject(".main.alpha.caps"))->isActive()) << "shows the caps state";
        }
        mWindow->take();
        auto* ok = dynamic_cast<CView*>(keyboard->findObject(".main.special.key-ok"));
        ASSERT_NE(ok, nullptr);
        CAttrMap parameters;
        // The release alone is enough to run the OK command; no press is sent before it.
        ASSERT_EQ(objecttest::takeFirstLine(ok->runEvent("mouse-release", parameters)), "");
        EXPECT_EQ(mWindow->take(), Trace{"change-key-focus(,0)"});
        // The keyboard is a child of the text view under a fixed name, so it goes before the next
        // round creates another "popup-1".
        CObject::destroyObject(keyboard);
        // Empties the view, or the second keyboard's "10" would be added to the first one's text.
        ASSERT_EQ(objecttest::takeFirstLine(t.setAttrText("title", "", true)), "");
    }
}

} // namespace
} // namespace controltest
