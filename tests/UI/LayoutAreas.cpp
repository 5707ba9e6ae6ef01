// Layout areas: their variables, queueing by construction and destruction, the placement setters,
// borders, compact sizes, scrolling, spreads, visibility, scale and the dump.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace layouttest {
namespace {

using LayoutAreas = LayoutFixture;

// Compares position by position up to endPosition() rather than up to count(), since a position in
// a queue can be null. A queue that does not exist is treated like one that does not hold the
// area.
bool isQueued(const CViewArea* area, EAreaQueue kind)
{
    const CAreaQueue* queue = area->getSolver()->getQueue(kind);
    if (!queue)
        return false;
    for (int32_t position = 0; position < queue->endPosition(); ++position)
        if (queue->at(position) == area)
            return true;
    return false;
}

// Counts the whole queue of the solver, not the entries of this area, which is just the way to the
// solver. A count of 1 together with isQueued() therefore proves that the area is queued once and
// that nothing else is.
int queuedCount(const CViewArea* area, EAreaQueue kind)
{
    const CAreaQueue* queue = area->getSolver()->getQueue(kind);
    return queue ? queue->count() : 0;
}

TEST_F(LayoutAreas, AreasHaveTheirVariablesAndDefaultLimits)
{
    TestView* root = makeRoot();
    TestView* plain = add(root, placementInline);
    TestView* scrolling = add(root, placementInline, -1, -1, true);
    // An id of -1 means that the area has no such variable; the scrollable sibling below gets real
    // ids, from 0 up.
    EXPECT_EQ(plain->area->getVarId(varOffsetX), -1);
    EXPECT_EQ(plain->area->getVarId(varScrollerHeight), -1);
    EXPECT_GE(scrolling->area->getVarId(varScrollerHeight), 0);
    // Unscrolled content has ratio 1 and offset 0, so the defaults below leave the children where
    // they are.
    EXPECT_EQ(scrolling->value(varRatioX), 1);
    EXPECT_EQ(scrolling->value(varRatioY), 1);
    for (EAreaVar var : {varOffsetX, varOffsetY, varScrollerWidth, varScrollerHeight})
        EXPECT_EQ(scrolling->value(var), 0) << var;
    EXPECT_EQ(root->area->getPlacementKind(), placementFull);
    EXPECT_EQ(plain->value(varMaxWidth), 999999);

    // The default maximum is a logical length: 999999 at scale 1 becomes 999999 x 2 = 1999998. The
    // scale is set on the root and read back through its children.
    root->area->setScale(2, 1);
    EXPECT_EQ(plain->value(varMaxWidth), 1999998);
    EXPECT_EQ(scrolling->value(varMaxHeight), 1999998);
    // A zero is a constant that does not follow the scale.
    plain->area->setVariableScaled(varMinWidth, 0, true, true);
    root->area->setScale(3, 1);
    EXPECT_EQ(plain->value(varMinWidth), 0);
    // The zero leaves an empty code behind, so there is no expression in which a scale could
    // appear.
    EXPECT_TRUE(plain->area->getSolver()->getCode(plain->area->getVarId(varMinWidth)).isEmpty());
}

TEST_F(LayoutAreas, ChildrenQueueTheirParentOnceAndLeaveEveryQueue)
{
    TestView* root = makeRoot(100, 100);
    TestView* a = add(root, placementInline);
    TestView* b = add(root, placementInline);
    EXPECT_EQ(root->area->getChildCount(), 2);
    EXPECT_EQ(root->area->getChild(1), b->area);
    EXPECT_TRUE(isQueued(root->area, queueRelayout));
    // Two children were added, yet the root stands in the queue once: queueing an area that
    // already waits adds no second entry.
    EXPECT_EQ(queuedCount(root->area, queueRelayout), 1);

    CLayoutSolver* solver = root->area->getSolver();
    solver->queueCompactSizeUpdate(a->area);
    solver->queueRedrawArea(a->area);
    ASSERT_TRUE(isQueued(a->area, queueChanged));
    // The pass works off what building the tree queued. The calls after it then put the area on
    // three queues again, so that its destruction has entries to remove.
    layout(root);
    solver->queueCompactSizeUpdate(a->area);
    solver->queueChangedArea(a->area);
    solver->queueRedrawArea(a->area);
    // The pointer is kept for comparing addresses and must not be dereferenced once destroy() has
    // run.
    const CViewArea* gone = a->area;
    destroy(a);
    // An entry left behind would be a dangling pointer that the next pass reads, hence the search
    // through every position of these queues.
    for (EAreaQueue kind : {queueCompactSize, queueChanged, queueRedraw}) {
        const CAreaQueue* queue = solver->getQueue(kind);
        for (int32_t position = 0; queue && position < queue->endPosition(); ++position)
            EXPECT_NE(queue->at(position), gone) << kind;
    }
    // Losing a child queues the parent again, because the remaining children have to be placed
    // anew; the sibling moves up from index 1 to index 0.
    EXPECT_TRUE(isQueued(root->area, queueRelayout));
    EXPECT_EQ(root->area->getChildCount(), 1);
    EXPECT_EQ(root->area->getChild(0), b->area);
}

TEST_F(LayoutAreas, PlacementSettersQueueTheRightArea)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline);
    CLayoutSolver* solver = root->area->getSolver();
    // takeQueue() hands the queue over to the caller, who has to delete it. Draining between the
    // steps makes each check see just the setters called since.
    const auto drainRelayout = [&] { delete solver->takeQueue(queueRelayout); };

    drainRelayout();
    // The alignment of a child inside its place is worked out by the parent, so the parent is
    // queued and not the child.
    child->area->setAlignmentH(1);
    EXPECT_TRUE(isQueued(root->area, queueRelayout));
    drainRelayout();
    child->area->setAlignmentH(1); // the same value: nothing
    EXPECT_FALSE(solver->hasQueued(queueRelayout));
    // The inline alignment concerns the area's own children, so here the child itself is queued.
    // The second call passes the same value, and the count stays at 1.
    child->area->setInlineAlignmentV(1);
    child->area->setInlineAlignmentV(1);
    EXPECT_EQ(queuedCount(child->area, queueRelayout), 1);
    EXPECT_TRUE(isQueued(child->area, queueRelayout));
    drainRelayout();

    // A root has no parent to place it. The placement is refused and stays full, while the
    // alignment is stored without queueing anything.
    root->area->setPlacement(placementLeft);
    root->area->setAlignmentV(1);
    EXPECT_EQ(root->area->getPlacementKind(), placementFull);
    EXPECT_EQ(root->area->getAlignmentV(), 1);
    EXPECT_FALSE(solver->hasQueued(queueRelayout));

    // Starting from full makes the change to left a real one. The two axes end up different, with
    // automatic compact height but not width, so both flags are checked.
    child->area->setPlacement(placementFull);
    child->area->setPlacement(placementLeft);
    EXPECT_FALSE(child->area->isAutoCompactWidth());
    EXPECT_TRUE(child->area->isAutoCompactHeight());
}

