// The layout pass against the worked examples: inline rows, docked children, overlay kinds, compact
// sizes; and how the pass runs its cycles, reports errors and keeps what it could not serve.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace layouttest {
namespace {

using LayoutPass = LayoutFixture;

// Returns the texts of the chain, or an empty list if there was no error. The lines are copied
// before the chain is discarded, since they belong to it; the caller must not use the error
// afterwards.
std::vector<std::string> takeLines(CErrorChain* error)
{
    std::vector<std::string> lines;
    if (error)
        for (const CFlexString* line : error->lines())
            lines.push_back(line->toUtf8());
    discardError(error);
    return lines;
}

TEST_F(LayoutPass, InlineRowsAreAlignedInTheirBlock)
{
    TestView* root = makeRoot(200, 100);
    TestView* a = add(root, placementInline, 30, 10);
    TestView* b = add(root, placementInline, 40, 20);
    TestView* c = add(root, placementInline, 50, 10);
    c->area->setNewInlineRow(true);
    layout(root);
    ASSERT_EQ(root->area->getRowCount(), 2);
    const CLayoutSolver& solver = *root->area->getSolver();
    // A row is as long as its children together, 30 + 40 = 70, and as high as the highest of them,
    // 20.
    EXPECT_EQ(solver.getValue(root->area->getRow(0).mainLength), 70);
    EXPECT_EQ(solver.getValue(root->area->getRow(0).crossLength), 20);
    EXPECT_EQ(solver.getValue(root->area->getRow(1).mainLength), 50);
    EXPECT_EQ(solver.getValue(root->area->getRow(1).crossLength), 10);
    // The block of both rows is 20 + 10 = 30 high and starts at (100 - 30) / 2 = 35. The first row
    // starts at (200 - 70) / 2 = 65, and within its 20 pixels the child of height 10 lies 5 lower,
    // at 40.
    EXPECT_EQ(a->box(), (Box{65, 40, 30, 10}));
    EXPECT_EQ(b->box(), (Box{95, 35, 40, 20}));
    EXPECT_EQ(c->box(), (Box{75, 55, 50, 10}));
    EXPECT_EQ(a->place(), (Box{0, 35, 200, 100}));
    // The place of a row begins at the top of the row, and its height is what the rows before it
    // leave: 100 - 20 = 80.
    EXPECT_EQ(c->place(), (Box{0, 55, 200, 80}));

    // A width change moves the siblings through the solver alone.
    b->area->setWidth(60);
    layout(root);
    EXPECT_EQ(a->box().x, 55);
    EXPECT_EQ(b->box().x, 85);
}

TEST_F(LayoutPass, VerticalRowsAreColumns)
{
    TestView* root = makeRoot(500, 500);
    TestView* box = add(root, placementTop, 100, 200);
    box->area->setInlineVertical(true);
    TestView* a = add(box, placementInline, 10, 30);
    TestView* b = add(box, placementInline, 20, 40);
    TestView* c = add(box, placementInline, 10, 50);
    c->area->setNewInlineRow(true);
    layout(root);
    const double x = box->box().x;
    const double y = box->box().y;
    // The columns are 20 and 10 wide, so the block starts at (100 - 30) / 2 = 35. The first column
    // is 70 long and starts at (200 - 70) / 2 = 65; the narrower child is centred in it at 35 + 5
    // = 40.
    EXPECT_EQ(a->box(), (Box{x + 40, y + 65, 10, 30}));
    EXPECT_EQ(b->box(), (Box{x + 35, y + 95, 20, 40}));
    // The second column follows at 35 + 20 = 55 and is centred by its own length: (200 - 50) / 2 =
    // 75.
    EXPECT_EQ(c->box(), (Box{x + 55, y + 75, 10, 50}));
    // Compact sizes swap with the direction: the widths of the columns add up to 30, and the
    // height is that of the longest column, 70.
    EXPECT_EQ(box->value(varCompactWidth), 30);
    EXPECT_EQ(box->value(varCompactHeight), 70);
}

TEST_F(LayoutPass, RowsBreakOnlyWhereAnInlineChildAsks)
{
    const struct {
        const char* name;
        bool hideBreaker;
        bool breakOnFirst;
        int rowCount;
    } cases[] = {
        {"a hidden breaker passes the break on", true, false, 2},
        {"a visible breaker starts its row", false, false, 2},
        {"a break on the first child changes nothing", false, true, 1},
    };
    for (const auto& c : cases) {
        TestView* root = makeRoot(100, 100);
        TestView* first = add(root, placementInline, 10, 10);
        add(root, placementLeft, 5, 5); // other kinds lie between without breaking
        TestView* breaker = add(root, placementInline, 10, 10);
        TestView* last = add(root, placementInline, 10, 10);
        (c.breakOnFirst ? first : breaker)->area->setNewInlineRow(true);
        // A hidden child takes no part in the rows, but the break it asks for must not be lost:
        // the next visible inline child starts the row instead.
        breaker->area->setVisible(!c.hideBreaker);
        layout(root);
        EXPECT_EQ(root->area->getRowCount(), c.rowCount) << c.name;
        if (c.hideBreaker) {
            // Rows refer to positions among all children, the docked one included: first 0, docked
            // 1, breaker 2, last 3.
            EXPECT_EQ(root->area->getRow(1).first, 3) << c.name;
        }
        // The last child lies lower than the first exactly when there are two rows, which shows
        // that the row count is also used for placing.
        EXPECT_EQ(last->area->getValue(varPlaceY) > first->area->getValue(varPlaceY), c.rowCount == 2) << c.name;
        destroy(root);
    }
}

TEST_F(LayoutPass, RowsOverflowInsteadOfWrapping)
{
    TestView* root = makeRoot(100, 50);
    root->area->setInlineAlignmentH(1);
    root->area->setInlineAlignmentV(-1);
    TestView* a = add(root, placementInline, 80, 10);
    TestView* b = add(root, placementInline, 70, 10);
    layout(root);
    EXPECT_EQ(root->area->getRowCount(), 1);
    // The row is 80 + 70 = 150 long in 100 pixels. Aligned to the right it starts at 100 - 150 =
    // -50, so the overflow goes to the side opposite the alignment.
    EXPECT_EQ(a->box(), (Box{-50, 0, 80, 10}));
    EXPECT_EQ(b->box().x, 30);
    root->area->setInlineAlignmentH(0);
    layout(root);
    // Centred, the overflow of 50 is shared by both sides, which gives -25.
    EXPECT_EQ(a->box().x, -25);
}

TEST_F(LayoutPass, HiddenChildrenKeepTheirPlaceAndAreStillReported)
{
    TestView* root = makeRoot(100, 100);
    TestView* a = add(root, placementInline, 30, 10);
    TestView* b = add(root, placementInline, 30, 10);
    layout(root);
    // Both children fill 60 of the 100 pixels, so the row starts at 20 and the second child lies
    // at 50. It has to keep that position while it is hidden.
    const Box before = b->box();
    b->area->setVisible(false);
    layout(root);
    EXPECT_EQ(b->box(), before);
    EXPECT_EQ(a->box().x, 35); // alone in the row now
    b->reports.clear();
    // The width changes the row again. The hidden child must not be drawn along through the
    // position of the sibling before it.
    a->area->setWidth(40);
    layout(root);
    EXPECT_EQ(b->box(), before);
}

TEST_F(LayoutPass, DockedChildrenTakeTheirShareInChildOrder)
{
    TestView* root = makeRoot(100, 80);
    TestView* a = add(root, placementLeft, 20, 80);
    TestView* b = add(root, placementTop, 80, 10);
    TestView* c = add(root, placementInline, 30, 15);
    layout(root);
    EXPECT_EQ(a->place(), (Box{0, 0, 100, 80}));
    EXPECT_EQ(a->box(), (Box{0, 0, 20, 80}));
    // Each docked child takes its strip off the free space, and the next one gets the rest. After
    // the left child's 20 pixels, 80 x 80 is left, beginning at x 20.
    EXPECT_EQ(b->place(), (Box{20, 0, 80, 80}));
    EXPECT_EQ(b->box(), (Box{20, 0, 80, 10}));
    // Above the inline block, 10 pixels are taken: 10 + (70 - 15) / 2 = 37.5, which rounds to 38.
    EXPECT_EQ(c->place(), (Box{20, 38, 80, 70}));
    EXPECT_EQ(c->box(), (Box{45, 38, 30, 15}));
    EXPECT_EQ(c->value(varOfferedWidth), 80);
    EXPECT_EQ(c->value(varOfferedHeight), 70);
}

TEST_F(LayoutPass, DockedChildrenAlignOnlyAcrossTheirSide)
{
    TestView* root = makeRoot(100, 80);
    TestView* right = add(root, placementRight, 20, 30);
    // Tries to pull the right child to the left. The side it is docked to wins, and just the
    // vertical alignment has an effect: 80 - 30 = 50.
    right->area->setAlignmentH(-1);
    right->area->setAlignmentV(1);
    TestView* left = add(root, placementLeft, 10, 30);
    left->area->setAlignmentH(1);
    left->area->setAlignmentV(-1);
    TestView* full = add(root, placementFull, 10, 10);
    TestView* bottom = add(root, placementBottom, 30, 10);
    layout(root);
    EXPECT_EQ(right->box(), (Box{80, 50, 20, 30}));
    EXPECT_EQ(left->box(), (Box{0, 0, 10, 30}));
    // The full child takes no space: the bottom child gets the same free space.
    EXPECT_EQ(full->box(), (Box{40, 35, 10, 10}));
    EXPECT_EQ(bottom->place(), (Box{10, 0, 70, 80}));
    EXPECT_EQ(bottom->box(), (Box{30, 70, 30, 10}));
}

TEST_F(LayoutPass, LikeDockedChildrenShareTheirOfferedSize)
{
    const struct {
        const char* name;
        EPlacementKind middleKind;
        bool isMiddlePercent;
        double thirdHeight;
    } cases[] = {
        {"three like children", placementTop, true, 33},
        {"a different size mode starts a new run", placementTop, false, 6}, // 33 % of 100 - 33 - 50
        {"a full child keeps the run", placementFull, false, 22},           // measured at the full child
    };
    // Neighbours docked alike with a percentage height form a run and take their share of the
    // space the run began with, so three times 0.33 gives 33 of 100 each. Measured one after
    // another, the second would get 0.33 x 67 = 22.
    for (const auto& c : cases) {
        TestView* root = makeRoot(100, 100);
        TestView* first = add(root, placementTop, 50);
        first->area->setHeightPercent(0.33);
        TestView* middle = add(root, c.middleKind, 50, 50);
        if (c.isMiddlePercent)
            middle->area->setHeightPercent(0.33);
        TestView* third = add(root, placementTop, 50);
        third->area->setHeightPercent(0.33);
        layout(root);
        EXPECT_EQ(first->value(varHeight), 33) << c.name;
        // A new run measures what is left: 0.33 x 17 = 5.61 gives 6. After the full child, which
        // takes no space, it is 0.33 x 67 = 22.11, which gives 22.
        EXPECT_EQ(third->value(varHeight), c.thirdHeight) << c.name;
        destroy(root);
    }
}

TEST_F(LayoutPass, OverlayKindsLieOverTheirBoxes)
{
    TestView* root = makeRoot(300, 200);
    TestView* panel = add(root, placementLeft, 100, 80, true);
    panel->area->setInnerBorderLeft(5);
    panel->area->setScrollerWidth(8);
    panel->area->setScrollerHeight(6);
    panel->area->setOuterBorderTop(7);
    panel->area->setAlignmentV(-1);
    TestView* overlay = add(panel, placementOverlay, 10, 10);
    overlay->area->setOuterBorderLeft(2);
    TestView* windowOverlay = add(panel, placementWindowOverlay, 10, 10);
    windowOverlay->area->setOuterBorderTop(3);
    TestView* barH = add(panel, placementScrollerH, 50, 6);
    TestView* barV = add(panel, placementScrollerV, 8, 50);
    TestView* corner = add(panel, placementScrollerP, 8, 6);
    layout(root);
    ASSERT_EQ(panel->box(), (Box{0, 7, 100, 80}));
    // The overlay starts at the corner of the panel's box plus its own border, 0 + 2; the panel's
    // inner border of 5 does not move it.
    EXPECT_EQ(overlay->box(), (Box{2, 7, 10, 10}));
    EXPECT_EQ(overlay->value(varOfferedWidth), 92); // the content, less the scroller
    // Window overlays are placed against the root: the panel's offset of 7 does not count, just
    // the child's own border of 3.
    EXPECT_EQ(windowOverlay->box(), (Box{0, 3, 10, 10}));
    EXPECT_EQ(windowOverlay->value(varOfferedWidth), 300);
    // The bars leave each other the corner. The horizontal one gets 100 - 8 = 92 of the width and
    // the vertical one 80 - 6 = 74 of the height, and the corner piece fills the 8 x 6 between
    // them.
    EXPECT_EQ(barH->place(), (Box{0, 7, 92, 80}));
    EXPECT_EQ(barH->box(), (Box{0, 81, 50, 6}));
    EXPECT_EQ(barV->place(), (Box{0, 7, 100, 74}));
    EXPECT_EQ(barV->box(), (Box{92, 7, 8, 50}));
    EXPECT_EQ(corner->box(), (Box{92, 81, 8, 6}));

    // Scrolled content moves the overlay, not the scrollers.
    panel->area->setRatioX(0.5);
    panel->area->setOffsetX(0.25);
    layout(root);
    // With ratio 0.5 the content is 92 / 0.5 = 184 wide. An offset of 0.25 shifts it by 46 pixels,
    // so the overlay moves from 2 to -44.
    EXPECT_EQ(overlay->box().x, 2 - 0.25 * 184);
    EXPECT_EQ(barV->box().x, 92);
}

TEST_F(LayoutPass, MatchChildrenFollowTheirTargetUntilItGoes)
{
    TestView* root = makeRoot(200, 100);
    TestView* target = add(root, placementLeft, 40, 30);
    TestView* follower = add(root, placementMatch, 5, 5);
    TestView* orphan = add(root, placementMatch, 7, 7);
    follower->area->setMatchTarget(target->area);
    layout(root);
    // The follower takes over the whole box of its target and its own 5 x 5 does not matter.
    // Without a target, the other one keeps its size and lies at the origin.
    EXPECT_EQ(follower->box(), target->box());
    EXPECT_EQ(orphan->box(), (Box{0, 0, 7, 7}));
    target->area->setWidth(60);
    layout(root);
    EXPECT_EQ(follower->box().width, 60);

    const Box last = follower->box();
    // Destroying the target has to clear the pointer in the follower, since the pass below lays
    // the parent out again and would otherwise read a dead area.
    destroy(target);
    EXPECT_EQ(follower->area->getMatchTarget(), nullptr);
    layout(root); // re-lays the parent out: the gone target is not read
    EXPECT_EQ(follower->box(), last);
}

TEST_F(LayoutPass, CompactSizesCountTheChildrenThatDoNotDependOnTheOfferedSize)
{
    const struct {
        const char* name;
        bool topFirst;
        bool withTop;
        double width;
    } cases[] = {
        {"a top child fits by itself", true, true, 100},
        {"the last docked child counts in the sum", false, true, 160},
        {"left children side by side", true, false, 60},
    };
    for (const auto& c : cases) {
        TestView* root = makeRoot(500, 500);
        TestView* box = add(root, placementTop, 400, 400);
        if (c.withTop && c.topFirst)
            add(box, placementTop, 100, 10);
        for (double width : {10.0, 20.0, 30.0})
            add(box, placementLeft, width, 10);
        if (c.withTop && !c.topFirst)
            add(box, placementTop, 100, 10);
        layout(root);
        // A top child docked first spans the width above the left ones, so the larger of 100 and
        // 10 + 20 + 30 = 60 counts. Docked last, it lies beside them, and the widths add up to 60
        // + 100 = 160.
        EXPECT_EQ(box->value(varCompactWidth), c.width) << c.name;
        destroy(root);
    }
}

TEST_F(LayoutPass, CompactSizesOfRowsAndSkippedChildren)
{
    TestView* root = makeRoot(500, 500);
    TestView* box = add(root, placementTop, 400, 400);
    TestView* empty = add(root, placementTop, 10, 10);
    TestView* overlays = add(root, placementTop, 10, 10);
    add(overlays, placementOverlay, 50, 50);
    add(box, placementInline, 30, 10);
    add(box, placementInline, 40, 20);
    TestView* second = add(box, placementInline, 50, 15);
    second->area->setNewInlineRow(true);
    TestView* share = add(box, placementInline, -1, 5);
    share->area->setWidthPercent(1); // left out: it depends on the space offered
    TestView* hidden = add(box, placementInline, 300, 300);
    hidden->area->setVisible(false);
    layout(root);
    // The longer row decides the width, 30 + 40 = 70, and the heights of the rows add up, 20 + 15
    // = 35. The hidden 300 x 300 child would show in either number if it were counted.
    EXPECT_EQ(box->value(varCompactWidth), 70);
    EXPECT_EQ(box->value(varCompactHeight), 35);
    EXPECT_EQ(empty->value(varCompactWidth), 0);
    // Overlays lie on top of the content, so the 50 x 50 child does not make its parent larger.
    EXPECT_EQ(overlays->value(varCompactWidth), 0);

    // A full-simple child counts with its compact box.
    TestView* docked = add(empty, placementLeft, -1, 10);
    docked->area->setCompactWidth(25);
    docked->area->setInnerBorderLeft(2);
    docked->area->setWidthFullSimple();
    layout(root);
    // The compact box is the compact width plus the inner border: 25 + 2 = 27.
    EXPECT_EQ(empty->value(varCompactWidth), 27);
}

// The same inner border on all four sides.
void setInnerBorders(TestView& view, double length)
{
    view.area->setInnerBorderBottom(length);
    view.area->setInnerBorderLeft(length);
    view.area->setInnerBorderRight(length);
    view.area->setInnerBorderTop(length);
}

// Inline children of a parent that is itself docked, an overlay or a scroller are placed inside that
// parent's box (centred by the default alignments), and a percentage width inside an inline column
// is a share of the column.
TEST_F(LayoutPass, InlineChildrenAreLaidOutInsideTheirParentWhateverItsPlacement)
{
    // The inner borders leave the docked and inline children 380 x 280 from 10, 10 on, whereas
    // overlay and scroller are placed against the full 400 x 300.
    TestView* root = makeRoot(400, 300, true);
    setInnerBorders(*root, 10);
    TestView* docked = add(root, placementTop, 200, 50);
    TestView* overlay = add(root, placementOverlay, 100, 100);
    TestView* scroller = add(root, placementScrollerV, 20, 100);
    TestView* column = add(root, placementInline, 100, 60);
    column->area->setInlineVertical(true);
    TestView* inDocked = add(docked, placementInline, 30, 10);
    TestView* inOverlay = add(overlay, placementInline, 30, 10);
    TestView* inScroller = add(scroller, placementInline, 6, 10);
    TestView* share = add(column, placementInline, -1, 10);
    share->area->setWidthPercent(1);
    layout(root);
    const struct {
        const char* name;
        TestView* view;
        Box box;
    } cases[] = {
        {"docked", docked, {100, 10, 200, 50}},
        {"in docked", inDocked, {185, 30, 30, 10}},
        {"overlay", overlay, {0, 0, 100, 100}},
        {"in overlay", inOverlay, {35, 45, 30, 10}},
        {"scroller", scroller, {380, 0, 20, 100}},
        {"in scroller", inScroller, {387, 45, 6, 10}},
        {"column", column, {150, 145, 100, 60}},
        {"share of the column", share, {150, 170, 100, 10}},
    };
    // The column gets what the docked child leaves, 230 pixels from y 60 on, and so lies at 60 +
    // (230 - 60) / 2 = 145. Its child takes the full column width of 100 and is centred at 145 +
    // (60 - 10) / 2 = 170.
    for (const auto& c : cases)
        EXPECT_EQ(c.view->box(), c.box) << c.name;

    // Moving the parent moves its inline children with it.
    docked->area->setAlignmentH(-1);
    layout(root);
    EXPECT_EQ(inDocked->box(), (Box{95, 30, 30, 10}));
}

// A root sized compact is as high as its docked rows and inline block plus its inner borders; a child
// whose placement was never set takes no part: it is offered nothing and counts for nothing.
TEST_F(LayoutPass, ACompactRootFitsItsPlacedChildrenOnly)
{
    TestView* root = makeRoot(400);
    setInnerBorders(*root, 12);
    root->area->setInlineVertical(true);
    root->area->setHeightCompact();
    TestView* title = add(root, placementTop);
    title->area->setWidthPercent(1);
    title->area->setHeightCompact();
    // The title has a compact height and gets its 20 from this child, so the root's height depends
    // on a size found two levels below.
    add(title, placementLeft, 50, 20);
    TestView* row = add(root, placementTop, -1, 24);
    row->area->setWidthPercent(1);
    TestView* block = add(root, placementInline, 100, 30);
    TestView* unplaced = add(root, placementNone, -1, 40);
    unplaced->area->setWidthPercent(1);
    layout(root);
    EXPECT_EQ(root->box(), (Box{0, 0, 400, 12 + 20 + 24 + 30 + 12}));
    // A width of 100 % is measured inside the borders: 400 - 12 - 12 = 376.
    EXPECT_EQ(title->box(), (Box{12, 12, 376, 20}));
    EXPECT_EQ(row->box(), (Box{12, 32, 376, 24}));
    EXPECT_EQ(block->box(), (Box{150, 56, 100, 30}));
    // A share of an offered width of 0 is 0, and the child's fixed height of 40 is missing from
    // the root's height above.
    EXPECT_EQ(unplaced->value(varOfferedWidth), 0);
    EXPECT_EQ(unplaced->box().width, 0);
}

TEST_F(LayoutPass, TwoHundredInlineSiblingsReachTheDepthLimit)
{
    TestView* root = makeRoot(10000, 100);
    // The position of an inline child is calculated from the one before it, so 210 siblings form a
    // chain longer than the solver follows in one recursion.
    for (int index = 0; index < 210; ++index)
        add(root, placementInline, 10, 10);
    layout(root);
    EXPECT_TRUE(log.take().empty()); // each position is built before the next one reads it
    // The row is 2100 long, so its start moves from (10000 - 2100) / 2 = 3950 to 3450, and with it
    // every position behind it.
    root->area->setWidth(9000); // the change runs down the chain of cursors
    layout(root);
    bool isCut = false;
    // One such line is enough. The start of the text is compared because the level follows in it.
    for (const std::string& line : log.take())
        isCut = isCut || line.starts_with("Too many recursions (level ");
    EXPECT_TRUE(isCut);
}

TEST_F(LayoutPass, ErrorsCarryOneLineForEveryCycleTheyLeave)
{
    TestView* root = makeRoot(100, 100);
    TestView* a = add(root, placementInline, 10, 10);
    TestView* c = add(root, placementTop, 100, 10);
    layout(root);
    // Fails from a height of 30 on, so the test can switch the error on and off through the
    // height: 10 passes, 30 and 40 fail.
    c->onUpdate = [&]() -> CErrorChain* {
        return c->value(varHeight) >= 30 ? QLX_ERROR("@qlxstr_Test_Broken Broken view.") : nullptr;
    };

    c->area->setHeight(30);
    const std::vector<std::string> direct = takeLines(root->area->updateLayout());
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct[0], "Broken view.");
    // Brings the tree back to a pass without errors, so that the second failure starts from the
    // same state as the first.
    c->area->setHeight(10);
    layout(root);

