// States, their looks and attribute morphs on the fake clock, and commands run by control events.
#include "ViewTestSupport.h"
#include "support/EventTestSupport.h"
#include "support/FakeClock.h"

#include "Platform/SystemClock.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <string>

namespace viewtest {
namespace {

class ViewStates : public ViewFixture {
protected:
    // The button "main.b": states "active" and "hover" (which fades the opacity over a second), a
    // press that sets "active" and a release that toggles "hover" on its sibling "main.o".
    CView* loadButton()
    {
        CView* root = load(kGreyPanelColors, R"(width="400" height="300")", R"(
            <ui:view name="b" width="50" height="20" opacity="50%" has-view-states="true">
                <ui:view-state name="s1" state-name="active" state-attrs="color-state" color-state="Active"/>
                <ui:view-state name="s2" state-name="hover" state-attrs="color-state opacity" color-state="Hover"
                               opacity="100%" duration="1" morph-duration="0"/>
                <ui:view-command name="c1" on-event="mouse-press" set-state="active" state-target="."/>
                <ui:view-command name="c2" on-event="mouse-release" toggle-state="hover" state-target="^.o"/>
            </ui:view>
            <ui:view name="o" width="50" height="20" has-view-states="true"/>)");
        return root ? find<CView>(root, "main.b") : nullptr;
    }
    // One render pass's start: the shared clock read, then "render" from the window.
    void render(CView& view)
    {
        view.mWindowSharedData->updateTime();
        EXPECT_EQ(testsupport::takeFirstLine(view.findObject("win")->sendEvent("render")), "");
    }

