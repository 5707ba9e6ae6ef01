// Buttons: the push state machine as sequences of mouse events, the active, inverse and check-box
// rules with their shadow, the disabled parent, the picture mode and the activity parameter. The
// button's commands report to a recorder, its push hook to the test subclass.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CButton.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

// Records every call of the push hook as "1" or "0".
class CHookedButton : public CButton {
public:
    static CObject* create() { return new CHookedButton; }
    CErrorChain* onPushStateChanged(bool isPushed) override
    {
        // The call is noted before the base class acts and then passed on, so that the button
        // under test behaves as a plain CButton.
        mHooks += isPushed ? "1" : "0";
        return CButton::onPushStateChanged(isPushed);
    }
    std::string mHooks;
};

// Each name serves as on-event and as run-event, so the recorder shows the name of the event that
// ran the command. mouse-wheel is not among them, so the wheel test sees popup results without a
// command beside them.
constexpr const char* kCommands[] = {"mouse-press",   "mouse-release",   "mouse-cancel",
                                     "mouse-press-r", "mouse-release-r", "mouse-cancel-r",
                                     "mouse-enter",   "mouse-exit",      "mouse-xbutton-release"};
// states() lists the active states in this order, so expected texts must keep it: "hover pushed",
// not "pushed hover".
constexpr const char* kStates[] = {"hover", "pushed", "active", "temp-pushed"};