    // The same failure one cycle deeper: a's report changes c.
    a->onUpdate = [&]() -> CErrorChain* {
        c->area->setHeight(40);
        return nullptr;
    };
    a->area->setWidth(12);
    const std::vector<std::string> nested = takeLines(root->area->updateLayout());
    // The change made inside the report is served by a cycle within the running one. The error
    // leaves one more cycle on its way out and gains one line there.
    EXPECT_EQ(nested.size(), direct.size() + 1);
}

TEST_F(LayoutPass, AnErrorLeavesTheRestOfItsBatchForTheNextPass)
{
    TestView* root = makeRoot(100, 100);
    TestView* a = add(root, placementInline, 10, 10);
    TestView* b = add(root, placementInline, 10, 10);
    // The counter falls with each call, so just the first report fails and the following pass can
    // go through.
    int failures = 1;
    a->onUpdate = [&]() -> CErrorChain* {
        return failures-- > 0 ? QLX_ERROR("@qlxstr_Test_Broken Broken view.") : nullptr;
    };
    EXPECT_EQ(testsupport::takeFirstLine(root->area->updateLayout()), "Broken view.");
    // The second child stood behind the failing one in the batch and has not been reported yet. It
    // must stay queued, or it would never learn its first rectangle.
    EXPECT_TRUE(b->reports.empty());
    layout(root);
    ASSERT_EQ(b->reports.size(), 1u);
    EXPECT_EQ(b->reports[0].total, b->box());
    EXPECT_EQ(a->reports.size(), 1u);

    int compactFailures = 1;
    a->onCompactSize = [&]() -> CErrorChain* {
        return compactFailures-- > 0 ? QLX_ERROR("@qlxstr_Test_Broken Broken view.") : nullptr;
    };
    CLayoutSolver* solver = root->area->getSolver();
    solver->queueCompactSizeUpdate(b->area);
    solver->queueCompactSizeUpdate(a->area); // the last queued is measured first
    // The first child fails before the second is measured, which is why the second has no call
    // yet. Its request survives the error and is served by the next pass.
    EXPECT_EQ(testsupport::takeFirstLine(root->area->updateLayout()), "Broken view.");
    EXPECT_EQ(b->compactSizeCalls, 0);
    layout(root);
    EXPECT_EQ(b->compactSizeCalls, 1);
}