TEST_F(LayoutAreas, ScrollerKindsNeedAScrollableParent)
{
    TestView* root = makeRoot(100, 100);
    TestView* plain = add(root, placementInline);
    TestView* scrolling = add(root, placementInline, -1, -1, true);
    // Empties the log so that the next take() returns what adding the bar wrote and nothing from
    // the setup.
    log.take();
    TestView* bar = add(plain, placementScrollerV);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Invalid placement 11, parent view does not support scrolling"});
    // The refused scroller falls back to inline placement but keeps the scroller flag, which
    // follows from the kind that was asked for and not from the kind it got.
    EXPECT_EQ(bar->area->getPlacementKind(), placementInline);
    EXPECT_TRUE(bar->area->isScrollerChild());
    TestView* goodBar = add(scrolling, placementScrollerH);
    EXPECT_EQ(goodBar->area->getPlacementKind(), placementScrollerH);
    EXPECT_TRUE(log.take().empty());
    // Children inherit the flag.
    EXPECT_TRUE(add(bar, placementInline)->area->isScrollerChild());
}

TEST_F(LayoutAreas, BordersFollowTheScale)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline);
    root->area->setScale(1.5, 1);
    // Inner borders are given in logical units: 2 x 1.5 = 3 window pixels.
    child->area->setInnerBorderLeft(2);
    EXPECT_EQ(child->value(varInnerLeft), 3);
    // Inner 3 (logical) and outer 3 x 1.5 rounded (window pixels) are both 5 pixels at 1.5 ...
    child->area->setInnerBorderTop(3);
    child->area->setOuterBorderTop(roundHalfAwayDouble(3 * 1.5));
    EXPECT_EQ(child->value(varInnerTop), 5);
    EXPECT_EQ(child->value(varOuterTop), 5);
    // ... and follow a new scale apart: 3 x 2 and 5 / 1.5 x 2.
    root->area->setScale(2, 1);
    // The values are rounded after scaling from the logical length: the outer border is 5 / 1.5 =
    // 3.33 logical, and 3.33 x 2 = 6.67 gives 7, while the inner one is exactly 6.
    EXPECT_EQ(child->value(varInnerTop), 6);
    EXPECT_EQ(child->value(varOuterTop), 7);

    root->area->setScale(1, 1);
    child->area->setOuterBorderLeft(3);
    child->area->setOuterBorderTop(2);
    child->area->setOuterBorderRight(0);
    child->area->setOuterBorderBottom(0);
    EXPECT_EQ(child->value(varOuterLeft), 3);
    EXPECT_EQ(child->value(varOuterTop), 2);
    // As with other zero lengths, a zero border is stored as an empty code, which still reads as
    // 0.
    EXPECT_TRUE(root->area->getSolver()->getCode(child->area->getVarId(varOuterRight)).isEmpty());
    EXPECT_EQ(child->value(varOuterRight), 0);
}