class Button : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("test:button", CHookedButton::create, CButton::registerHandlers);
    }
    void TearDown() override
    {
        // The pass was built on the root view, so it goes before the fixture's own tear-down.
        mPass.reset();
        ControlFixture::TearDown();
    }
    // "main.b" (in "main.p" with the parent's attributes) with the four states and a command per
    // mouse event that runs the event of that name on the recorder "main.rec".
    CHookedButton* loadButton(const std::string& attributes, const std::string& children = "",
                              const std::string& parentAttributes = "")
    {
        std::string inner;
        for (const char* state : kStates)
            inner += std::string(R"(<ui:view-state name="s-)") + state + R"(" state-name=")" + state +
                     R"(" state-attrs="color-state" color-state=")" + state + R"("/>)";
        for (const char* command : kCommands)
            inner += std::string(R"(<ui:view-command name="c-)") + command + R"(" on-event=")" + command +
                     R"(" run-event=")" + command + R"(" run-event-target="main.rec"/>)";
        // A size of 100 by 50 is added just when attributes holds no "width=", since an XML
        // element may not have the same attribute twice. Width and height go together: whoever
        // gives a width has to give the height too, and a height alone would be doubled.
        mRoot = load("", R"(width="200" height="100")",
                     R"(<test:recorder name="rec"/>)" + extraViews() + R"(<ui:view name="p" width="200" height="100" )" +
                         parentAttributes +
                         R"(><test:button name="b" has-view-states="true" )" +
                         (attributes.find("width=") == std::string::npos ? R"(width="100" height="50" )" : "") +
                         attributes + ">" +
                         inner + children + "</test:button></ui:view>");
        if (!mRoot)
            return nullptr;
        mCommands = find<CEventRecorder>(mRoot, "main.rec");
        auto* button = find<CHookedButton>(mRoot, "main.p.b");
        // The recorder is attached after the load, so a state-changed sent while loading does not
        // enter the first count of a test.
        mStateChanges = record(mRoot, *button, {"state-changed"});
        return button;
    }
    // More children of the root view, before the button's parent.
    virtual std::string extraViews() { return ""; }
    // The button's active states among hover, pushed, active and temp-pushed, blank-separated.
    static std::string states(CButton& button)
    {
        std::string active;
        for (const char* state : kStates)
            if (button.isStateActive(state))
                active += (active.empty() ? "" : " ") + std::string(state);
        return active;
    }
    static std::string run(CButton& button, const char* event)
    {
        CAttrMap parameters;
        return objecttest::takeFirstLine(button.runEvent(event, parameters));
    }
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += (all.empty() ? "" : " ") + line;
        return all;
    }

    CView* mRoot = nullptr;
    CEventRecorder* mCommands = nullptr;
    CEventRecorder* mStateChanges = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(Button, PushSequences)
{
    struct SStep {
        const char* event;
        const char* states;   // after the event
        // The hook reports calls and not changes: in "released elsewhere" the exit has already
        // ended the push, and mouse-cancel still calls it with false. An override must cope with a
        // repeated value.
        const char* hooks;    // push-hook calls of the event
        // The event run on the button and the command's event can differ in name: mouse-exit-top
        // runs the command on mouse-exit, mouse-enter-top the one on mouse-enter.
        const char* commands; // commands run by the event
        // In these sequences the shadow is hidden exactly while the button is pushed.
        int shadowHidden;
    };
    const struct {
        const char* name;
        const char* attributes;
        // Leaving with the mouse button held ends the push without forgetting it: the return gives
        // "hover pushed" and the hook 1 again, and the release then leaves "hover". Without a
        // press before it, the same entry gives "hover" alone.
        std::vector<SStep> steps;
    } sequences[] = {
        {"press, leave, return, release",
         "",
         {{"mouse-press", "pushed", "1", "mouse-press", 1},
          {"mouse-exit-top", "", "0", "mouse-exit", 0},
          {"mouse-enter-top", "hover pushed", "1", "mouse-enter", 1},
          {"mouse-release", "hover", "0", "mouse-release", 0}}},
        {"released elsewhere",
         "",
         {{"mouse-press", "pushed", "1", "mouse-press", 1},
          {"mouse-exit-top", "", "0", "mouse-exit", 0},
          {"mouse-cancel", "", "0", "mouse-cancel", 0}}},
        {"right button not allowed",
         "",
         {{"mouse-press-r", "", "", "", 0}, {"mouse-release-r", "", "", "", 0}, {"mouse-cancel-r", "", "", "", 0}}},
        {"right button allowed",
         R"(is-right-click-allowed="true")",
         {{"mouse-press-r", "pushed", "1", "mouse-press-r", 1},
          {"mouse-release-r", "", "0", "mouse-release-r", 0}}},
        {"hover without a press",
         "",
         {{"mouse-enter-top", "hover", "", "mouse-enter", 0}, {"mouse-exit-top", "", "", "mouse-exit", 0}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        CHookedButton* button = loadButton(sequence.attributes);
        ASSERT_NE(button, nullptr);
        mCommands->take();
        for (const SStep& step : sequence.steps) {
            SCOPED_TRACE(step.event);
            button->mHooks.clear();
            EXPECT_EQ(run(*button, step.event), "");
            EXPECT_EQ(states(*button), step.states);
            EXPECT_EQ(button->mHooks, step.hooks);
            EXPECT_EQ(joined(mCommands->take()), step.commands);
            EXPECT_EQ(button->getAttrInt("is-shadow-hidden"), step.shadowHidden);
        }
        EXPECT_FALSE(button->isPushed());
    }
}

TEST_F(Button, ActiveFlagStateShadowAndStateChanged)
{
    struct SStep {
        int isActive;
        // With is-inverse the state is the opposite of the flag, but just from the first change
        // on: writing 0 to a new button, whose flag is 0 already, leaves the state off, and after
        // a 1 the next 0 turns it on.
        bool hasActiveState;
        // The shadow follows the flag and not the state: the inverse button hides it at 1, where
        // its state is off. A check box keeps its shadow when active, and ui-style-shadow-hidden
        // hides it at 0 too.
        int shadowHidden;
        // Writing the value the flag already has sends no state-changed, so the second 1 in a row
        // counts 0.
        int stateChanges;
    };
    const struct {
        const char* attributes;
        std::vector<SStep> steps;
    } cases[] = {
        {"", {{1, true, 1, 1}, {1, true, 1, 0}, {0, false, 0, 1}}},
        {R"(is-inverse="true")", {{0, false, 0, 0}, {1, false, 1, 1}, {0, true, 0, 1}}},
        {R"(is-checkbox="true")", {{1, true, 0, 1}, {0, false, 0, 1}}},
        {R"(ui-style-shadow-hidden="true")", {{0, false, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CButton* button = loadButton(c.attributes);
        ASSERT_NE(button, nullptr);
        // Created inactive: no "active" state, with or without is-inverse.
        EXPECT_EQ(states(*button), "");
        for (const SStep& step : c.steps) {
            SCOPED_TRACE(step.isActive);
            ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-active", step.isActive, true)), "");
            EXPECT_EQ(button->isStateActive("active"), step.hasActiveState);
            EXPECT_EQ(button->getAttrInt("is-shadow-hidden"), step.shadowHidden);
            EXPECT_EQ(int(mStateChanges->take().size()), step.stateChanges);
        }
    }
}

TEST_F(Button, DisabledParentAndTemporaryPush)
{
    CButton* button = loadButton("", "", R"(is-disabled="true")");
    ASSERT_NE(button, nullptr);
    mCommands->take();
    // The button has no disabled flag of its own here; the parent's is enough to keep the hover
    // state and the commands away.
    EXPECT_EQ(run(*button, "mouse-enter-top"), "");
    EXPECT_EQ(run(*button, "mouse-exit-top"), "");
    EXPECT_EQ(states(*button), "");
    EXPECT_TRUE(mCommands->take().empty());

    button = loadButton("");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-temp-pushed", 1, true)), "");
    EXPECT_EQ(states(*button), "temp-pushed");
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-temp-pushed", 0, true)), "");
    EXPECT_EQ(states(*button), "");
    // The button's own disabled flag comes through its rule.
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-disabled", 1, true)), "");
    EXPECT_TRUE(button->mIsDisabled);
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-disabled", 0, true)), "");
    EXPECT_FALSE(button->mIsDisabled);
}

TEST_F(Button, PictureSitsAtItsAlignmentAndSizesACompactButton)
{
    const struct {
        const char* alignment;
        // The offset is the room left beside the image: all of it for right and bottom, half for
        // center, (100 - kImageWidth) / 2 = 45 and (50 - kImageHeight) / 2 = 15. The words must
        // match exactly, case included; "Right" and "middle" end up like left and top.
        int dx, dy; // from the button's top-left
    } cases[] = {
        {R"(pic-alignment-h="right" pic-alignment-v="bottom")", 100 - kImageWidth, 50 - kImageHeight},
        {R"(pic-alignment-h="center" pic-alignment-v="center")", 45, 15},
        {R"(pic-alignment-h="left" pic-alignment-v="top")", 0, 0},
        {R"(pic-alignment-h="Right" pic-alignment-v="middle")", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        CButton* button = loadButton(std::string(R"(is-picture="true" image-set="shared::is" )") + c.alignment);
        ASSERT_NE(button, nullptr);
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 200, 100);
        mPass->run();
        const CDrawRect& area = *button->mDrawRects[1];
        // -1 marks that no pixel has been found yet. The scan goes row by row from the top, so the
        // first painted pixel is the top-left corner of the image, and painted counts them all. A
        // pixel counts as painted when its fourth component is not 0.
        int firstX = -1, firstY = -1, painted = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                if (mPass->windowBitmap().pixelAt(area.fullX + x, area.fullY + y)[3]) {
                    if (firstX < 0)
                        firstX = x, firstY = y;
                    ++painted;
                }
        EXPECT_EQ(firstX, c.dx);
        EXPECT_EQ(firstY, c.dy);
        // The exact area shows that the image is drawn once at its own size, neither stretched
        // over the button nor clipped.
        EXPECT_EQ(painted, kImageWidth * kImageHeight);
        // A new index redraws a picture.
        ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("image-set-index", 1, true)), "");
        EXPECT_TRUE(button->mIsFullRedraw);
    }
    // In frame mode a new index is stored without a redraw.
    CButton* frame = loadButton(R"(image-set="shared::is")");
    ASSERT_NE(frame, nullptr);
    mPass = std::make_unique<CTestRenderPass>(*mRoot, 200, 100);
    // The draw comes before the write, because the redraw flag has to be down by then for the
    // check to show the effect of the write.
    mPass->run();
    ASSERT_EQ(objecttest::takeFirstLine(frame->setAttrInt("image-set-index", 1, true)), "");
    EXPECT_FALSE(frame->mIsFullRedraw);

    CButton* compact = loadButton(R"(is-picture="true" image-set="shared::is" width="compact" height="compact")");
    ASSERT_NE(compact, nullptr);
    EXPECT_DOUBLE_EQ(compact->getAttrDouble("compact-width"), kImageWidth);
    EXPECT_DOUBLE_EQ(compact->getAttrDouble("compact-height"), kImageHeight);
}

TEST_F(Button, ActivityParameterMirrorsTheActiveFlag)
{
    CButton* button = loadButton(
        "", R"(<ui:ui-param name="ui-param-activity" is-simple-attr="true" simple-min-value="-1" simple-max-value="1"/>)");
    ASSERT_NE(button, nullptr);
    auto* param = find<CUIParam>(mRoot, "main.p.b.ui-param-activity");
    ASSERT_NE(param, nullptr);
    const struct {
        // The flag goes on from a distance of 0.5 from zero, on either side. It is the value in
        // the range -1 to 1 that counts and not the normalised one: 0.49 would be (0.49 + 1) / 2 =
        // 0.745 there, and is inactive all the same.
        const char* value;
        bool isActive;
    } cases[] = {{"0.5", true}, {"0.49", false}, {"-0.49", false}, {"-0.5", true}, {"0", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(objecttest::takeFirstLine(param->setAttrText("shared-attribute-value", c.value, true)), "");
        EXPECT_EQ(button->isActive(), c.isActive) << c.value;
        EXPECT_EQ(button->isStateActive("active"), c.isActive) << c.value;
    }
    // The other way: the flag writes the parameter.
    button = loadButton("", R"(<ui:ui-param name="ui-param-activity" is-simple-attr="true" simple-max-value="1"/>)");
    ASSERT_NE(button, nullptr);
    param = find<CUIParam>(mRoot, "main.p.b.ui-param-activity");
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-active", 1, true)), "");
    EXPECT_DOUBLE_EQ(param->getValues(0)[0], 1.0);
    ASSERT_EQ(objecttest::takeFirstLine(button->setAttrInt("is-active", 0, true)), "");
    EXPECT_DOUBLE_EQ(param->getValues(0)[0], 0.0);
}

class ButtonItemList : public Button {
protected:
    // A drop-down over the titles (no list for none) whose choices go to the recorder.
    CHookedButton* loadList(std::initializer_list<const char*> titles, int selected, const std::string& more = "")
    {
        // Must be set before loadButton, which calls extraViews for the XML of the root view. With
        // no titles there is neither a list nor the item-list attribute that would name it.
        mListXml = titles.size() ? valueList(titles) : "";
        CHookedButton* button = loadButton(std::string(titles.size() ? R"(item-list="main.list" )" : "") +
                                           R"(dynlist-value-list-tag="ui:dynlist-value-list" popup-result-target="main.rec" selected-item=")" +
                                           std::to_string(selected) + "\" " + more);
        if (button)
            mCommands->take();
        return button;
    }
    std::string extraViews() override
    {
        return mListXml + R"(<template name="ui:dynlist-value-list" tag="ui:dynlist-value-list"/>)";
    }
    std::vector<std::string> results()
    {
        std::vector<std::string> picked;
        // take hands over and drops everything, so the other commands recorded since are gone
        // after this call. The filter is needed because an extra button also runs its
        // mouse-xbutton-release command on the same recorder.
        for (const std::string& line : mCommands->take())
            if (line.rfind("popup-result", 0) == 0)
                picked.push_back(line);
        return picked;
    }
    std::string mListXml;
};

TEST_F(ButtonItemList, EmptyAndUndefinedFlags)
{
    const struct {
        std::vector<const char*> titles;
        const char* title;
        // A list with nothing but "---" counts as empty, and of these rows just that one disables
        // the button. The value is undefined where the title is no selectable item: "?" is not in
        // its list, and "---" is no choice. Without a list both flags stay 0 even for an empty
        // title.
        int isEmpty, isUndefined;
        bool isDisabled;
    } cases[] = {
        {{"---"}, "", 1, 1, true},
        {{"A", "B"}, "---", 0, 1, false},
        {{"A"}, "?", 0, 1, false},
        {{"A", "---"}, "A", 0, 0, false},
        {{}, "", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        mListXml = "";
        CHookedButton* button = nullptr;
        // loadList takes an initializer_list, whose length is fixed in the source, so each number
        // of titles needs a call of its own. A row with more than two titles would lose the rest
        // in the default case.
        switch (c.titles.size()) {
        case 0: button = loadList({}, 0, std::string("title=\"") + c.title + "\""); break;
        case 1: button = loadList({c.titles[0]}, 0, std::string("title=\"") + c.title + "\""); break;
        default: button = loadList({c.titles[0], c.titles[1]}, 0, std::string("title=\"") + c.title + "\""); break;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getAttrInt("is-item-list-empty"), c.isEmpty);
        EXPECT_EQ(button->getAttrInt("is-value-undefined"), c.isUndefined);
        EXPECT_EQ(button->mIsDisabled, c.isDisabled);
    }
}

TEST_F(ButtonItemList, StepsOverSeparatorsAndUnavailableItems)
{
    const struct {
        int selected;
        // Index 1, an image title, and index 2, marked [N/A], are passed over, so 0 and 3 are the
        // only stops. From 0 the next step passes both and reaches 3, and the previous one wraps
        // round the start to 3 as well.
        const char* next;     // "popup-result" of the extra button 1, "" for none
        const char* previous; // of the extra button 2
    } fourItems[] = {
        {0, "popup-result(text=C,index=3,combine-changes=1)", "popup-result(text=C,index=3,combine-changes=1)"},
        {3, "popup-result(text=A,index=0,combine-changes=1)", "popup-result(text=A,index=0,combine-changes=1)"},
    };
    for (const auto& c : fourItems) {
        SCOPED_TRACE(c.selected);
        CHookedButton* button =
            loadList({"A", "[IMG=is.button#HR:Action]", "[N/A] B", "C"}, c.selected, R"(is-x-button-allowed="true")");
        ASSERT_NE(button, nullptr);
        // The result goes to the recorder and the selected item stays as it was, so both steps
        // start from c.selected.
        for (const auto& [xbutton, expected] : {std::pair{1, c.next}, {2, c.previous}}) {
            CAttrMap parameters;
            parameters.valueFor("xbutton").setInt(xbutton);
            ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-xbutton-release", parameters)), "");
            EXPECT_EQ(results(), std::vector<std::string>{expected}) << xbutton;
        }
    }
    const struct {
        int selected;
        // A step below 0 goes to the last item and a step past the end to the first. That also
        // settles a selection outside the list: from 7 both 8 and 6 are past the end and give 0,
        // from 3 the previous item is 2, and from -1 it is the last, again 2.
        int next, previous;
    } threeItems[] = {{7, 0, 0}, {3, 0, 2}, {-1, 0, 2}, {1, 2, 0}};
    for (const auto& c : threeItems) {
        SCOPED_TRACE(c.selected);
        CHookedButton* button = loadList({"A", "B", "C"}, c.selected, R"(is-x-button-allowed="true")");
        ASSERT_NE(button, nullptr);
        for (const auto& [xbutton, expected] : {std::pair{1, c.next}, {2, c.previous}}) {
            CAttrMap parameters;
            parameters.valueFor("xbutton").setInt(xbutton);
            ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-xbutton-release", parameters)), "");
            const std::vector<std::string> picked = results();
            ASSERT_EQ(picked.size(), 1u) << xbutton;
            // The comma ends the number, so "index=1," cannot match an index of 10.
            EXPECT_NE(picked[0].find("index=" + std::to_string(expected) + ","), std::string::npos) << picked[0];
            EXPECT_NE(picked[0].find("combine-changes=1"), std::string::npos) << picked[0];
        }
    }
    // The only selectable item is the current one: nothing; the extra button without permission
    // runs its commands and changes nothing.
    CHookedButton* button = loadList({"A", "[N/A] B"}, 0, R"(is-x-button-allowed="true")");
    ASSERT_NE(button, nullptr);
    CAttrMap parameters;
    parameters.valueFor("xbutton").setInt(1);
    ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-xbutton-release", parameters)), "");
    EXPECT_TRUE(results().empty());
    button = loadList({"A", "B", "C"}, 0);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-xbutton-release", parameters)), "");
    // The whole record is compared here and not results(), to show that the command still runs and
    // nothing follows it.
    EXPECT_EQ(mCommands->take(), std::vector<std::string>{"mouse-xbutton-release"});
}

TEST_F(ButtonItemList, ShortListsCycleByClicks)
{
    const struct {
        int selected;
        // Two items need no popup: a press and a release pick the other one. From 5 the step goes
        // past the end and gives 0. This result has the index alone, without text or
        // combine-changes.
        int index;
    } cases[] = {{0, 1}, {1, 0}, {5, 0}};
    for (const auto& c : cases) {
        CHookedButton* button = loadList({"A", "B"}, c.selected);
        ASSERT_NE(button, nullptr);
        CAttrMap parameters;
        ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("popup-toggle-check-press", parameters)), "");
        ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("popup-toggle-check-release", parameters)), "");
        EXPECT_EQ(results(), std::vector<std::string>{"popup-result(index=" + std::to_string(c.index) + ")"})
            << c.selected;
    }
    // Three items: the release does nothing (the press opens the popup, which needs a window).
    CHookedButton* button = loadList({"A", "B", "C"}, 0);
    ASSERT_NE(button, nullptr);
    CAttrMap parameters;
    ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("popup-toggle-check-release", parameters)), "");
    EXPECT_TRUE(results().empty());
}