    CFakeClock mClock{readPerformanceCounter()};
    CScopedService<ISystemClock> mClockScope{mClock};
};

TEST_F(ViewStates, StatesJoinTheirColourStatesInNameOrder)
{
    CView* button = loadButton();
    ASSERT_TRUE(button);
    ASSERT_EQ(testsupport::takeFirstLine(button->setState("hover active", true)), "");
    render(*button);
    EXPECT_TRUE(button->isStateActive("active"));
    EXPECT_EQ(testsupport::text(button->mStateData->currentLook.colorState), "ActiveHover");
    EXPECT_EQ(testsupport::text(button->mStateData->currentLook.stateKey), "active hover");
    // The colour set draws that state under its composed name.
    button->prepareForPass();
    EXPECT_EQ(testsupport::text(button->mColorSlots->composeName(CFlexString(), button->mDrawStates[0])),
              "Panel_ActiveHover");
}

TEST_F(ViewStates, OpacityMorphsOnTheClock)
{
    CView* button = loadButton();
    ASSERT_TRUE(button);
    render(*button);
    ASSERT_EQ(testsupport::takeFirstLine(button->setState("hover", false)), "");
    const struct {
        int afterMs;
        const char* text;
    } steps[] = {{500, "75.0000%"}, {600, "100.0000%"}};
    for (const auto& step : steps) {
        mClock.advanceMs(step.afterMs);
        render(*button);
        EXPECT_EQ(testsupport::text(button->getAttrString("opacity")), step.text) << step.afterMs;
    }
    EXPECT_DOUBLE_EQ(button->mOpacity, 1.0);
    // Back down: the first step shows the new value at once.
    ASSERT_EQ(testsupport::takeFirstLine(button->unsetState("hover", false)), "");
    mClock.advanceMs(10);
    render(*button);
    EXPECT_EQ(testsupport::text(button->getAttrString("opacity")), "50.0000%");
}

// Looks morph one after another: a look asked for while one morphs waits until that one passes
// 0.95 of its way, and one asked for before then takes the waiting one's place.
TEST_F(ViewStates, ALookWaitsForTheRunningMorphAndTheLastAskedForWins)
{
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")", R"(
        <ui:view name="v" width="50" height="20" has-view-states="true">
            <ui:view-state name="s1" state-name="active" state-attrs="color-state" color-state="Active" morph-duration="1"/>
            <ui:view-state name="s2" state-name="hover" state-attrs="color-state" color-state="Hover" morph-duration="1"/>
            <ui:view-state name="s3" state-name="sel" state-attrs="color-state" color-state="Sel" morph-duration="1"/>
        </ui:view>)");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    render(*view);
    const auto looks = [&] {
        return testsupport::text(view->mStateData->currentLook.stateKey) + " -> " +
               testsupport::text(view->mStateData->targetLook.stateKey);
    };
    ASSERT_EQ(testsupport::takeFirstLine(view->setState("active", false)), "");
    mClock.advanceMs(300);
    render(*view);
    EXPECT_EQ(looks(), " -> active");
    ASSERT_EQ(testsupport::takeFirstLine(view->setState("hover", false)), "");
    EXPECT_EQ(looks(), " -> active") << "the second look waits";
    ASSERT_EQ(testsupport::takeFirstLine(view->setState("sel", false)), "");
    mClock.advanceMs(500); // 0.8 of the way: (1 - cos(0.8 pi)) / 2 = 0.905
    render(*view);
    EXPECT_EQ(looks(), " -> active");
    mClock.advanceMs(100); // 0.9: 0.976
    render(*view);
    EXPECT_EQ(looks(), "active -> active hover sel") << "the third took the second's place";
}

// The steps of a command: a condition on a state (not while the look morphs), an attribute
// toggled, and an event posted through the target's bridge instead of run at once.
TEST_F(ViewStates, CommandsCheckTheirConditionToggleAndPostBridgedEvents)
{
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")", R"(
        <ui:view name="v" width="50" height="20" has-view-states="true">
            <ui:view-state name="s" state-name="pushed" state-attrs="color-state" color-state="Pushed" morph-duration="1"/>
            <ui:view-command name="c1" on-event="test-condition" condition-state-set="pushed" set-attr="seen" set-attr-value="yes"/>
            <ui:view-command name="c2" on-event="test-toggle" toggle-attr="flag"/>
            <ui:view-command name="c3" on-event="test-bridged" run-event="mouse-press" run-event-target="^.o"
                             is-run-event-bridged="true"/>
        </ui:view>
        <ui:view name="o" width="50" height="20">
            <ui:view-command name="c" on-event="mouse-press" set-attr="pressed" set-attr-value="yes"/>
        </ui:view>)");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    CView* other = find<CView>(root, "main.o");
    const auto run = [&](const char* event) { return testsupport::takeFirstLine(view->runCommand(event, nullptr)); };
    const auto attr = [](CView* of, const char* name) { return testsupport::text(of->getAttrString(name)); };
    render(*view);

    ASSERT_EQ(run("test-condition"), "");
    EXPECT_EQ(attr(view, "seen"), "") << "the state is not set";
    ASSERT_EQ(testsupport::takeFirstLine(view->setState("pushed", false)), "");
    ASSERT_EQ(run("test-condition"), "");
    EXPECT_EQ(attr(view, "seen"), "") << "set, but its look still morphs";
    mClock.advanceMs(1100);
    render(*view);
    render(*view);
    ASSERT_EQ(run("test-condition"), "");
    EXPECT_EQ(attr(view, "seen"), "yes");

    for (const char* value : {"1", "0", "1"}) {
        ASSERT_EQ(run("test-toggle"), "");
        EXPECT_EQ(attr(view, "flag"), value) << "toggled from absent";
    }

    ASSERT_EQ(run("test-bridged"), "");
    EXPECT_EQ(attr(other, "pressed"), "") << "posted, not run";
    eventtest::pumpMessages();
    EXPECT_EQ(attr(other, "pressed"), "yes");
}

TEST_F(ViewStates, ControlEventsRunTheirCommands)
{
    CView* button = loadButton();
    ASSERT_TRUE(button);
    CView* other = find<CView>(button, "main.o");
    CAttrMap parameters;
    ASSERT_EQ(testsupport::takeFirstLine(button->runEvent("mouse-press", parameters)), "");
    EXPECT_TRUE(button->isStateActive("active"));
    EXPECT_FALSE(other->isStateActive("hover"));
    for (const bool isActive : {true, false}) {
        ASSERT_EQ(testsupport::takeFirstLine(button->runEvent("mouse-release", parameters)), "");
        EXPECT_EQ(other->isStateActive("hover"), isActive);
    }
}

