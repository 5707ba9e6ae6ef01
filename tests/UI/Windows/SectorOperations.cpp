// The sector map of a laid-out window of 600 x 200 pixels (sectors of 256 x 128: three columns, two
// rows), without a display: moving a view inside its sector, across columns and into a sector with
// a cache, and the hit test at the edges of views and between views of one z-index.
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CSectorMap.h"

#include "SharedDataFixture.h"

namespace shareddatatest {
namespace {

// "a" 40 x 40 at (10, 10); "b" as large at (30, 10), beside it in the tree, filed after it.
const char* const kViews =
    "<test:probe-view name=\"a\" placement=\"overlay\" width=\"40\" height=\"40\" outer-border=\"L10 T10\"/>"
    "<test:probe-view name=\"b\" placement=\"overlay\" width=\"40\" height=\"40\" outer-border=\"L30 T10\"/>";

class SectorOperations : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        build(windowXml("main", "width=\"600\" height=\"200\"", kViews, "test:headless-renderer"));
        CView* root = view("main");
        ASSERT_NE(root, nullptr);
        for (int pass = 0; pass < 4; ++pass)
            ASSERT_EQ(takeFirstLine(root->mArea->updateLayout()), "");
        map = root->mSectorMap;
        map->resize(root, 600, 200, 1);
        ASSERT_EQ(map->mColumnCount, 3);
        ASSERT_EQ(map->mRowCount, 2);
        for (int32_t column = 0; column < 3; ++column)
            for (int32_t row = 0; row < 2; ++row)
                map->getSector(column, row)->mDirtyRect = {};
        map->mDirtySectors.clear();
    }
    bool isFiled(int32_t column, CView* filed) const
    {
        const auto* level = map->getSector(column, 0)->mZLevels.find(filed->mZIndex);
        return level && level->value.indexOf(filed) >= 0;
    }
    static std::vector<double> rectOf(const CAreaRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

    CSectorMap* map = nullptr;
};

// The new place is drawn too: with only the old one, a row that moved a little inside its sectors
// came out without its labels or with half of them (the sector's cache covered the rest).
TEST_F(SectorOperations, AMoveInsideItsSectorDirtiesTheOldAndTheNewPlace)
{
    CView* a = view("main.a");
    CSector* sector = map->getSector(0, 0);
    sector->mStaticLayers.append(a);
    map->moveView(a, {10, 10, 40, 40}, {20, 10, 40, 40});
    EXPECT_EQ(rectOf(sector->mDirtyRect), (std::vector<double>{10, 10, 50, 40}));
    EXPECT_TRUE(sector->mStaticLayers.isEmpty()) << "the cache still shows the view where it was";
    EXPECT_TRUE(isFiled(0, a));
    EXPECT_EQ(map->mDirtySectors.count(), 1);
}

TEST_F(SectorOperations, AMoveAcrossColumnsRefilesTheView)
{
    CView* a = view("main.a");
    map->moveView(a, {10, 10, 40, 40}, {530, 10, 40, 40});
    EXPECT_FALSE(isFiled(0, a));
    EXPECT_FALSE(isFiled(1, a)) << "the new place does not reach column 1";
    EXPECT_TRUE(isFiled(2, a));
    EXPECT_EQ(rectOf(map->getSector(0, 0)->mDirtyRect), (std::vector<double>{10, 10, 40, 40}));
    EXPECT_EQ(rectOf(map->getSector(2, 0)->mDirtyRect), (std::vector<double>{530, 10, 40, 40}));
    EXPECT_TRUE(map->getSector(1, 0)->mDirtyRect.isEmpty());
    EXPECT_EQ(map->mDirtySectors.count(), 2);
}

// A view that enters a sector whose cache is valid (a progress fill growing from nothing, or into
// the next column) makes the sector draw whole: the cache shows the views above it (the label on
// the fill) as they were, and restored under the new view they were covered by it.
TEST_F(SectorOperations, AViewEnteringASectorEmptiesItsCache)
{
    CView* a = view("main.a");
    CView* b = view("main.b");
    const struct {
        const char* name;
        CAreaRect from, to;
        int32_t column;
    } moves[] = {{"from nothing", {10, 10, 0, 40}, {10, 10, 40, 40}, 0},
                 {"into the next column", {10, 10, 40, 40}, {200, 10, 80, 40}, 1}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        map->moveView(a, {10, 10, 40, 40}, move.from);
        CSector* sector = map->getSector(move.column, 0);
        sector->mStaticLayers.clear();
        sector->mStaticLayers.append(b);
        map->moveView(a, move.from, move.to);
        EXPECT_TRUE(isFiled(move.column, a));
        EXPECT_TRUE(sector->mStaticLayers.isEmpty()) << "the cache shows the sector without the view";
        map->moveView(a, move.to, {10, 10, 40, 40});
    }
}

TEST_F(SectorOperations, TheHitTestTakesLeftAndTopEdgesAndTheLaterFiledView)
{
    const struct {
        double x, y;
        const char* found;
    } points[] = {{10, 10, "a"},    {29.9, 49.9, "a"}, {30, 20, "b"},    {50, 20, "b"},
                  {70, 20, "main"}, {20, 50, "main"},  {-0.4, 20, ""}, {599.9, 199.9, "main"}};
    for (const auto& point : points) {
        auto* found = dynamic_cast<CProbeView*>(map->findHintView(point.x, point.y, false, false));
        EXPECT_EQ(found ? found->name() : std::string(), point.found) << point.x << ", " << point.y;
    }
}

} // namespace
} // namespace shareddatatest
