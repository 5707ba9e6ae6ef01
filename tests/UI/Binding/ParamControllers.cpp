// The UI parameter controller on the in-process base: scale and shift drags as one undo entry,
// the scale read-out, changes in every active group, wheel steps, resets and scaling.
#include "ParamViewFixture.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Controls/CControlSurfaceExtern.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CHIDInfo.h"

#include <cmath>

#include <string>
#include <vector>

namespace {

using namespace paramviewtest;

// The control that owns the UI parameter the controller drives.
class COwner : public CObject, public CUIParamUpdateHandler {};

// A control surface that lets scale drags move the first element only.
class CFirstElementSurface : public CControlSurfaceExtern {
public:
    // Decides by element index alone and ignores the parameter, so a scale drag over elements 0
    // and 1 moves just element 0.
    bool isElementIncluded(CUIParam&, std::int32_t element) override { return element == 0; }
};

// Loads a controller, its owner, a list of active groups and a read-out for each test, and reads
// results back through the depth bridge of the base fixture.
class ParamControllers : public ParamViewFixture {
protected:
    void SetUp() override
    {
        ParamViewFixture::SetUp();
        objecttest::ensureCreator("test:param-owner", createObject<COwner>, CObject::registerHandlers);
        // Built before a test loads a controller. The drag precision of 0.5 goes into the expected
        // distance of the pixel factor test, so changing it here changes that result.
        build<CGlobalSettings>(ui, "ui:global-settings", "global-settings",
                               {{"drag-precision", "0.5"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}});
        // The depth parameter of group 2 must exist for the multi-change cases.
        setDepth(0, 0, 2);
    }
    // extra: more objects of the test beside the controller's window.
    CUIParamController* loadController(const std::string& attributes, const std::string& extra = "")
    {
        // The XML's children end up under "ui.arr", which is why the references start with that
        // path. In the groups list "Mid;1" stands for group 0 and "Left;3" for group 2, while "x"
        // carries no number. The view around the read-out starts hidden, so a test can see it
        // being shown.
        const std::string xml =
            R"(<root><core:object name="win"/>)" + extra +
            R"(<test:param-owner name="owner"><ui:ui-param name="ui-param" bridge="ui.depth"/></test:param-owner>)"
            R"(<ui:value-list-manual name="groups"><ui:textview-p name="p">Mid;1</ui:textview-p>)"
            R"(<ui:textview-p name="p">Left;3</ui:textview-p><ui:textview-p name="p">x</ui:textview-p></ui:value-list-manual>)"
            R"(<ui:view name="main" is-root-view="true" window="ui.arr.win">)"
            R"(<ui:view name="holder" is-hidden="true"><core:object name="readout"/></ui:view>)"
            R"(<ui:ui-param-controller name="controller" ui-param="ui.arr.owner.ui-param" interface-client="ui.client" )"
            R"(scale-readout="ui.arr.main.holder.readout" active-audio-groups="ui.arr.groups" )" + attributes +
            "/></ui:view></root>";
        CObject* holder = loadUnderArr(xml);
        EXPECT_EQ(mLoadError, "");
        // The cast gives null when the object is missing or of another type; tests check the
        // result before they use it.
        return dynamic_cast<CUIParamController*>(holder->findObject(".main.controller"));
    }
    std::string readout() { return text(ui->findObject(".arr.main.holder.readout")->getAttrString("title")); }
    // Hiding applies to the view around the read-out, not to the read-out object that carries the
    // title.
    bool isReadoutHidden() { return ui->findObject(".arr.main.holder")->getAttrBool("is-hidden"); }
    // Polls first so that records of edits just made are counted; a count taken as a baseline
    // would otherwise miss records still on their way.
    int historyCount()
    {
        poll(client);
        return client->getHistoryNames().count();
    }
    std::string lastRecord()
    {
        poll(client);
        const auto& names = client->getHistoryNames();
        return names.count() ? text(*names[names.count() - 1]) : "";
    }
    // The events take their element range as attributes. Left at -1, as the scale drags do, the
    // range covers both elements of the depth parameter; a start of 0 and a count of 1 limits it
    // to the first.
    static CErrorChain* run(CObject* object, const char* event, int element = -1, int count = -1)
    {
        CAttrMap parameters;
        parameters.valueFor("element").setInt(element);
        parameters.valueFor("element-count").setInt(count);
        return object->runEvent(event, parameters);
    }
};

// The centre is 5, midway between the start values 2 and 8, and a change of h scales the distance
// from it by 1 - h.
TEST_F(ParamControllers, AScaleDragMovesAroundTheCentreAsOneEntry)
{
    CUIParamController* controller = loadController(R"(sensitivity="1")");
    ASSERT_NE(controller, nullptr);
    setDepth(0, 2);
    setDepth(1, 8);
    const int history = historyCount();
    EXPECT_EQ(takeFirstLine(run(controller, "start-scale")), "");
    EXPECT_EQ(readout(), "100%");
    EXPECT_FALSE(isReadoutHidden());
    EXPECT_GT(controller->mDragFactor, 0);
    // Each h counts from the start of the drag, not from the step before. With -0.5 the factor is
    // 1.5, so 2 becomes 5 - 3 x 1.5 = 0.5 even though the previous step had left it at 3.5. Adding
    // the steps up would give other values.
    const struct {
        double h, first, second;
        const char* shown;
    } steps[] = {{0.5, 3.5, 6.5, "50%"}, {-0.5, 0.5, 9.5, "150%"}, {0.25, 2.75, 7.25, "75%"}};
    for (const auto& step : steps) {
        controller->applyChange(step.h, false);
        poll(client);
        EXPECT_NEAR(depthAt(0), step.first, 1e-9) << step.h;
        EXPECT_NEAR(depthAt(1), step.second, 1e-9) << step.h;
        EXPECT_EQ(readout(), step.shown);
    }
    // Finishing hides the read-out again and closes the edit, so the history is counted only after
    // it.
    EXPECT_EQ(takeFirstLine(controller->runEvent("finish-scale")), "");
    EXPECT_TRUE(isReadoutHidden());
    EXPECT_EQ(historyCount(), history + 1) << "every step of the drag in one entry";
    EXPECT_EQ(lastRecord(), "Depth change (1)");
}

TEST_F(ParamControllers, AShiftDragInMultiChangeMovesEveryActiveGroup)
{
    CUIParamController* controller = loadController(R"(sensitivity="1")");
    ASSERT_NE(controller, nullptr);
    setDepth(0, 4);
    // Writes 1 to element 0 of group 2, the second active group. The different start values show
    // that both groups move by the same distance and aren't set to the same value.
    setDepth(0, 1, 2);
    controller->setMultiChange(true);
    EXPECT_EQ(takeFirstLine(run(controller, "start-shift", 0, 1)), "");
    // Up is negative, and the second call replaces the first: over the range of 10, -0.3 moves 4
    // to 7 and 1 to 4. Adding both calls would have given 9 and 6.
    controller->applyChange(-0.2, false);
    controller->applyChange(-0.3, false);
    poll(client);
    EXPECT_NEAR(depthAt(0), 7, 1e-9);
    EXPECT_NEAR(depthAt(0, 2), 4, 1e-9) << "the same step in the group of Left;3";
    controller->finishChange();
    // One record; named after the group of the UI parameter the group collected.
    EXPECT_EQ(lastRecord(), "Depth change (1)");

    // The reset goes to the groups of the last list.
    controller->resetValues(-1, -1);
    poll(client);
    EXPECT_EQ(depthAt(0), 0);
    EXPECT_EQ(depthAt(0, 2), 0);
}

// The factor turns the pointer's way into a change of value, so at 0 no pointer movement can move
// the parameter. The change that was started still has to be finished.
TEST_F(ParamControllers, WithoutSensitivityADragChangesNothing)
{
    CUIParamController* controller = loadController("");
    ASSERT_NE(controller, nullptr);
    controller->startChange(1, 0, 1, nullptr);
    EXPECT_EQ(controller->mDragFactor, 0);
    controller->finishChange();
}

// The drag factor is the drag precision times the sensitivity per layout unit: the pointer's way
// in window-bitmap pixels over the window's total scale. A drag of 30 screen pixels moves as far
// at the pixel factors 1 and 2.
TEST_F(ParamControllers, ADragMovesAsFarAtEitherPixelFactor)
{
    CUIParamController* controller = loadController(R"(sensitivity="1")");
    ASSERT_NE(controller, nullptr);
    auto* root = dynamic_cast<CView*>(ui->findObject(".arr.main"));
    ASSERT_NE(root, nullptr);
    // Feeds the pointer position through the root view's mouse event handling. The height stays at
    // 100, so only the horizontal way counts.
    const auto pointTo = [&](double x) {
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x);
        parameters.valueFor("y").setDouble(100);
        root->getHIDInfo().updateFromMouseEvent(parameters, false);
    };
    constexpr double kVisualScale = 1.5;
    for (const double pixelFactor : {1.0, 2.0}) {
        SCOPED_TRACE(pixelFactor);
        // The window's scale record, as its renderer keeps it: J, 1 / J, the total scale s, 1 / s.
        double* record = root->mArea->getScaleRecord();
        const double totalScale = kVisualScale * pixelFactor;
        record[0] = pixelFactor, record[1] = 1 / pixelFactor, record[2] = totalScale, record[3] = 1 / totalScale;
        // Puts the value back to 5 for each factor, since the expected result is the distance from
        // there.
        setDepth(0, 5);
        // The position at the start of the change is the reference, so it is set before
        // startChange; the move to 130 counts only once advanceChange reads it.
        pointTo(100);
        controller->startChange(1, 0, 1, nullptr);
        pointTo(130);
        controller->advanceChange(false, false, false);
        controller->finishChange();
        poll(client);
        // 20 layout units at the drag precision 0.5 (0.05 x 0.02^0.5 a unit) over the range of 10.
        EXPECT_NEAR(depthAt(0) - 5, 10 * 30 / kVisualScale * 0.05 * std::sqrt(0.02), 1e-9);
    }
}

