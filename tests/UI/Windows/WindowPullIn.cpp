// Where a window lying mostly outside its monitor is brought back to, on a 1920 x 1040 work area.
#include "UI/Windows/CWindowRenderer.h"

#include <gtest/gtest.h>

namespace qlx {
namespace {

TEST(WindowPullIn, OnlyWindowsMostlyOutsideMove)
{
    const CPixelRect work{0, 0, 1920, 1040};
    // 1870 + 200 = 2070 puts 150 of 200 pixels past 1920, so x becomes 1920 - 200 = 1720; at 1820
    // exactly half is past and the window stays. The top edge is stricter: y = -10 hides a tenth
    // and still moves. 1600 exceeds 80 % of 1920 (1536), so that window stays.
    const struct {
        const char* name;
        CPixelRect window;
        bool moves;
        double x, y;
    } cases[] = {
        {"three quarters beyond the right edge", {1870, 100, 200, 100}, true, 1720, 100},
        {"half beyond the right edge", {1820, 100, 200, 100}, false, 0, 0},
        {"top above the work area", {100, -10, 200, 100}, true, 100, 0},
        {"more than two thirds below", {100, 1010, 200, 100}, true, 100, 940},
        {"more than two thirds left", {-150, 100, 200, 100}, true, 0, 100},
        {"wider than 80 % of the work area", {1700, 100, 1600, 100}, false, 0, 0},
        {"inside", {10, 10, 200, 100}, false, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        double x = -1, y = -1;
        EXPECT_EQ(CWindowRenderer::findPullInPosition(test.window, work, x, y), test.moves);
        if (test.moves) {
            EXPECT_DOUBLE_EQ(x, test.x);
            EXPECT_DOUBLE_EQ(y, test.y);
        }
    }
}

TEST(WindowPullIn, AWorkAreaAwayFromTheOrigin)
{
    // A monitor left of the primary one.
    double x = 0, y = 0;
    // The window spans -2300 to -1900, so 380 of its 400 pixels lie left of the work area. It
    // returns to that area's own edge, not to 0, and y is kept.
    EXPECT_TRUE(CWindowRenderer::findPullInPosition({-2300, 35, 400, 300}, {-1920, 0, 1920, 1040}, x, y));
    EXPECT_DOUBLE_EQ(x, -1920);
    EXPECT_DOUBLE_EQ(y, 35);
}

} // namespace
} // namespace qlx
