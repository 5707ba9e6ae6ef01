// The area a copy to the device transfers: widened to the grid, kept inside the bitmap.
#include "UI/Drawing/GridCopyArea.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using qlx::CIntRect;

TEST(GridCopyArea, WidensToTheGridInsideTheBitmap)
{
    const struct {
        const char* name;
        CIntRect placement, rect;
        int grid;
        CIntRect expected;
    } cases[] = {
        {"touching edge copies nothing", {0, 0, 20, 20}, {20, 0, 5, 5}, 1, {0, 0, 0, 0}},
        {"grid 5 widens 7..10 to 5..10", {0, 0, 20, 20}, {7, 0, 3, 20}, 5, {5, 0, 5, 20}},
        {"grid 1 keeps the overlap", {4, 6, 10, 10}, {0, 0, 8, 9}, 1, {4, 6, 4, 3}},
        {"grid 2 on the grid", {0, 0, 20, 20}, {3, 3, 5, 5}, 2, {2, 2, 6, 6}},
        // A bitmap placed off the grid: widening stops at its edges instead of reading before or past it.
        {"placement off the grid", {3, 5, 7, 7}, {0, 0, 40, 40}, 4, {3, 5, 7, 7}},
        {"right edge off the grid", {0, 0, 10, 10}, {5, 5, 5, 5}, 4, {4, 4, 6, 6}},
        {"a request to the end of the range", {0, 0, 20, 20}, {5, 5, INT32_MAX, INT32_MAX}, 1, {5, 5, 15, 15}},
        {"a placement at negative coordinates", {-3, 0, 20, 20}, {0, 0, 10, 10}, 2, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const CIntRect area = qlx::gridCopyArea(c.placement, c.rect, c.grid);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(area.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ((std::vector<int>{area.x, area.y, area.width, area.height}),
                  (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.name;
    }
}

} // namespace
