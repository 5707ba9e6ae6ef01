// Scroller bars over a scrolled view: the minimum thumb and its half-speed travel, page clicks and
// the arrow buttons' repeats on a fake clock, the wheel, the resize handles, the snapshots, the
// parent row's "shown" state and the drawn thumb, through the render pass of a window without a
// native window. The mouse handlers are driven directly, in view coordinates.
#include "ControlTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestRenderPass.h"

#include "UI/Controls/CScrollerBar.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"
#include "UI/Windows/CHIDInfo.h"
#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr int kBarLength = 200;
constexpr double kTolerance = 1e-12;

class ScrollerBar : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Middle, end cap, start cap, end handle, start handle: 22 across.
        addImageSet("sb", "VBar", {{22, 8}, {22, 14}, {22, 14}, {22, 10}, {22, 10}}, 2);
        // The scroll timer's group ticks only when the test says.
        mUiObjects = kManualTimerGroup;
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // A vertical bar of 200 pixels in the row "scroller-v" of the scrollable view "main.doc",
    // with the data set's scroll settings unless the attributes replace them.
    CScrollerBar* loadBar(const std::string& barAttributes, double ratio, double offset = 0, int length = kBarLength)
    {
        const std::string size = std::to_string(length);
        mRoot = load(
            R"(<ui:dynamic-color name="ScrollerBar" palette="ui.palette" gradient-size="1" tone="d02010" contrast="0.5" opacity="1"/>)"
            R"(<ui:dynamic-color name="ScrollerBar_Hilite" palette="ui.palette" gradient-size="1" tone="20c040" contrast="0.5" opacity="1"/>)",
            R"(width="400" height="300")",
            R"(<ui:view name="doc" width="300" height=")" + size + R"(" is-scrollable="true">
                          <ui:view name="scroller-v" placement="scroller-v" scrolled-view="^" width="22" height=")"
                + size +
                R"(" has-view-states="true">
                            <ui:view-state name="s" state-name="shown" state-attrs="opacity" opacity="100%"/>
                            <ui:scroller-bar name="bar" placement="full" is-vertical="true" width="22" height=")"
                + size +
                R"(" image-set="shared::sb" image-set-range="VBar" color="ScrollerBar" scroll-timer=".scroll-timer"
                                 scroll-fast-fps="8" scroll-frame-size="0.9" scroll-hold-time="0.2"
                                 scroll-screens-per-second="4" )"
                + barAttributes + R"(>
                              <ui:update-timer name="scroll-timer" fps="40"/>
                            </ui:scroller-bar>
                          </ui:view>
                        </ui:view>)");
        if (!mRoot)
            return nullptr;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, 300);
        mPass->run();
        mDoc = find<CView>(mRoot, "main.doc");
        mRow = find<CView>(mRoot, "main.doc.scroller-v");
        CScrollerBar* bar = find<CScrollerBar>(mRoot, "main.doc.scroller-v.bar");
        if (!mDoc || !mRow || !bar)
            return nullptr;
        scrollDoc(ratio, offset);
        return bar;
    }
    // The scrolled view's window as its own layout would report it.
    void scrollDoc(double ratio, double offset)
    {
        EXPECT_EQ(objecttest::takeFirstLine(mDoc->setAttrDouble("ratio-y", ratio, true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(mDoc->setAttrDouble("offset-y", offset, true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(mDoc->updateScroller()), "");
    }
    double docOffset() const { return mDoc->mArea->getValue(varOffsetY); }
    double docRatio() const { return mDoc->mArea->getValue(varRatioY); }

    static CErrorChain* mouse(CScrollerBar& bar, const char* event, double y, bool isDoubleClick = false)
    {
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(11);
        parameters.valueFor("y").setDouble(y);
        parameters.valueFor("button").setInt(76);
        if (isDoubleClick)
            parameters.valueFor("is-double-click").setInt(1);
        return bar.runEvent(event, parameters);
    }
    // The pointer moves to window y (the bar starts at the window's top), then the bar hears it.
    CErrorChain* moveTo(CScrollerBar& bar, double y)
    {
        CAttrMap pointer;
        pointer.valueFor("x").setDouble(11 + bar.mArea->getTotalRect().x);
        pointer.valueFor("y").setDouble(y);
        bar.getHIDInfo().updateFromMouseEvent(pointer, false);
        return mouse(bar, "mouse-move", y);
    }
    void tick(CScrollerBar& bar, int ms)
    {
        mClock.advanceMs(ms);
        EXPECT_EQ(
            objecttest::takeFirstLine(find<CUpdateTimer>(mRoot, "main.doc.scroller-v.bar.scroll-timer")->sendTick()),
            "");
    }

    CFakeClock mClock{1'000'000'000};
    CScopedService<ISystemClock> mClockScope{mClock};
    CView* mRoot = nullptr;
    CView* mDoc = nullptr;
    CView* mRow = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(ScrollerBar, TheThumbIsAtLeastFortyPixelsAndTravelsAtHalfSpeedInsideIt)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.1);
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->getThumbRatio(), 0.2, kTolerance); // 40 of 200 pixels
    EXPECT_NEAR(bar->getThumbOffset(), 0, kTolerance);
    const struct {
        double requested, offset, thumbOffset;
    } steps[] = {
        {0.1, 0.1, 0.05}, // half of the step
        {0.3, 0.3, 0.2}, // held so that the window stays inside
        {0.9, 0.9, 0.8}, // the end brings the thumb to the bar's end
        {0.5, 0.5, 0.5}, // back: the window's start pins the thumb's start
        {1.5, 0.9, 0.8}, // clamped to 1 - ratio
        {-0.2, 0, 0},     {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& step : steps) {
        scrollDoc(0.1, step.requested);
        EXPECT_NEAR(bar->getOffset(), step.offset, kTolerance) << step.requested;
        EXPECT_NEAR(bar->getThumbOffset(), step.thumbOffset, kTolerance) << step.requested;
        EXPECT_GE(bar->getOffset() + 1e-12, bar->getThumbOffset()) << "the window stays inside the thumb";
        EXPECT_LE(bar->getOffset() + 0.1, bar->getThumbOffset() + 0.2 + 1e-12);
    }
    // A window longer than the minimum is the thumb itself; a bar shorter than 40 pixels is all thumb.
    scrollDoc(0.5, 0.25);
    EXPECT_NEAR(bar->getThumbRatio(), 0.5, kTolerance);
    EXPECT_NEAR(bar->getThumbOffset(), 0.25, kTolerance);
    bar = loadBar(R"(scroll-step-size="0.1")", 0.1, 0, 30);
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->getThumbRatio(), 1, kTolerance);
}

TEST_F(ScrollerBar, TheDrawnThumbCoversItsSpanOnly)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.25, 0.5);
    ASSERT_NE(bar, nullptr);
    mPass->run();
    const CLinearBitmap& bitmap = mPass->windowBitmap();
    const int x = int(bar->mArea->getTotalRect().x) + 11;
    for (int y = 0; y < kBarLength; ++y) {
        const bool isThumb = y >= 100 && y < 150; // the window 0.5 .. 0.75 of 200 pixels
        const std::uint8_t* pixel = bitmap.getPixels() + y * bitmap.getStride() + 4 * x;
        EXPECT_EQ(pixel[3] != 0, isThumb) << y;
    }
    // Hovering the body switches it to its "Hilite" colour, leaving it switches back.
    const auto colourAt = [&](int y) {
        const std::uint8_t* pixel = bitmap.getPixels() + y * bitmap.getStride() + 4 * x;
        return (int(pixel[2]) << 16) | (int(pixel[1]) << 8) | pixel[0];
    };
    const int plain = colourAt(120);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-move", 120)), "");
    EXPECT_EQ(bar->getHoverZone(), CScrollerBar::kBody);
    mPass->run();
    EXPECT_EQ(plain, 0xd02010);
    EXPECT_EQ(colourAt(120), 0x20c040);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("mouse-exit")), "");
    mPass->run();
    EXPECT_EQ(colourAt(120), plain);
}