TEST_F(LayoutAreas, FixedCompactSizesAndScrollValues)
{
    TestView* root = makeRoot(100, 100);
    TestView* plain = add(root, placementInline);
    TestView* scrolling = add(root, placementInline, -1, -1, true);
    // A fixed compact size switches the automatic one off, and a negative length is raised to 0.
    plain->area->setCompactWidth(-5);
    EXPECT_FALSE(plain->area->isAutoCompactWidth());
    EXPECT_EQ(plain->value(varCompactWidth), 0);

    // Scroll setters do nothing on an area that does not scroll.
    plain->area->setScrollerWidth(10);
    plain->area->setOffsetX(0.5);
    plain->area->setRatioX(0.5);
    // The id is still -1, so the setters did not create the variable on the way.
    EXPECT_EQ(plain->area->getVarId(varScrollerWidth), -1);

    const struct {
        double minimum;
        double storedMinimum;
    } minimums[] = {{0, 0.0001}, {2, 1}, {-1, 0.0001}, {0.5, 0.5}};
    // Minimums are held between 0.0001 and 1, which keeps the ratio above zero. The order of the
    // cases matters: the last one leaves 0.5 as the minimum for the ratio checks that follow.
    for (const auto& m : minimums) {
        scrolling->area->setMinRatioX(m.minimum);
        EXPECT_EQ(scrolling->area->getMinRatioX(), m.storedMinimum) << m.minimum;
    }
    // The ratio is raised to the minimum in force at the time of the call, here from 0.25 to 0.5.
    scrolling->area->setRatioX(0.25);
    EXPECT_EQ(scrolling->value(varRatioX), 0.5);
    scrolling->area->setMinRatioX(0.1); // a later minimum leaves the ratio
    EXPECT_EQ(scrolling->value(varRatioX), 0.5);
    scrolling->area->setOffsetY(0.75);
    scrolling->area->setScrollerWidth(12);
    EXPECT_EQ(scrolling->value(varOffsetY), 0.75);
    EXPECT_EQ(scrolling->value(varScrollerWidth), 12);
}

TEST_F(LayoutAreas, SpreadsAreKeptLogicalAndGrowTheRectangles)
{
    TestView* root = makeRoot(200, 200);
    TestView* child = add(root, placementInline, 40, 20);
    root->area->setScale(1.5, 1);
    CViewArea& area = *child->area;
    // The spread setters take window pixels: 6 at scale 1.5 is kept as 4 logical units, which is
    // why the getter returns 12 at scale 3.
    area.setSpreadLeft(4 * 1.5);
    area.setSpreadTop(4 * 1.5);
    area.setSpreadRight(4 * 1.5);
    area.setSpreadBottom(4 * 1.5);
    EXPECT_EQ(child->area->getSpreadLeft(), 6);
    EXPECT_EQ(child->area->getSpreadTop(), 6);
    EXPECT_EQ(child->area->getSpreadRight(), 6);
    layout(root);
    const Box box = child->box();
    // A spread of 6 on both sides moves the corner by 6 and adds 12 to each length. The bottom
    // spread, which has no getter check above, is covered by the height.
    EXPECT_EQ(boxOf(child->area->getTotalRect()), (Box{box.x - 6, box.y - 6, box.width + 12, box.height + 12}));
    root->area->setScale(3, 1);
    EXPECT_EQ(child->area->getSpreadLeft(), 12);
}

