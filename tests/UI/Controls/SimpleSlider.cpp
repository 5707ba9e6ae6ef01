// Simple sliders on a simple-attribute UI parameter through their controller child: the thumb's
// place for a value, the hit test of a press, drags plain and fine, the double-click reset, the
// wheel and the cursor put back on the thumb, driven through the slider's mouse handlers; the
// multi-change display's group entries, items and switch of the controller.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CMultiChangeDisplay.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Windows/CDragInfo.h"
#include "UI/Windows/CHIDInfo.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

// Rounding to four decimals moves a value by at most half of 0.0001, which is 5e-5. Values worked
// out from a drag or wheel factor are compared with this tolerance, while values set directly,
// such as 0.5, are compared exactly.
constexpr double kTolerance = 5e-5; // a simple attribute keeps four decimals

// Loads one slider with its parameter and controller, and plays the mouse to it. loadSlider builds
// the tree, makes a render pass over it and sets the value; mouse then sends an event to the
// slider, whose controller changes the parameter, and paramValue reads the result back. Since
// mouse runs no pass, a test that looks at the slider's drawn state after a drag has to run one
// itself.
class SimpleSlider : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Thumb, pressed thumb, start cap, middle, end cap, shadow.
        addImageSet("sl", "HSlider", {{20, 20}, {20, 20}, {8, 12}, {8, 12}, {8, 12}, {24, 24}}, 2);
        // The text is only stored here and goes into the tree at the next load, where settings()
        // finds the object under "ui". The tests take their factors from that object, so these
        // precisions can change without the expected numbers being rewritten.
        mUiObjects = R"(<ui:global-settings name="global-settings" drag-precision="0.5" mouse-wheel-precision="0.5" )"
                     R"(shift-key-precision="0.5"/>)";
    }
    void TearDown() override
    {
        // The pass was made from the tree at mRoot, so it has to go before the base fixture takes
        // the trees down.
        mPass.reset();
        ControlFixture::TearDown();
    }
    // A slider 101 x 20 at the window's left edge showing value.
    CSimpleSlider* loadSlider(double value)
    {
        // The parameter runs from 0 to 1, so a normalised value and the slider's own value are the
        // same number, and tests can compare getValue with what they set. The controller finds the
        // parameter as its sibling through "^ui-param".
        mRoot =
            load("", R"(width="400" height="100")",
                 R"(<ui:simple-slider name="s" width="101" height="20" image-set="shared::sl" image-set-range="HSlider">
                          <ui:ui-param name="ui-param" is-simple-attr="true" simple-min-value="0" simple-max-value="1"/>
                          <ui:ui-param-controller name="ui-param-controller" ui-param="^ui-param" is-vertical="false"/>
                        </ui:simple-slider>)");
        // A failed load gives null, which the tests must assert on before they use the slider or
        // mParam.
        if (!mRoot)
            return nullptr;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, 100);
        auto* slider = find<CSimpleSlider>(mRoot, "main.s");
        mParam = find<CUIParam>(mRoot, "main.s.ui-param");
        if (!slider || !mParam)
            return nullptr;
        // The value is set last because setValue needs both mParam and the pass. On return the
        // slider has been through a pass with this value, so its thumb can be measured or pressed
        // at once.
        setValue(value);
        return slider;
    }
    void setValue(double value)
    {
        // Just the first component is filled in, the one that paramValue reads back.
        CUIParamValues values;
        values[0] = value;
        mParam->setNormValues(0, values);
        // Without this pass the thumb's place would not be sure to match the new value, and a test
        // that presses the thumb relies on it.
        mPass->run();
    }
    double paramValue() { return mParam->getNormValues(0)[0]; }
    // The result is dereferenced unchecked, so this may be called only once a tree with the global
    // settings is loaded.
    const CGlobalSettings& settings() { return *find<CGlobalSettings>(mRoot, "ui.global-settings"); }

    // The pointer at window x (the slider's top-left is the window's), then the slider hears it.
    CErrorChain* mouse(CSimpleSlider& slider, const char* event, double x, double y = 10,
                       std::initializer_list<const char*> flags = {})
    {
        // The default y of 10 is the middle of the 20 pixel high slider, so a press is decided by
        // its x alone.
        CAttrMap pointer;
        pointer.valueFor("x").setDouble(x);
        pointer.valueFor("y").setDouble(y);
        slider.getHIDInfo().updateFromMouseEvent(pointer, false);
        // The flags are added after the pointer info was updated, so that update sees the position
        // alone, while the slider's handler gets position and flags together.
        for (const char* flag : flags)
            pointer.valueFor(flag).setInt(1);
        // The handler's error chain goes back to the caller, which turns it into its first line of
        // text; an empty line means that the event was handled without an error.
        return slider.runEvent(event, pointer);
    }

    CView* mRoot = nullptr;
    CUIParam* mParam = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