TEST_F(ScrollerBar, PageClicksRepeatUntilTheWindowReachesThePointer)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.1);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-press", 150)), ""); // below the thumb: 0.75
    EXPECT_NEAR(bar->getOffset(), 0.09, kTolerance); // 0.9 of the window at once
    EXPECT_NEAR(docOffset(), 0.09, kTolerance);
    tick(*bar, 100);
    EXPECT_NEAR(bar->getOffset(), 0.09, kTolerance) << "the first repeat waits 0.2 seconds";
    tick(*bar, 101);
    EXPECT_NEAR(bar->getOffset(), 0.18, kTolerance);
    tick(*bar, 100);
    EXPECT_NEAR(bar->getOffset(), 0.18, kTolerance) << "8 repeats a second";
    tick(*bar, 26);
    EXPECT_NEAR(bar->getOffset(), 0.27, kTolerance);
    for (int repeat = 0; repeat < 20; ++repeat)
        tick(*bar, 126);
    EXPECT_NEAR(bar->getOffset(), 0.72, kTolerance) << "the window 0.72 .. 0.82 holds the pointer";
    // The pointer above the thumb turns the repeats back.
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-move", 20)), "");
    tick(*bar, 126);
    EXPECT_NEAR(bar->getOffset(), 0.63, kTolerance);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-release", 20)), "");
    EXPECT_FALSE(bar->isAutoScrolling());
    tick(*bar, 126);
    EXPECT_NEAR(bar->getOffset(), 0.63, kTolerance);
}