TEST_F(LayoutPass, ViewsAskingToBeMeasuredAgainAreServedInTheSamePass)
{
    TestView* root = makeRoot(100, 100);
    TestView* text = add(root, placementInline, 10, 10);
    layout(root);
    text->onCompactSize = [&]() -> CErrorChain* {
        // Asks for another measurement during the first call alone; without the condition, each
        // measurement would ask for the next one.
        if (text->compactSizeCalls == 1)
            root->area->getSolver()->queueCompactSizeUpdate(text->area);
        text->area->setCompactWidth(40);
        text->area->setWidthCompact();
        return nullptr;
    };
    root->area->getSolver()->queueCompactSizeUpdate(text->area);
    layout(root);
    EXPECT_EQ(text->compactSizeCalls, 2);
    // The size set by the second call already counts in this pass: 40 wide, centred at (100 - 40)
    // / 2 = 30.
    EXPECT_EQ(text->box(), (Box{30, 45, 40, 10}));
}

TEST_F(LayoutPass, EndlessChangesStopAfterTheLastCycle)
{
    TestView* root = makeRoot(100, 100);
    TestView* restless = add(root, placementInline, 10, 10);
    layout(root);
    double spread = 10;
    restless->onUpdate = [&]() -> CErrorChain* {
        // The spread grows with each report, so the rectangle differs every time and the next
        // cycle has something to report again.
        restless->area->setSpreadLeft(spread++);
        return nullptr;
    };
    // Half a logical unit rounds to one whole pixel, which is enough of a change to start the
    // chain.
    restless->area->setSpreadLeft(0.5);
    log.take();
    restless->reports.clear();
    layout(root);
    // There is one report per cycle, so the number of reports shows that the pass used all its
    // cycles and then stopped.
    EXPECT_EQ(restless->reports.size(), size_t(CViewArea::kMaxPassCycles));
    EXPECT_EQ(log.take(), std::vector<std::string>{
                              "Layout pass stopped after 64 cycles; the queued work waits for the next pass"});
    // The last change is not dropped but stays queued, so a later pass can go on with it.
    EXPECT_TRUE(root->area->getSolver()->hasQueued(queueChanged));
}

} // namespace
} // namespace layouttest