TEST_F(LayoutAreas, VisibilityPassesDownTheSubtree)
{
    TestView* root = makeRoot(100, 100);
    TestView* parent = add(root, placementInline);
    TestView* shown = add(parent, placementInline);
    TestView* hidden = add(parent, placementInline);
    CLayoutSolver* solver = root->area->getSolver();
    // Works off the relayouts queued by building the tree, so that those found later come from
    // setVisible().
    layout(root);

    parent->area->setVisible(false);
    EXPECT_FALSE(shown->area->isEffectiveVisible());
    // The root has to close or open the gap in its row, and the parent itself is queued with it.
    EXPECT_TRUE(isQueued(root->area, queueRelayout));
    EXPECT_TRUE(isQueued(parent->area, queueRelayout));
    delete solver->takeQueue(queueRelayout);

    hidden->area->setVisible(false); // under a hidden parent: stored, nothing queued
    EXPECT_FALSE(hidden->area->isOwnVisible());
    EXPECT_FALSE(solver->hasQueued(queueRelayout));

    parent->area->setVisible(true);
    EXPECT_TRUE(shown->area->isEffectiveVisible());
    // Effective visibility needs the area and its ancestors to be visible. The value stored while
    // the parent was hidden takes effect now.
    EXPECT_FALSE(hidden->area->isEffectiveVisible());
    EXPECT_TRUE(isQueued(root->area, queueRelayout));
    EXPECT_TRUE(isQueued(parent->area, queueRelayout));

    // The root cannot be hidden: the call leaves its own flag as it was.
    root->area->setVisible(false);
    EXPECT_TRUE(root->area->isOwnVisible());
}

TEST_F(LayoutAreas, ScaleSetTwiceChangesNothing)
{
    TestView* root = makeRoot(100, 100);
    // The size is given while the scale is 1, so the 10 are logical units as well: at 1.25 they
    // make 12.5, which rounds to 13.
    TestView* child = add(root, placementInline, 10, 10);
    root->area->setScale(2, 1);
    // Without this pass the changed queue would still hold entries from the first setScale(), and
    // the check below could not tell them from new ones.
    layout(root);
    CLayoutSolver* solver = root->area->getSolver();
    root->area->setScale(2, 1);
    EXPECT_FALSE(solver->hasQueued(queueChanged));
    root->area->setScale(1.25, 1);
    EXPECT_EQ(child->value(varWidth), 13); // 10 pixels at 2: 5 logical
}

TEST_F(LayoutAreas, DumpWritesFiveLines)
{
    TestView* root = makeRoot(100, 100);
    TestView* child = add(root, placementInline, 30, 20);
    child->area->setInnerBorderLeft(1);
    child->area->setInnerBorderTop(2);
    child->area->setInnerBorderRight(3);
    child->area->setInnerBorderBottom(4);
    layout(root);
    log.take();
    child->area->dump(CFlexString("    "));
    const std::vector<std::string> lines = log.take();
    // An assertion that ends the test, since the indexing below would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "    * COMPACT-SIZE: 0.0 0.0 (AUTO 1 1)");
    // The child is centred in the root: (100 - 30) / 2 = 35 and (100 - 20) / 2 = 40.
    EXPECT_EQ(lines[1], "    * CLIP-AREA: 35.0 40.0 30.0 20.0");
    // Four different borders show the order of the dump, which is top, right, bottom, left.
    EXPECT_EQ(lines[2], "    * INNER-BORDER: 2.0 3.0 4.0 1.0");
    EXPECT_EQ(lines[3], "    * OUTER-BORDER: 0.0 0.0 0.0 0.0");
    EXPECT_EQ(lines[4], "    * PLACEMENT: 0.0 40.0 100.0 100.0 | 100.0 100.0");
}

} // namespace
} // namespace layouttest