TEST_F(ScrollerBar, ArrowButtonsStepThenRepeatOnEveryTickPastThePointer)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.1);
    ASSERT_NE(bar, nullptr);
    CAttrMap down;
    down.valueFor("delta").setInt(1);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("scroll-start", down)), "");
    EXPECT_NEAR(bar->getOffset(), 0.01, kTolerance); // one step of 0.1 x the window
    tick(*bar, 101);
    EXPECT_NEAR(bar->getOffset(), 0.01, kTolerance);
    // From 0.2 seconds on every tick moves round(0.025 s x 4 screens/s / 0.1) steps.
    tick(*bar, 100);
    EXPECT_NEAR(bar->getOffset(), 0.02, kTolerance);
    for (int repeat = 0; repeat < 3; ++repeat)
        tick(*bar, 25);
    EXPECT_NEAR(bar->getOffset(), 0.05, kTolerance);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("scroll-stop")), "");
    tick(*bar, 25);
    EXPECT_NEAR(bar->getOffset(), 0.05, kTolerance);
}

TEST_F(ScrollerBar, WithoutAPositiveStepSizePageClicksAndArrowsDoNothing)
{
    for (const char* step : {R"(scroll-step-size="0")", "", R"(scroll-step-size="-0.1")"}) {
        CScrollerBar* bar = loadBar(step, 0.1, 0.5);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-press", 195)), "");
        CAttrMap up;
        up.valueFor("delta").setInt(-1);
        ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("scroll-start", up)), "");
        tick(*bar, 500);
        EXPECT_NEAR(bar->getOffset(), 0.5, kTolerance) << step;
        EXPECT_NEAR(docOffset(), 0.5, kTolerance) << step;
    }
}

TEST_F(ScrollerBar, TheWheelMovesHalfAPageOrResizesAResizeableBar)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.25, 0.25);
    ASSERT_NE(bar, nullptr);
    CAttrMap wheel;
    wheel.valueFor("delta").setInt(-1);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("mouse-wheel", wheel)), "");
    EXPECT_NEAR(docOffset(), 0.375, kTolerance);
    wheel.valueFor("delta").setInt(2);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("mouse-wheel", wheel)), "");
    EXPECT_NEAR(docOffset(), 0.125, kTolerance);

    bar = loadBar(R"(scroll-step-size="0.1" is-resizeable="true")", 0.4, 0.2);
    ASSERT_NE(bar, nullptr);
    wheel.valueFor("delta").setInt(1);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("mouse-wheel", wheel)), "");
    EXPECT_NEAR(docRatio(), 0.5, kTolerance);
    EXPECT_NEAR(docOffset(), 0.15, kTolerance) << "the centre stays";
    // "change-ratio-by" at the content's end keeps the window there.
    scrollDoc(0.4, 0.6);
    CAttrMap change;
    change.valueFor("delta").setDouble(0.2);
    ASSERT_EQ(objecttest::takeFirstLine(bar->runEvent("change-ratio-by", change)), "");
    EXPECT_NEAR(docRatio(), 0.6, kTolerance);
    EXPECT_NEAR(docOffset(), 0.4, kTolerance);
}

TEST_F(ScrollerBar, HandlesKeepTheOtherEndAndTheBodyDragMovesTheWindow)
{
    // The window 0.25 .. 0.75 is the thumb, 50 .. 150; handle zones are 6 pixels (0.6 x 10).
    const struct {
        double pressY, moveBy, offset, ratio;
    } drags[] = {
        {147, 20, 0.25, 0.6}, // end handle: the start stays
        {52, -20, 0.15, 0.6}, // start handle: the end stays
        {100, 30, 0.4, 0.5}, // body
        {100, -100, 0, 0.5}, // body, held at the content's start
    };
    for (const auto& drag : drags) {
        CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1" is-resizeable="true")", 0.5, 0.25);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(objecttest::takeFirstLine(moveTo(*bar, drag.pressY)), "");
        ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-press", drag.pressY)), "");
        ASSERT_NE(bar->getActiveZone(), CScrollerBar::kNoZone) << drag.pressY;
        ASSERT_EQ(objecttest::takeFirstLine(moveTo(*bar, drag.pressY + drag.moveBy)), "");
        EXPECT_NEAR(docOffset(), drag.offset, kTolerance) << drag.pressY << " " << drag.moveBy;
        EXPECT_NEAR(docRatio(), drag.ratio, kTolerance) << drag.pressY << " " << drag.moveBy;
        ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-release", drag.pressY + drag.moveBy)), "");
        EXPECT_EQ(bar->getActiveZone(), CScrollerBar::kNoZone);
    }
}

