// Width and height syntaxes: pixels, percentages, limits, and the automatic sizes, against the
// worked values; the offered size and the parent's child count are set directly.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace layouttest {
namespace {

using SizeSetter = void (*)(CViewArea&);
// The lambdas capture nothing, so they convert to plain function pointers. The limits test runs
// each of these setters against the same minimum and maximum.
const SizeSetter kAutomaticWidths[] = {[](CViewArea& area) { area.setWidthBalanced(); },
                                       [](CViewArea& area) { area.setWidthCompact(); },
                                       [](CViewArea& area) { area.setWidthFullSimple(); }};

// Starts each test with a root and one left-placed child. Both areas are reached through the
// root's solver, so a value written for one view reaches the expressions of the other.
class LayoutSizes : public LayoutFixture {
protected:
    void SetUp() override
    {
        root = makeRoot();
        child = add(root, placementLeft);
        solver = root->area->getSolver();
    }
    // Writes the layout variable straight into the solver, which re-evaluates the expressions that
    // read it at once. No layout pass has to run before a test reads the resulting width.
    void set(TestView* view, EAreaVar var, double value) { solver->setValue(view->area->getVarId(var), value); }

    TestView* root = nullptr;
    TestView* child = nullptr;
    CLayoutSolver* solver = nullptr;
};

TEST_F(LayoutSizes, PercentagesAreSharesOfTheOfferedSizeInsideTheOuterBorder)
{
    child->area->setOuterBorderLeft(10);
    child->area->setOuterBorderRight(6);
    // The fraction applies to the whole offered size and the borders come off afterwards: 400 x
    // 0.5 - 16 = 184, and 401 x 0.5 - 16 = 184.5, which rounds to 185. A fraction of 1.5 gives no
    // more than 1 does, 400 - 16 = 384, and a negative one ends at 0.
    const struct {
        double offered;
        double fraction;
        double width;
    } cases[] = {{400, 0.5, 184}, {401, 0.5, 185}, {400, 1.5, 384}, {400, -0.2, 0}, {400, 1, 384}};
    for (const auto& c : cases) {
        set(child, varOfferedWidth, c.offered);
        child->area->setWidthPercent(c.fraction);
        EXPECT_EQ(child->value(varWidth), c.width) << c.offered << " " << c.fraction;
        EXPECT_EQ(child->area->getWidthKind(), 6);
    }
    set(child, varOfferedWidth, 401);
    // The width still holds the last case's fraction of 1, so it would be 401 - 16 = 385. The
    // limit itself stays unrounded at 184.5.
    child->area->setMaxWidthPercent(0.5);
    EXPECT_EQ(child->value(varMaxWidth), 184.5);
    EXPECT_EQ(child->value(varWidth), 185); // the rounding comes after the clamp
}

TEST_F(LayoutSizes, PixelSizesFollowTheScaleAndTheRootKeepsWholeScreenPixels)
{
    // Both widths are 226.6. The child rounds to 227, while the root lands on a multiple of the
    // second scale argument: 226.6 / 2 = 113.3, rounded to 113, gives 226.
    root->area->setScale(2.2, 2);
    root->area->setWidth(103 * 2.2);
    child->area->setWidth(103 * 2.2);
    EXPECT_EQ(root->value(varWidth), 226);
    EXPECT_EQ(child->value(varWidth), 227);
    EXPECT_EQ(root->area->getWidthKind(), 5);

    // The same width at another scale is the same code: nothing to do.
    root->area->setScale(1, 1);
    // takeQueue hands the queue over to the caller, so deleting it empties the solver's list.
    // Without this, entries from the calls above would hide whether setWidth queued anything.
    delete solver->takeQueue(queueChanged);
    child->area->setWidth(103);
    EXPECT_FALSE(solver->hasQueued(queueChanged));
    EXPECT_EQ(child->value(varWidth), 103);

    // The child's -10 is raised to the minimum 7.4 and then rounded to 7. The root has no minimum
    // here, so its negative width reaches the clip rectangle.
    child->area->setMinWidth(7.4);
    child->area->setWidth(-10);
    EXPECT_EQ(child->value(varWidth), 7);
    root->area->setWidth(-10);
    EXPECT_EQ(root->area->getClipRect().width, -10);
}

TEST_F(LayoutSizes, LimitsClampEverySyntaxAndTheMaximumWins)
{
    set(child, varOfferedWidth, 300);
    // A maximum of 0 is a real limit and doesn't mean unlimited. It is kept as a plain value
    // without code, and it beats the minimum of 20 set below.
    child->area->setMaxWidth(0);
    EXPECT_TRUE(solver->getCode(child->area->getVarId(varMaxWidth)).isEmpty());
    child->area->setMinWidth(20);
    for (SizeSetter setter : kAutomaticWidths) {
        setter(*child->area);
        EXPECT_EQ(child->value(varWidth), 0);
    }
    child->area->setWidth(50);
    EXPECT_EQ(child->value(varWidth), 0);

    child->area->setMinWidth(50);
    child->area->setMaxWidth(40);
    for (SizeSetter setter : kAutomaticWidths) {
        setter(*child->area);
        EXPECT_EQ(child->value(varWidth), 40);
    }
    // Half of 300 is 150, cut to 40. The expression keeps reading the limit, so 150 comes back
    // once the maximum is raised.
    child->area->setWidthPercent(0.5);
    EXPECT_EQ(child->value(varWidth), 40);
    // A later maximum re-clamps at once.
    child->area->setMaxWidth(999999);
    EXPECT_EQ(child->value(varWidth), 150);
}

TEST_F(LayoutSizes, BalancedSharesByTheParentsCount)
{
    // The offered size is divided by the parent's child count before the borders come off: 300 / 3
    // - 5 = 95, and 100 / 3 rounds to 33. A count of 0 leaves the offered size undivided: 100 - 5
    // = 95.
    const struct {
        double offered;
        double count;
        double outerLeft;
        double outerRight;
        double width;
    } cases[] = {{300, 3, 2, 3, 95}, {100, 3, 0, 0, 33}, {100, 0, 2, 3, 95}};
    for (const auto& c : cases) {
        set(child, varOfferedWidth, c.offered);
        set(root, varLayoutChildCount, c.count);
        child->area->setOuterBorderLeft(c.outerLeft);
        child->area->setOuterBorderRight(c.outerRight);
        child->area->setWidthBalanced();
        EXPECT_EQ(child->value(varWidth), c.width) << c.offered << " / " << c.count;
    }
    delete solver->takeQueue(queueChanged);
    child->area->setWidthBalanced();
    EXPECT_FALSE(solver->hasQueued(queueChanged));
    EXPECT_EQ(child->area->getWidthKind(), 1);

    // Switched to compact, the width follows the compact size only.
    child->area->setCompactWidth(70);
    child->area->setWidthCompact();
    EXPECT_EQ(child->area->getWidthKind(), 2);
    set(child, varOfferedWidth, 900);
    EXPECT_EQ(child->value(varWidth), 70);

    // The root has no parent to share with, so its balanced width falls back to the minimum of 12.
    // Asking for a balanced minimum leaves that 12 in place as a constant.
    root->area->setMinWidth(12);
    root->area->setWidthBalanced();
    EXPECT_EQ(root->value(varWidth), 12);
    root->area->setMinWidthBalanced();
    EXPECT_EQ(root->value(varMinWidth), 12);
    EXPECT_TRUE(solver->getCode(root->area->getVarId(varMinWidth)).isEmpty());
}

TEST_F(LayoutSizes, CompactSizesAddBordersAndScrollers)
{
    // Only the view added with the last argument true counts its scroller: 100 + 4 + 4 + 12 = 120,
    // against 108 for the child with the same settings.
    TestView* scrolling = add(root, placementLeft, -1, -1, true);
    for (TestView* view : {child, scrolling}) {
        view->area->setCompactWidth(100);
        view->area->setInnerBorderLeft(4);
        view->area->setInnerBorderRight(4);
        view->area->setScrollerWidth(12);
        view->area->setWidthCompact();
    }
    EXPECT_EQ(scrolling->value(varWidth), 120);
    EXPECT_EQ(child->value(varWidth), 108);

    child->area->setCompactWidth(80);
    // The compact minimum includes the inner borders, 80 + 8 = 88, and so overrides the 50 pixels
    // set next.
    child->area->setMinWidthCompact();
    child->area->setWidth(50);
    EXPECT_EQ(child->value(varMinWidth), 88);
    EXPECT_EQ(child->value(varWidth), 88);

    // The root's compact width also goes to a multiple of the scale: 101 / 2 = 50.5, rounded to
    // 51, gives 102.
    root->area->setScale(2, 2);
    root->area->setCompactWidth(101);
    root->area->setWidthCompact();
    EXPECT_EQ(root->value(varWidth), 102);
}

TEST_F(LayoutSizes, CompactPercentAndFullSimple)
{
    root->area->setCompactWidth(201);
    set(child, varOfferedWidth, 150);
    // The share is of the parent's compact size, 201 x 0.5 = 100.5, and stays unrounded. With a
    // fraction of 1 the child becomes wider than the 150 offered.
    child->area->setWidthCompactPercent(0.5);
    EXPECT_EQ(child->value(varWidth), 100.5);
    EXPECT_EQ(child->area->getWidthKind(), 3);
    child->area->setWidthCompactPercent(1);
    EXPECT_EQ(child->value(varWidth), 201);

    TestView* scrolling = add(root, placementTop, -1, -1, true);
    set(scrolling, varOfferedWidth, 300);
    scrolling->area->setOuterBorderLeft(10);
    scrolling->area->setOuterBorderRight(10);
    scrolling->area->setScrollerWidth(12);
    // The outer borders come off and the scroller is added: 300 - 20 + 12 = 292.
    scrolling->area->setWidthFullSimple();
    EXPECT_EQ(scrolling->value(varWidth), 292);
    EXPECT_EQ(scrolling->area->getWidthKind(), 4);
}

TEST_F(LayoutSizes, CompactPercentOnTheRootCountsNoParentCompactSize)
{
    root->area->setCompactWidth(500); // its own compact size is not the parent's
    set(root, varOfferedWidth, 300);
    // The result is half of the offered 300; the root's own 500 would have given 250. No height
    // was offered, so the height stays 0.
    root->area->setWidthCompactPercent(0.5);
    EXPECT_EQ(root->value(varWidth), 150);
    root->area->setHeightCompactPercent(1);
    EXPECT_EQ(root->value(varHeight), 0);
}

} // namespace
} // namespace layouttest