TEST_F(ParamControllers, AControlSurfaceRulesTheUpdateRateAndTheElementsAScaleDragMoves)
{
    // The surface's tag has to be known before the XML that uses it is loaded.
    objecttest::ensureCreator("test:control-surface", createObject<CFirstElementSurface>, CObject::registerHandlers);
    // The timer template makes a plain object, which never ticks by itself. The test sends the
    // tick as an event and so decides when a waiting change is applied.
    CUIParamController* controller =
        loadController(R"(sensitivity="1" timer-tag="test:timer" update-fps="40" control-surface="ui.arr.surface")",
                       R"(<template name="test:timer" tag="core:object"/>)"
                       R"(<test:control-surface name="surface" update-fps="25"/>)");
    ASSERT_NE(controller, nullptr);
    CObject* timer = controller->findChild("update-timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getAttrInt("fps"), 40) << "its own rate until the surface is bound";
    setDepth(0, 2);
    setDepth(1, 8);
    EXPECT_EQ(takeFirstLine(run(controller, "start-scale")), "");
    EXPECT_EQ(timer->getAttrInt("fps"), 25) << "the surface's rate once bound";
    // The controller accepts the new rate without an error although the bound surface keeps the
    // timer at 25.
    ASSERT_EQ(takeFirstLine(controller->setAttrInt("update-fps", 10, true)), "");
    EXPECT_EQ(timer->getAttrInt("fps"), 25) << "its own ignored while the surface is bound";
    controller->applyChange(0.5, false);
    poll(client);
    EXPECT_EQ(depthAt(0), 2) << "applied at the next tick";
    ASSERT_EQ(takeFirstLine(controller->runEvent("update-timer")), "");
    poll(client);
    // The centre is still 5, so the second element's 8 counts towards it although that element
    // doesn't move: 5 - 3 x 0.5 = 3.5.
    EXPECT_NEAR(depthAt(0), 3.5, 1e-9);
    EXPECT_EQ(depthAt(1), 8) << "the surface leaves the second element out";
    EXPECT_EQ(takeFirstLine(controller->runEvent("finish-scale")), "");
}

// The tests compare steps with each other and don't fix their size, which depends on the precision
// settings.
TEST_F(ParamControllers, WheelStepsMergeAndWaitForARunningDrag)
{
    CUIParamController* controller = loadController(R"(sensitivity="1")");
    ASSERT_NE(controller, nullptr);
    setDepth(0, 5);
    const int history = historyCount();
    controller->changeValuesBy(1, 0, 1, false);
    // Read without a poll, because the bridge applies its own changes before the answer of the
    // owner arrives.
    const double afterOne = depthAt(0);
    EXPECT_GT(afterOne, 5);
    controller->changeValuesBy(1, 0, 1, false);
    EXPECT_NEAR(depthAt(0) - afterOne, afterOne - 5, 1e-9);
    // A fine step is smaller than a normal one: after two steps up, one fine step down leaves the
    // value between the first and the second step.
    controller->changeValuesBy(-1, 0, 1, true);
    EXPECT_LT(depthAt(0), 5 + 2 * (afterOne - 5)) << "a fine step down";
    EXPECT_GT(depthAt(0), afterOne);
    EXPECT_EQ(historyCount(), history + 1) << "consecutive steps on one element: one entry";

    // From here an edit of the drag is open. A wheel step now would mix two sources of change in
    // one gesture, so it is dropped and not kept for later.
    controller->startChange(1, 0, 1, nullptr);
    controller->applyChange(0.1, false);
    const double dragged = depthAt(0);
    controller->changeValuesBy(1, 0, 1, false);
    EXPECT_EQ(depthAt(0), dragged) << "ignored while the drag's edit is open";
    controller->finishChange();
}

TEST_F(ParamControllers, AWheelStepOnADiscreteParameterIsOneUnit)
{
    CObject* audio = CObject::getSharedObject()->findChild("audio");
    // The converter marks the parameter as discrete. It is built before the definition, which
    // refers to it by the path "audio.steps".
    build<CObject>(audio, "audio:cvt-real", "steps", {{"is-discrete", "true"}});
    collector->getParam("plugin.c.steps")
        .setDefinition(&build<CAudioParamDef>(audio->findChild("defs"), "audio:param", "steps",
                                              {{"element-size", "1"}, {"converter", "audio.steps"}, {"min-values", "0"},
                                               {"max-values", "8"}, {"def-values", "4"}, {"is-storable", "true"}})
                            ->getInfo(),
                        nullptr, {});
    auto* steps = build<CParamBridge>(ui, "ui:param-bridge", "steps", {{"interface-client", "ui.client"}, {"param", "plugin.c.steps"}});
    // The bridge gets its description through the poll, so this comes before the controller is
    // loaded on it.
    poll(client);
    const std::string xml =
        R"(<root><core:object name="win"/><test:param-owner name="owner"><ui:ui-param name="ui-param" bridge="ui.steps"/>)"
        R"(</test:param-owner><ui:view name="main" is-root-view="true" window="ui.arr.win">)"
        R"(<ui:ui-param-controller name="controller" ui-param="ui.arr.owner.ui-param"/></ui:view></root>)";
    CObject* holder = loadUnderArr(xml);
    ASSERT_EQ(mLoadError, "");
    auto* controller = dynamic_cast<CUIParamController*>(holder->findObject(".main.controller"));
    // The rows build on each other from the default 4: 3, 2, 3, 4. The size of the delta doesn't
    // matter, as -3 and 5 move by one unit just as 0.02 does. The line between down and up isn't
    // at zero: 0.005 still steps down, while 0.02 steps up.
    const std::pair<double, double> deltas[] = {{0.005, 3}, {-3, 2}, {0.02, 3}, {5, 4}};
    for (const auto& [delta, value] : deltas) {
        controller->changeValuesBy(delta, 0, 1, false);
        poll(client);
        EXPECT_NEAR(steps->getValues(0, 0)[0], value, 1e-9) << delta;
    }
}

TEST_F(ParamControllers, ScalingByOneIsStillOneGesture)
{
    CUIParamController* controller = loadController("");
    ASSERT_NE(controller, nullptr);
    setDepth(0, 2);
    setDepth(1, 6);
    // Setting the two start values may have logged edits too, so the log is emptied before the
    // scaling.
    base->edits.clear();
    CAttrMap parameters;
    parameters.valueFor("scale").setDouble(1);
    EXPECT_EQ(takeFirstLine(controller->runEvent("scale", parameters)), "");
    poll(client);
    EXPECT_EQ(depthAt(0), 2);
    EXPECT_EQ(depthAt(1), 6);
    // Both elements are started before either is ended, so they form one gesture, and it is opened
    // even though a scale of 1 leaves the values alone.
    EXPECT_EQ(base->edits, (std::vector<std::string>{"start 0:0", "start 0:1", "end 0:0", "end 0:1"}));

    parameters.valueFor("scale").setDouble(0.5);
    EXPECT_EQ(takeFirstLine(controller->runEvent("scale", parameters)), "");
    poll(client);
    // The centre is 4, midway between the values 2 and 6, so half the distance gives 3 and 5.
    // Scaling around 5, the middle of the range, would give 3.5 and 5.5.
    EXPECT_NEAR(depthAt(0), 3, 1e-9);
    EXPECT_NEAR(depthAt(1), 5, 1e-9);
}

} // namespace
