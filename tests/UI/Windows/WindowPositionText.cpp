// The stored text of a window position, both ways.
#include "UI/Windows/CWindowRenderer.h"

#include <gtest/gtest.h>

namespace qlx {
namespace {

// Halves move away from zero on both sides: -0.5 gives -1 and 2.5 gives 3, not the even 2. A value
// that rounds to zero from below is written "0", without a minus sign.
TEST(WindowPositionText, CoordinatesRoundHalfAwayFromZero)
{
    const struct {
        double x, y;
        const char* text;
    } cases[] = {{-1200, 35, "-1200 35"}, {200, 26.67, "200 27"}, {-0.5, 0.5, "-1 1"}, {-0.4, 2.5, "0 3"}};
    for (const auto& test : cases)
        EXPECT_EQ(CWindowRenderer::formatWindowPosition(test.x, test.y).toUtf8(), test.text);
}

TEST(WindowPositionText, ExactlyTwoNumbers)
{
    // The number of words decides, not their content: "12 abc" is accepted with y as 0, while one
    // or three words are refused. The prefixes 0x, # and $ each mark hexadecimal, so "#20" is 32.
    const struct {
        const char* text;
        bool isPosition;
        int32_t x, y;
    } cases[] = {
        {"-1200 35", true, -1200, 35}, {"0x10 #20", true, 16, 32}, {"  7   $ff ", true, 7, 255},
        {"12 abc", true, 12, 0},       {"12", false, 0, 0},        {"1 2 3", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        int32_t x = -99, y = -99;
        EXPECT_EQ(CWindowRenderer::parseWindowPosition(test.text, x, y), test.isPosition);
        if (test.isPosition) {
            EXPECT_EQ(x, test.x);
            EXPECT_EQ(y, test.y);
        }
    }
}

} // namespace
} // namespace qlx