TEST_F(ButtonItemList, WheelStepsOnlyWhereTheSettingsAllowIt)
{
    // Without the global settings object, or with lists off, the wheel does nothing at all.
    for (const char* settings : {"", R"(<ui:global-settings name="global-settings"/>)"}) {
        mUiObjects = settings;
        // The extra button's permission is given so that the settings alone can be what stops the
        // wheel.
        CHookedButton* button = loadList({"A", "B", "C"}, 1, R"(is-x-button-allowed="true")");
        ASSERT_NE(button, nullptr);
        CAttrMap parameters;
        parameters.valueFor("delta").setDouble(-1);
        ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-wheel", parameters)), "");
        EXPECT_TRUE(mCommands->take().empty()) << settings;
    }
    // Allowed: a negative delta is the next item, 0 counts as the previous one.
    mUiObjects = R"(<ui:global-settings name="global-settings" is-mouse-wheel-on-lists="true"/>)";
    // The sign counts and not the size: from item 1 a delta of 3 gives 0, one step back, where
    // three steps would wrap round to 1.
    for (const auto& [delta, index] : {std::pair{-1.0, 2}, {0.0, 0}, {3.0, 0}}) {
        CHookedButton* button = loadList({"A", "B", "C"}, 1, R"(is-x-button-allowed="true")");
        ASSERT_NE(button, nullptr);
        CAttrMap parameters;
        parameters.valueFor("delta").setDouble(delta);
        ASSERT_EQ(objecttest::takeFirstLine(button->runEvent("mouse-wheel", parameters)), "");
        const std::vector<std::string> picked = results();
        ASSERT_EQ(picked.size(), 1u) << delta;
        EXPECT_NE(picked[0].find("index=" + std::to_string(index) + ","), std::string::npos) << picked[0];
    }
}

} // namespace
} // namespace controltest