// Traced for 0.5: 0.5 x 81 = 40.5, plus 10 is 50.5, which rounds up to 51. For 0.25 it is 20.25 +
// 10 = 30.25, which rounds down to 30.
TEST_F(SimpleSlider, TheThumbCentreFollowsTheValueAcrossTheTravel)
{
    // Travel 101 - 20 = 81; the centre is nearest(value x 81 + 10), halves away from zero.
    const struct {
        double value;
        int centre;
    } cases[] = {{0, 10}, {0.5, 51}, {1, 91}, {0.25, 30}};
    for (const auto& c : cases) {
        CSimpleSlider* slider = loadSlider(c.value);
        ASSERT_NE(slider, nullptr);
        EXPECT_DOUBLE_EQ(slider->getValue(), c.value);
        // The thumb's place is given in window pixels, so the slider's own left edge is taken off
        // to get the centre within the slider. The same is done across, where a thumb of 20 in a
        // height of 20 has its centre at 10.
        EXPECT_EQ(slider->getThumbX() - int(slider->mArea->getTotalRect().x), c.centre) << c.value;
        EXPECT_EQ(slider->getThumbY() - int(slider->mArea->getTotalRect().y), 10) << "centred across";
    }
}

// The steps build on each other: the missed press leaves 0.5, the next press starts the drag, both
// moves belong to that drag, and the release ends it before the double-clicks are tried from a new
// value.
TEST_F(SimpleSlider, OnlyAPressOnTheThumbDragsAndADoubleClickResets)
{
    CSimpleSlider* slider = loadSlider(0.5);
    ASSERT_NE(slider, nullptr);
    auto* controller = find<CUIParamController>(mRoot, "main.s.ui-param-controller");
    ASSERT_NE(controller, nullptr);
    // 0.4 x 20 = 8 pixels from the centre at 51 still hit; 9 do not.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-press", 60)), "");
    EXPECT_FALSE(controller->mDrag.mIsActive);
    EXPECT_DOUBLE_EQ(paramValue(), 0.5) << "the track does not jump";
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-press", 59)), "");
    EXPECT_TRUE(controller->mDrag.mIsActive);
    EXPECT_DOUBLE_EQ(controller->mDragFactor, 2 * settings().mDragFactor) << "twice the drag precision per pixel";

    // Ten pixels right, then ten more with Shift at the fine factor.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-move", 69)), "");
    // The pointer went from 59 to 69, so the change is ten pixels times the factor just checked.
    // It counts from the press at 59 and not from the thumb's centre at 51, so grabbing the thumb
    // off its centre causes no jump.
    const double plain = 0.5 + 10 * 2 * settings().mDragFactor;
    EXPECT_NEAR(paramValue(), plain, kTolerance);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-move", 79, 10, {"is-shift"})), "");
    // Shift is pressed in the middle of the drag, so the result is held between two bounds: it
    // moves on beyond the plain value, yet by less than ten more plain pixels would. The 1e-6
    // makes a move at the full factor fail.
    EXPECT_LT(paramValue(), plain + 10 * 2 * settings().mDragFactor - 1e-6);
    EXPECT_GT(paramValue(), plain);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-release", 79)), "");
    EXPECT_FALSE(controller->mDrag.mIsActive);
    // The moves changed the value without a pass, so the slider is brought up to date before its
    // hover state is read.
    mPass->run();
    EXPECT_TRUE(slider->isHovered()) << "the cursor is back on the thumb at the grab offset";

    // A double-click on the thumb resets without a drag; on the track it does nothing.
    setValue(0.8);
    // The thumb has moved with the value, so its centre is read again: 0.8 x 81 + 10 = 74.8 gives
    // 75. The first double-click at 5 is then 70 pixels away, far outside the 8 that still hit.
    const int centre = slider->getThumbX() - int(slider->mArea->getTotalRect().x);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-press", 5, 10, {"is-double-click"})), "");
    EXPECT_DOUBLE_EQ(paramValue(), 0.8);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*slider, "mouse-press", centre, 10, {"is-double-click"})), "");
    EXPECT_FALSE(controller->mDrag.mIsActive);
    // The markup names no default value, so the test asks only that the reset left 0.8 and not
    // where it went.
    EXPECT_NE(paramValue(), 0.8);
}