// The pointer's passes over the top view, the wheel and the extra buttons run the view's commands
// like the button events do; "mouse-xbutton-release" stays the buttons' own.
// A plain view runs its commands for presses, releases, cancels, moves, enters and exits; the
// top-level moves, the wheel and the extra buttons run none.
TEST_F(ViewStates, OnlyTheButtonMoveAndHoverEventsRunTheirCommands)
{
    const struct {
        const char* event;
        bool isRun;
    } events[] = {{"mouse-press", true},        {"mouse-release", true},          {"mouse-press-r", true},
                  {"mouse-release-r", true},    {"mouse-cancel", true},           {"mouse-cancel-r", true},
                  {"mouse-move", true},         {"mouse-enter", true},            {"mouse-exit", true},
                  {"mouse-enter-top", false},   {"mouse-exit-top", false},        {"mouse-top-exit", false},
                  {"mouse-wheel", false},       {"mouse-xbutton-press", false},   {"mouse-xbutton-release", false}};
    std::string commands;
    for (const auto& [event, isRun] : events)
        commands += std::string("<ui:view-command name=\"") + event + "\" on-event=\"" + event + "\" set-attr=\"seen-" +
                    event + "\" set-attr-value=\"yes\"/>";
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")",
                       R"(<ui:view name="v" width="50" height="20">)" + commands + "</ui:view>");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    for (const auto& [event, isRun] : events) {
        CAttrMap parameters;
        parameters.valueFor("xbutton").setInt(1);
        ASSERT_EQ(testsupport::takeFirstLine(view->runEvent(event, parameters)), "") << event;
        EXPECT_EQ(testsupport::text(view->getAttrString((std::string("seen-") + event).c_str())), isRun ? "yes" : "")
            << event;
    }
}

TEST_F(ViewStates, GradientAnimationFollowsTheClockDownTheTree)
{
    CView* button = loadButton();
    ASSERT_TRUE(button);
    CView* root = button->mRootCView;
    render(*button);
    ASSERT_EQ(testsupport::takeFirstLine(root->setAttrText("is-gradient-animated", "true", true)), "");
    ASSERT_TRUE(button->mIsGradientAnimated);
    const struct {
        int afterMs;
        double position;
    } steps[] = {{0, 0}, {493, 1}, {494, 0}}; // a raised cosine: 1 after pi^2/20 s, 0 again after pi^2/10 s
    for (const auto& step : steps) {
        mClock.advanceMs(step.afterMs);
        render(*button);
        EXPECT_NEAR(button->mColorSlots->getGradientPosition(), step.position, 1e-5) << step.afterMs;
        EXPECT_NEAR(root->mColorSlots->getGradientPosition(), step.position, 1e-5) << step.afterMs;
    }
    mClock.advanceMs(200);
    render(*button);
    ASSERT_GT(button->mColorSlots->getGradientPosition(), 0.1);
    ASSERT_EQ(testsupport::takeFirstLine(root->setAttrText("is-gradient-animated", "false", true)), "");
    render(*button); // switched off: back to 0 at the next pass, and no longer followed
    EXPECT_EQ(button->mColorSlots->getGradientPosition(), 0);
    ASSERT_EQ(testsupport::takeFirstLine(button->setAttrText("is-gradient-animated", "true", true)), "");
    button->mIsGradientAnimated = false; // off without the handler: a pass would still reset it
    button->mColorSlots->setGradientPosition(0.5);
    render(*button);
    EXPECT_EQ(button->mColorSlots->getGradientPosition(), 0);
    button->mColorSlots->setGradientPosition(0.5);
    render(*button);
    EXPECT_EQ(button->mColorSlots->getGradientPosition(), 0.5); // unsubscribed after that pass
}

} // namespace
} // namespace viewtest
