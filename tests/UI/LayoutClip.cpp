// Clip areas: total and clip rectangles, spreads, the cuts of the ancestors by unclip level and
// placement, forced reports, the redraw queue and the debug line of the default handler.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace layouttest {
namespace {

using LayoutClip = LayoutFixture;

// The loop condition also covers a queue that does not exist, for example after takeQueue() has
// handed it over.
bool isOnRedrawQueue(const CViewArea* area)
{
    const CAreaQueue* queue = area->getSolver()->getQueue(queueRedraw);
    for (int32_t position = 0; queue && position < queue->endPosition(); ++position)
        if (queue->at(position) == area)
            return true;
    return false;
}

// Reads the clip the area keeps, which can differ from the last one reported: a hidden area
// reports zeros and keeps its old clip.
Box clipOf(const TestView* view) { return boxOf(view->area->getClipRect()); }

TEST(LayoutAreaRect, FormatsWithTwoFractionalDigits)
{
    EXPECT_EQ(formatAreaRect({10, 20.5, 300, 40.25}).toUtf8(), "(10.00 20.50; 300.00 x 40.25)");
    // The second case covers a sign before a zero whole part, a third decimal that rounds up
    // (0.005 to 0.01) and a large number that must not switch to exponent form.
    EXPECT_EQ(formatAreaRect({-0.05, 0.005, 1e6, 0}).toUtf8(), "(-0.05 0.01; 1000000.00 x 0.00)");
}

TEST_F(LayoutClip, AHiddenAreaReportsTheZeroRectangleAndKeepsItsClip)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline, 20, 20);
    layout(root);
    const Box clip = clipOf(child);
    CLayoutSolver* solver = root->area->getSolver();
    // Drops the redraws of the first pass; otherwise the last check would find the child there
    // from when it was still visible.
    delete solver->takeQueue(queueRedraw);
    child->reports.clear();
    child->area->setVisible(false);
    layout(root);
    // Hiding sends exactly one report, which tells the view that nothing of it is left to show.
    ASSERT_EQ(child->reports.size(), 1u);
    EXPECT_EQ(child->reports[0].total, (Box{0, 0, 0, 0}));
    EXPECT_EQ(child->reports[0].clip, (Box{0, 0, 0, 0}));
    EXPECT_EQ(clipOf(child), clip);
    EXPECT_EQ(boxOf(child->area->getTotalRect()), (Box{0, 0, 0, 0}));
    EXPECT_FALSE(isOnRedrawQueue(child->area));
}

TEST_F(LayoutClip, SpreadsGrowByWholePixels)
{
    const struct {
        double scale;
        double spread; // logical
        double grown;  // window pixels on each side
    } cases[] = {{1, 0.4, 0}, {1, 0.5, 1}, {2, 0.4, 1}, {2, 0.5, 1}};
    // The spread is scaled first and rounded afterwards: 0.4 gives 0 pixels at scale 1, but 0.4 x
    // 2 = 0.8 gives 1 at scale 2.
    for (const auto& c : cases) {
        TestView* root = makeRoot(100, 100);
        root->area->setScale(c.scale, 1);
        // Sizes and spreads are handed over in window pixels, so the logical values of the table
        // are multiplied by the scale.
        TestView* child = add(root, placementInline, 20 * c.scale, 20 * c.scale);
        child->area->setSpreadLeft(c.spread * c.scale);
        child->area->setSpreadBottom(c.spread * c.scale);
        layout(root);
        const Box box = child->box();
        // A left spread moves the left edge and widens the box, while a bottom spread adds to the
        // height alone.
        EXPECT_EQ(clipOf(child), (Box{box.x - c.grown, box.y, box.width + c.grown, box.height + c.grown}))
            << c.scale << " " << c.spread;
        destroy(root);
    }
}

TEST_F(LayoutClip, AnEmptyAreaIsNeitherSpreadNorCut)
{
    TestView* root = makeRoot(100, 100);
    TestView* sliver = add(root, placementOverlay, 10, 10);
    // Places the sliver wholly left of the window. A cut would leave nothing of it, and the spread
    // would move its left edge to -55, so either one would show in the result.
    sliver->area->setOuterBorderLeft(-50);
    sliver->area->setSpreadLeft(5);
    layout(root);
    // Writes the solved width directly into the solver, because the case needs a width that is
    // above zero but still small enough to count as empty.
    root->area->getSolver()->setValue(sliver->area->getVarId(varWidth), 0.000009);
    layout(root);
    EXPECT_EQ(clipOf(sliver), (Box{-50, 0, 0.000009, 10}));
    EXPECT_EQ(sliver->reports.back().total, (Box{-50, 0, 0.000009, 10}));
}

TEST_F(LayoutClip, UnclipLevelsChooseTheAncestorsThatCut)
{
    TestView* root = makeRoot(200, 200);
    TestView* panel = add(root, placementLeft, 50, 50, true);
    // Docks the panel at the top instead of centring it, so that panel, frame and child share the
    // corner 0, 0 and the clips differ in width alone.
    panel->area->setAlignmentV(-1);
    TestView* frame = add(panel, placementOverlay, 40, 40);
    const struct {
        const char* name;
        int32_t level;
        Box clip;
    } cases[] = {
        {"every ancestor", 0, {0, 0, 40, 30}},
        {"free of the nearest", 1, {0, 0, 50, 30}},
        {"free of two", 2, {0, 0, 120, 30}},
        {"scrollable ancestors only", -1, {0, 0, 50, 30}},
        {"the window only", -2, {0, 0, 120, 30}},
        {"below -2 counts as 0", -3, {0, 0, 40, 30}},
    };
    // The child is 120 wide, the frame 40 and the panel 50, so the width of the clip names the
    // ancestor that cut: 40 is the frame, 50 the panel and 120 none of them. The height of 30 fits
    // into all of them.
    for (const auto& c : cases) {
        TestView* wide = add(frame, placementOverlay, 120, 30);
        wide->area->setUnclipLevel(c.level);
        layout(root);
        EXPECT_EQ(clipOf(wide), c.clip) << c.name;
        destroy(wide);
    }
}