TEST_F(SimpleSlider, TheWheelStepsByTheWheelPrecisionAndFinerWithShift)
{
    CSimpleSlider* slider = loadSlider(0.5);
    ASSERT_NE(slider, nullptr);
    // The wheel event goes straight to the slider with no pointer position, only with a delta and
    // later the Shift flag.
    CAttrMap wheel;
    wheel.valueFor("delta").setInt(1);
    ASSERT_EQ(objecttest::takeFirstLine(slider->runEvent("mouse-wheel", wheel)), "");
    const double step = paramValue() - 0.5;
    EXPECT_NEAR(step, settings().mWheelFactor, kTolerance);
    // The same map is sent again, so the delta is still 1 and Shift is the only difference between
    // the two steps.
    wheel.valueFor("is-shift").setInt(1);
    ASSERT_EQ(objecttest::takeFirstLine(slider->runEvent("mouse-wheel", wheel)), "");
    // The second step starts where the first one ended, so both 0.5 and the first step are taken
    // off before it is compared with the first step times the Shift factor.
    EXPECT_NEAR(paramValue() - 0.5 - step, step * settings().mShiftFactor, kTolerance);
}

// A slider without children must fail at load with an error that names the missing child, so a
// layout mistake shows up there and not at the first mouse press.
TEST_F(SimpleSlider, WithoutItsControllerTheSliderDoesNotLoad)
{
    std::string error;
    load("", R"(width="400" height="100")", R"(<ui:simple-slider name="s" width="101" height="20"/>)", &error);
    EXPECT_NE(error.find("Unable to find object '.ui-param-controller'"), std::string::npos) << error;
}

