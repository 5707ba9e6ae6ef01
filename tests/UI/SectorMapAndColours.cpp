// The sector grid's worked sizes, colour-name composition in a palette and the integer intersection.
#include "Other/Colour/CPaletteData.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Views/CDrawRect.h"
#include "UI/Windows/CSectorMap.h"

#include <gtest/gtest.h>

namespace qlx {
namespace {

// Checks sector grids, slot colours and rectangle intersections against worked values. The grid
// tests resize a CSectorMap and read its members: the sector size, the counts and the dirty list
// that a new grid fills. The colour tests join a palette and a slot set, which composes a name
// from prefix, slot and state and looks it up in the palette; colours are compared by address.
TEST(SectorMap, GridOfTheWorkedWindows)
{
    // In the first case 1001 / 240 needs 5 columns and the last shows 1001 - 4 x 240 = 41; 700 /
    // 150 needs 5 rows, the last with 700 - 4 x 150 = 100.
    const struct {
        double width, height, scale;
        int32_t sectorWidth, sectorHeight, columns, rows, lastValidWidth, lastValidHeight;
    } cases[] = {
        {1001, 700, 1.5, 240, 150, 5, 5, 41, 100},
        {300, 500, 1, 144, 240, 3, 3, 12, 20},
        {500, 500, 1, 240, 144, 3, 4, 20, 68},
        {1, 1, 1, 240, 144, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        CSectorMap map;
        map.resize(nullptr, c.width, c.height, c.scale);
        EXPECT_EQ(map.mSectorWidth, c.sectorWidth) << c.width;
        EXPECT_EQ(map.mSectorHeight, c.sectorHeight) << c.width;
        ASSERT_EQ(map.mColumnCount, c.columns) << c.width;
        ASSERT_EQ(map.mRowCount, c.rows) << c.width;
        const CSector* last = map.getSector(c.columns - 1, c.rows - 1);
        EXPECT_EQ(last->mValidRect.width, c.lastValidWidth) << c.width;
        EXPECT_EQ(last->mValidRect.height, c.lastValidHeight) << c.width;
        EXPECT_EQ(map.mDirtySectors.count(), c.columns * c.rows);
    }
}

TEST(SectorMap, SameGridOnlyMovesTheLastColumnAndMarksNothing)
{
    CSectorMap map;
    map.resize(nullptr, 1000, 500, 1);
    // Empties the list the first resize filled, so the count at the end belongs to the second.
    map.mDirtySectors.clear();
    map.resize(nullptr, 1010, 500, 1);
    EXPECT_EQ(map.mColumnCount, 5);
    EXPECT_EQ(map.getSector(4, 0)->mValidRect.width, 50);
    EXPECT_EQ(map.mDirtySectors.count(), 0);
}

TEST(SectorMap, RangesOfThinAndOutsideRectangles)
{
    CSectorMap map;
    map.resize(nullptr, 1000, 500, 1);
    int32_t c0, c1, r0, r1;
    // A first index above the last means an empty range: a width this small touches no sector.
    map.getSectorRange({10, 10, 0.000009, 50}, c0, c1, r0, r1);
    EXPECT_GT(c0, c1);
    // Wholly left of the map, yet clamped to column 0 and not empty; y from 10 to 210 spans rows 0
    // and 1.
    map.getSectorRange({-500, 10, 20, 200}, c0, c1, r0, r1);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r1, 1);
}

TEST(ColorSlotSet, NamesComposeFromPrefixSlotAndState)
{
    CPaletteData palette;
    for (const char* name : {"Panel", "Panel_Hover", "ScrollerBarEdge_Hilite", "PanelBorder_Hilite"})
        palette.addColor(name);
    CColorSlotSet set("test");
    set.setRootColors(&set);
    set.setPalette(&palette);
    set.setNamePrefix("Panel");
    EXPECT_EQ(set.getSlotColor(0), palette.findColor("Panel", 0));
    set.setState("Hover");
    EXPECT_EQ(set.getSlotColor(0), palette.findColor("Panel_Hover", 0));
    // The leading slash leaves the prefix out: with "Panel" in front the name would be
    // "PanelPanelBorder_Hilite".
    set.setSlotName(1, "/PanelBorder");
    set.setState("Hilite");
    EXPECT_EQ(set.composeName(set.getSlotName(1), set.getCurrentState()), CFlexString("PanelBorder_Hilite"));
    EXPECT_EQ(set.getSlotColor(1), palette.findColor("PanelBorder_Hilite", 0));
    set.setNamePrefix("ScrollerBar");
    set.setSlotName(0, "Edge");
    EXPECT_EQ(set.getSlotColor(0), palette.findColor("ScrollerBarEdge_Hilite", 0));
    // Drawing threads read a state by index, whatever the selection is now.
    const int32_t hover = set.findState("Hover");
    set.setState("");
    EXPECT_EQ(set.composeName(set.getSlotName(0), hover), CFlexString("ScrollerBarEdge_Hover"));
}

TEST(ColorSlotSet, OutsideTheTableGivesTheDefaultColour)
{
    CPaletteData palette;
    CColorSlotSet set("test");
    set.setRootColors(&set);
    set.setPalette(&palette);
    // Names slots 0 to 2, so slot 5 below is outside; "x" is not in the empty palette.
    for (int32_t slot = 0; slot < 3; ++slot)
        set.setSlotName(slot, "x");
    EXPECT_EQ(set.getSlotColor(5), &palette.getDefaultColor());
    EXPECT_FALSE(set.hasColor(0));
}

TEST(IntRect, Intersections)
{
    // Disjoint rectangles give all zeros, not a negative size.
    const struct {
        CIntRect a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, {0, 0, 0, 0}},
        {{2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // Works on a copy, as intersectIntRect writes its result into the first argument.
        CIntRect a = c.a;
        intersectIntRect(a, c.b);
        EXPECT_EQ(a.x, c.expected.x);
        EXPECT_EQ(a.y, c.expected.y);
        EXPECT_EQ(a.width, c.expected.width);
        EXPECT_EQ(a.height, c.expected.height);
    }
}

} // namespace
} // namespace qlx