TEST_F(ScrollerBar, TwoDoubleClicksShowAllAndReturn)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1" is-snapshots-enabled="true")", 0.2, 0.3);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-press", 70, true)), "");
    EXPECT_NEAR(docOffset(), 0, kTolerance);
    EXPECT_NEAR(docRatio(), 1, kTolerance);
    EXPECT_NEAR(bar->getRatio(), 1, kTolerance);
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-release", 70)), "");
    ASSERT_EQ(objecttest::takeFirstLine(mouse(*bar, "mouse-press", 70, true)), "");
    EXPECT_NEAR(docOffset(), 0.3, kTolerance);
    EXPECT_NEAR(docRatio(), 0.2, kTolerance);
    EXPECT_NEAR(bar->getOffset(), 0.3, kTolerance);
}

TEST_F(ScrollerBar, TheRowHidesWhileAllContentIsVisible)
{
    CScrollerBar* bar = loadBar(R"(scroll-step-size="0.1")", 0.5);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(mRow->isStateActive("shown"));
    scrollDoc(1, 0);
    EXPECT_FALSE(mRow->isStateActive("shown"));
    scrollDoc(0.8, 0);
    EXPECT_TRUE(mRow->isStateActive("shown"));
}

TEST_F(ScrollerBar, TheDataSetsRowScrollsATextViewHalfAPagePerWheelNotchAndByStepsFromItsArrows)
{
    mUiObjects +=
        R"(<core:object name="global-data"><core:object name="frames-per-second" frames-per-second="40"/></core:object>)";
    mWindowTag = "test:window"; // a wheel ends editing through the window's "focus-lost"
    // 50 lines of 13 pixels in a view of 104: a window of 0.16, a line an eighth of the view.
    std::string title = "0";
    for (int line = 1; line < 50; ++line)
        title += "[BR]" + std::to_string(line % 10);
    mRoot = load("", R"(width="400" height="300")",
                 dataSetTemplate("scroller-v")
                     + R"(<ui:textview name="t" width="300" height="104" is-scrollable="true" )"
                       R"(font-name="shared::font" title=")"
                     + title + R"("/>)");
    ASSERT_NE(mRoot, nullptr);
    auto* text = find<CTextView>(mRoot, "main.t");
    ASSERT_NE(text, nullptr);
    CView* row = nullptr;
    ASSERT_EQ(objecttest::takeFirstLine(text->createChild(row, "scroller-v", "scroller-v", true, nullptr, nullptr)),
              "");
    mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, 300);
    mPass->run();
    ASSERT_EQ(objecttest::takeFirstLine(text->updateScrollRange()), "");
    auto* bar = find<CScrollerBar>(mRoot, "main.t.scroller-v.bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->getRatio(), 0.16, kTolerance);
    EXPECT_NEAR(bar->getAttrDouble("scroll-step-size"), 0.125, kTolerance) << "one line of the view, not the row's 0.1";
    EXPECT_TRUE(row->isStateActive("shown"));

    CAttrMap wheel;
    wheel.valueFor("delta").setInt(-1);
    ASSERT_EQ(objecttest::takeFirstLine(text->runEvent("mouse-wheel", wheel)), "");
    EXPECT_NEAR(text->getAttrDouble("offset-y"), 0.08, kTolerance);

    // The lower arrow: one line (0.125 x the window) at the press, nothing more after the release.
    auto* next = find<CView>(mRoot, "main.t.scroller-v.button-next");
    ASSERT_NE(next, nullptr);
    CAttrMap click;
    ASSERT_EQ(objecttest::takeFirstLine(next->runEvent("mouse-press", click)), "");
    EXPECT_NEAR(text->getAttrDouble("offset-y"), 0.1, kTolerance);
    EXPECT_TRUE(bar->isAutoScrolling());
    ASSERT_EQ(objecttest::takeFirstLine(next->runEvent("mouse-release", click)), "");
    EXPECT_FALSE(bar->isAutoScrolling());
}

} // namespace
} // namespace controltest