TEST_F(SimpleSlider, TheMultiChangeDisplayListsTheGroupEntriesAndReusesItsItems)
{
    // No tag registers the display in the program; the test gives it one.
    objecttest::ensureCreator("test:multichange-display", createObject<CMultiChangeDisplay>, CView::registerHandlers);
    // The entries expected in the list have exactly two non-empty parts between semicolons.
    // "Left;;3" passes because its empty middle part does not count, "a" has one part, "a;b;c" has
    // three and ";" has none. The second part need not be a number, as "Side;x" shows.
    const std::string entries[] = {"Mid;1", "Side;x", "a", "a;b;c", ";", "Left;;3", "Right;4", "Low;5"};
    std::string list;
    for (const std::string& entry : entries)
        list += R"(<ui:textview-p name="p">)" + entry + "</ui:textview-p>";
    // The slider and the display name each other, the slider by "^d" and the display by "^s",
    // although the slider comes first in the markup. The template "item" is what the display is
    // told to make its entries from.
    mRoot = load("", R"(width="400" height="100")",
                 R"(<template name="item" tag="ui:view" width="10" height="10"/>)"
                 R"(<ui:value-list-manual name="groups">)"
                     + list + R"(</ui:value-list-manual>
                    <ui:simple-slider name="s" width="101" height="20" multichange-display="^d">
                      <ui:ui-param name="ui-param" is-simple-attr="true" simple-min-value="0" simple-max-value="1"/>
                      <ui:ui-param-controller name="ui-param-controller" ui-param="^ui-param"/>
                    </ui:simple-slider>
                    <test:multichange-display name="d" width="compact" height="compact" has-view-states="true" anchor="^s"
                        ui-param-controller="^s.ui-param-controller" active-audio-groups="^groups" multichange-item-tag="item">
                      <ui:view-state name="show" state-name="show" state-attrs="opacity" opacity="100%"/>
                      <ui:view name="items" width="compact" height="compact"/>
                    </test:multichange-display>)");
    ASSERT_NE(mRoot, nullptr);
    auto* display = find<CMultiChangeDisplay>(mRoot, "main.d");
    auto* controller = find<CUIParamController>(mRoot, "main.s.ui-param-controller");
    ASSERT_NE(display, nullptr);
    ASSERT_NE(controller, nullptr);
    controller->startChange(1, 0, 1, nullptr); // as the slider's press does: the controller finds its parameter
    COwnedArray<CFlexString> names, values;
    ASSERT_EQ(objecttest::takeFirstLine(display->collectItems(names, values)), "");
    std::vector<std::string> listed;
    for (const CFlexString* name : names)
        listed.push_back(name->toUtf8());
    EXPECT_EQ(listed, (std::vector<std::string>{"Mid", "Side", "Left", "Right", "Low"}));
    // Names and values are parallel arrays, so a rejected entry must be left out of both or the
    // later pairs would shift.
    EXPECT_EQ(values.count(), names.count());

    ASSERT_EQ(objecttest::takeFirstLine(display->show(true)), "");
    EXPECT_TRUE(display->isStateActive("show"));
    EXPECT_TRUE(controller->mIsMultiChange);
    ASSERT_EQ(objecttest::takeFirstLine(display->show(true)), "") << "a second show does nothing";
    ASSERT_EQ(objecttest::takeFirstLine(display->updateItems()), "");
    CObject* items = display->findObject(".items");
    // This has to be an assertion that stops the test, since the children are indexed up to 4
    // below. Rejected entries leave no gap, so "Left" is at index 2 although it is the sixth entry
    // of the source.
    ASSERT_EQ(items->getChildren().count(), 5);
    EXPECT_EQ(items->getChildren()[2]->getAttrString("group-name").toUtf8(), "Left");
    // Three entries: the last two items hide now and go later; the first three are reused.
    CObject* first = items->getChildren()[0];
    ASSERT_EQ(objecttest::takeFirstLine(find<CValueList>(mRoot, "main.groups")->setItems([] {
                  COwnedArray<CFlexString> three;
                  for (const char* entry : {"A;1", "B;2", "C;3"})
                      three.addNew(entry);
                  return three;
              }())),
              "");
    ASSERT_EQ(objecttest::takeFirstLine(display->updateItems()), "");
    // The same object at index 0 shows that the item was kept and only given the new name, not
    // replaced by a new one.
    EXPECT_EQ(items->getChildren()[0], first);
    EXPECT_EQ(items->getChildren()[0]->getAttrString("group-name").toUtf8(), "A");
    EXPECT_TRUE(items->getChildren()[3]->getAttrBool("is-hidden"));
    EXPECT_TRUE(items->getChildren()[4]->getAttrBool("is-hidden"));
    EXPECT_FALSE(items->getChildren()[2]->getAttrBool("is-hidden"));

    ASSERT_EQ(objecttest::takeFirstLine(display->show(false)), "");
    // This closes the change begun with startChange above. The flags are read after both calls, so
    // the test does not tell which of the two ends the multi-change.
    controller->finishChange();
    EXPECT_FALSE(controller->mIsMultiChange);
    EXPECT_FALSE(display->isStateActive("show"));
}