TEST_F(LayoutClip, InnerBordersCutInlineChildrenButNotOverlays)
{
    TestView* root = makeRoot(200, 200);
    TestView* panel = add(root, placementLeft, 50, 50);
    panel->area->setAlignmentV(-1);
    panel->area->setInnerBorderLeft(10);
    panel->area->setInnerBorderTop(10);
    TestView* overlay = add(panel, placementOverlay, 100, 100);
    TestView* row = add(panel, placementInline, 100, 100);
    TestView* anywhere = add(panel, placementWindowOverlay, 300, 300);
    layout(root);
    // An overlay lies over the whole box of the panel, so the box edge cuts it and the inner
    // border does not.
    EXPECT_EQ(clipOf(overlay), (Box{0, 0, 50, 50}));
    // The row is centred in the 40 x 40 inside the borders and runs from 10 + (40 - 100) / 2 = -20
    // to 80, of which 10 to 50 remains.
    EXPECT_EQ(clipOf(row), (Box{10, 10, 40, 40}));
    // A window overlay ignores the panel altogether; the 200 x 200 root is what cuts its 300 x
    // 300.
    EXPECT_EQ(clipOf(anywhere), (Box{0, 0, 200, 200}));
}

TEST_F(LayoutClip, ScrollersAreCutByTheWidenedParent)
{
    TestView* root = makeRoot(200, 200);
    TestView* panel = add(root, placementLeft, 100, 80, true);
    panel->area->setAlignmentV(-1);
    panel->area->setScrollerWidth(8);
    panel->area->setInnerBorderTop(10);
    TestView* bar = add(panel, placementScrollerV, 20, 80);
    TestView* plain = add(panel, placementOverlay, 20, 80);
    // Puts the plain overlay exactly where the scroller lies, so that any difference between the
    // two clips comes from the placement kind.
    plain->area->setOuterBorderLeft(80);
    for (TestView* view : {bar, plain})
        view->area->setSpreadRight(5);
    layout(root);
    EXPECT_EQ(bar->box(), (Box{80, 0, 20, 80}));
    EXPECT_EQ(plain->box(), (Box{80, 0, 20, 80}));
    // With the spread the scroller reaches from 80 to 105, past the panel's edge at 100, and is
    // not cut there. The inner top border of 10 does not cut it either.
    EXPECT_EQ(clipOf(bar), (Box{80, 0, 25, 80}));
    EXPECT_EQ(clipOf(plain), (Box{80, 0, 12, 80})); // cut by the content box, left of the scroller
}

TEST_F(LayoutClip, ReportsGoOutOnChangeOrWhenForced)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline, 20, 20);
    layout(root);
    ASSERT_EQ(child->reports.size(), 1u);
    EXPECT_EQ(child->reports[0].total, child->box());
    CLayoutSolver* solver = root->area->getSolver();
    // Empties the redraw queue, so that the check after the unchanged pass sees that pass alone.
    delete solver->takeQueue(queueRedraw);

    solver->queueChangedArea(child->area);
    layout(root);
    // Being queued as changed is not enough: rectangles equal to those last reported send no
    // report and cause no redraw.
    EXPECT_EQ(child->reports.size(), 1u);
    EXPECT_FALSE(solver->hasQueued(queueRedraw));

    // The flag does not queue the area by itself here; the test queues it too, and then the same
    // rectangles are reported and redrawn.
    child->area->setForceClipUpdate();
    solver->queueChangedArea(child->area);
    layout(root);
    EXPECT_EQ(child->reports.size(), 2u);
    EXPECT_TRUE(isOnRedrawQueue(child->area));
}

TEST_F(LayoutClip, AnAncestorStillWaitingIsUpdatedFirst)
{
    TestView* root = makeRoot(200, 200);
    TestView* panel = add(root, placementLeft, 50, 50);
    panel->area->setAlignmentV(-1);
    TestView* child = add(panel, placementOverlay, 100, 100);
    layout(root);
    CLayoutSolver* solver = root->area->getSolver();
    child->area->setForceClipUpdate();
    solver->queueChangedArea(child->area); // ahead of its parent in the batch
    // The clip of the child depends on that of the panel, which is stale at this point. The child
    // has to end with 30, not with the old 50.
    panel->area->setWidth(30);
    panel->reports.clear();
    layout(root);
    EXPECT_EQ(clipOf(child), (Box{0, 0, 30, 50}));
    // The panel is updated early for the child's sake and also has its own place in the batch, yet
    // it is reported once.
    EXPECT_EQ(panel->reports.size(), 1u);
}

TEST_F(LayoutClip, TheDebugFlagLogsEachReport)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline, 20, 20);
    child->mIsDebug = true;
    child->mViewName = CFlexString("ui.main.child");
    layout(root);
    // The total grows from y 40 to 40 - 200 = -160 and is 220 high. The window cuts it at 0, which
    // leaves 60 of the height. The first report writes "no" because nothing was cut.
    child->area->setSpreadTop(200);
    layout(root);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "handleViewAreaUpdate \"ui.main.child\" Total=(40.00 40.00; 20.00 x 20.00) Clip=no",
                              "handleViewAreaUpdate \"ui.main.child\" Total=(40.00 -160.00; 20.00 x 220.00) "
                              "Clip=(40.00 0.00; 20.00 x 60.00)"}));
}

} // namespace
} // namespace layouttest