// The program's own slider images ("HSlider" of the shipped "csurface" set) at scale 1: the track
// runs unbroken from edge to edge, and the thumb shows whole, above and below its centre.
class ShippedSlider : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        registerResources();
        // A fatal failure here makes the test framework skip the test body, so no slider is loaded
        // without its images; TearDown still runs and resets an empty pass.
        ASSERT_EQ(objecttest::takeFirstLine(loadXMLData(*shared, "SharedData.xml", true)), "");
        mUiObjects = R"(<ui:global-settings name="global-settings" drag-precision="0.5"/>)";
    }
    void TearDown() override
    {
        mPass.reset();
        ViewFixture::TearDown();
    }
    CView* mRoot = nullptr;
    CUIParam* mParam = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(ShippedSlider, TheProgramsImagesDrawTheWholeTrackAndThumb)
{
    mRoot = load(
        "", R"(width="240" height="40")",
        R"(<ui:simple-slider name="s" width="200" height="20" image-set="shared::is.csurface" image-set-range="HSlider">
                          <ui:ui-param name="ui-param" is-simple-attr="true" simple-min-value="0" simple-max-value="1"/>
                          <ui:ui-param-controller name="ui-param-controller" ui-param="^ui-param" is-vertical="false"/>
                        </ui:simple-slider>)");
    ASSERT_NE(mRoot, nullptr);
    mPass = std::make_unique<CTestRenderPass>(*mRoot, 240, 40);
    auto* slider = find<CSimpleSlider>(mRoot, "main.s");
    mParam = find<CUIParam>(mRoot, "main.s.ui-param");
    ASSERT_TRUE(slider && mParam);
    CUIParamValues values;
    // Half way puts the thumb in the middle, so the track shows on both sides of it.
    values[0] = 0.5;
    mParam->setNormValues(0, values);
    mPass->run();
    const CLinearBitmap& bitmap = mPass->windowBitmap();
    // A pixel counts as drawn when any of its three colour bytes is above 0. The fourth byte is
    // left out, and pure black counts as not drawn.
    const auto isDrawn = [&](int x, int y) {
        const uint8_t* pixel = bitmap.pixelAt(x, y);
        return pixel[0] + pixel[1] + pixel[2] > 0;
    };
    const int left = int(slider->mArea->getTotalRect().x), top = int(slider->mArea->getTotalRect().y);
    const int middle = top + 10;
    int gaps = 0;
    // The outermost column at either end is left out, so 198 of the 200 columns are checked. Gaps
    // are counted rather than asserted one by one, so a broken track gives one message with its
    // extent.
    for (int x = left + 1; x < left + 199; ++x)
        gaps += isDrawn(x, middle) ? 0 : 1;
    EXPECT_EQ(gaps, 0) << "the track has gaps along its middle row";
    EXPECT_FALSE(isDrawn(left + 100, top)) << "the track lies in the middle across";
    const int x = slider->getThumbX(), y = slider->getThumbY();
    EXPECT_EQ(y, middle);
    for (const auto& [dx, dy] : {std::pair{0, -4}, {0, 4}, {-4, -2}, {4, 2}})
        EXPECT_TRUE(isDrawn(x + dx, y + dy)) << "no thumb at " << dx << "," << dy << " from its centre";
    // The centre is 10 below the slider's top, so this looks at the row 2 below the top. With the
    // points 4 above and below it pins the thumb's height: a thumb drawn too high would reach this
    // pixel.
    EXPECT_FALSE(isDrawn(x, y - 8)) << "the thumb is centred on its centre";
}

} // namespace
} // namespace controltest
