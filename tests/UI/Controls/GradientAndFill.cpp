// Gradients and colour fills judged on the pixels of a render pass of a window without a native
// window: the RGB rows through three colours, the multiplier rows over a picture of known pixels
// at draw opacities 1, 0.5 and 0, factors far outside 0 .. 1, and the fill's built and unbuilt
// colour. The gradient straddles the border of two sectors (240 pixels tall in this window).
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "Other/Colour/CColor.h"
#include "UI/Controls/CColorFill.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr int kWidth = 40, kHeight = 200; // the gradient's
constexpr int kGradientTop = 100, kGradientWindowHeight = 300; // where the gradient starts in the window
constexpr std::uint32_t kUnder = 0xffc8d564; // red 200, green 213, blue 100

class GradientAndFill : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        addImageSet("under", "pic", {{kWidth, kHeight}}, 4, [](int, int) { return kUnder; });
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // A gradient of the attributes at kGradientTop, above a picture of kUnder when asked.
    bool draw(const std::string& attributes, bool isOverPicture)
    {
        const std::string under = isOverPicture
            ? R"(<ui:picture name="p" width="40" height="200" placement="overlay" image-set="shared::under" image-set-range="pic"/>)"
            : "";
        mRoot = load(
            "", R"(width="40" height="300")",
            R"(<ui:view name="spacer" width="40" height="100" placement="top"/><ui:view name="box" width="40" height="200" placement="top">)"
                + under + R"(<ui:gradient-base name="g" width="40" height="200" placement="overlay" )" + attributes
                + "/></ui:view>");
        if (!mRoot)
            return false;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, kWidth, kGradientWindowHeight);
        mPass->run();
        return true;
    }
    std::uint32_t gradientRow(int y) { return rowColour(kGradientTop + y); }
    // 0xRRGGBB of the window pixel; every pixel of a row is checked to be the same.
    std::uint32_t rowColour(int y)
    {
        const CLinearBitmap& bitmap = mPass->windowBitmap();
        const std::uint8_t* row = bitmap.getPixels() + y * bitmap.getStride();
        const std::uint32_t first = std::uint32_t(row[2]) << 16 | std::uint32_t(row[1]) << 8 | row[0];
        for (int x = 1; x < kWidth; ++x)
            EXPECT_EQ(std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 1]) << 8 | row[4 * x], first)
                << y;
        return first;
    }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(GradientAndFill, RgbRowsRunThroughTheThreeColours)
{
    ASSERT_TRUE(
        draw(R"(is-rgb-mode="true" color-top="0xa95928" color-center="0x512208" color-bottom="0xe1c8b4")", false));
    const struct {
        int row;
        std::uint32_t colour;
    } rows[] = {
        {0, 0xa95928},   {50, 0x7d3e18}, // t 0.25: the mean of top and centre, (89 + 34) / 2 = 61.5 rounded up
        {100, 0x512208}, // t 0.5
        {150, 0x99755e}, // t 0.75
        {199, 0xe0c6b2}, // u 0.99: close to the bottom colour
    };
    for (const auto& row : rows)
        EXPECT_EQ(gradientRow(row.row), row.colour) << row.row;
    // Every row follows t = row / height, across the sectors.
    auto channel = [](double a, double b, double u) { return std::uint32_t(std::floor(a * (1 - u) + b * u + 0.5)); };
    for (int y = 0; y < kHeight; ++y) {
        const double t = y / double(kHeight);
        const bool upper = t < 0.5;
        const double u = upper ? 2 * t : 2 * t - 1;
        const std::uint32_t a = upper ? 0xa95928 : 0x512208, b = upper ? 0x512208 : 0xe1c8b4;
        std::uint32_t expected = 0;
        for (int shift : {16, 8, 0})
            expected |= channel((a >> shift) & 255, (b >> shift) & 255, u) << shift;
        EXPECT_EQ(gradientRow(y), expected) << y;
    }
    // Absent colours paint black; a draw opacity of 0 paints nothing.
    ASSERT_TRUE(draw(R"(is-rgb-mode="true")", true));
    EXPECT_EQ(gradientRow(100), 0u);
    ASSERT_TRUE(draw(R"(is-rgb-mode="true" color-top="0xa95928" draw-opacity="0")", true));
    EXPECT_EQ(gradientRow(0), kUnder & 0xffffff);
    ASSERT_TRUE(draw(R"(is-rgb-mode="true" color-top="0xa95928" draw-opacity="0.3")", true));
    EXPECT_EQ(gradientRow(0), 0xa95928u) << "the draw opacity does not weaken the colours";
}

TEST_F(GradientAndFill, MultiplierRowsScaleWhatLiesBeneath)
{
    const struct {
        const char* attributes;
        std::uint32_t top, middle; // rows 0 and 100
    } cases[] = {
        // F = trunc(1.2 x 65536): 200 -> 239, 213 -> 255 (capped), 100 -> 119.
        {R"(mult-top="1.0" mult-center="1.2" mult-bottom="1.0")", 0xc8d564, 0xefff77},
        // At draw opacity 0.5 the factor is 1.1: trunc(72089.6) drops the fraction, so blue 100 gives
        // 109, not 110.
        {R"(mult-top="1.0" mult-center="1.2" mult-bottom="1.0" draw-opacity="0.5")", 0xc8d564, 0xdbea6d},
        {R"(mult-top="1.0" mult-center="1.2" mult-bottom="1.0" draw-opacity="0")", 0xc8d564, 0xc8d564},
        {R"(mult-top="0.8")", 0x9faa4f, 0}, // trunc(0.8 x 65536); absent multipliers are 0: black
        // Factors far outside are clamped before they become integers: black below 0, capped above,
        // black for NaN (the infinite centre times a weight of 0 at the top).
        {R"(mult-top="-5" mult-center="1e300")", 0, 0xffffff},
        {R"(mult-top="-1e300" mult-center="1e309")", 0, 0xffffff},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(draw(c.attributes, true));
        EXPECT_EQ(gradientRow(0), c.top) << c.attributes;
        EXPECT_EQ(gradientRow(100), c.middle) << c.attributes;
    }
    ASSERT_TRUE(draw(R"(mult-top="1.0" mult-center="1.2" mult-bottom="1.0")", true));
    EXPECT_EQ(gradientRow(kHeight - 1), 0xc8d564u) << "a factor just above 1 leaves these channels as they were";
}

TEST_F(GradientAndFill, AColourFillPaintsItsBuiltColourOrWhite)
{
    mRoot = load("", R"(width="40" height="200")", R"(<ui:color-fill name="f" width="40" height="100"/>)");
    ASSERT_NE(mRoot, nullptr);
    mPass = std::make_unique<CTestRenderPass>(*mRoot, kWidth, kGradientWindowHeight);
    mPass->run();
    EXPECT_EQ(rowColour(50), 0xffffffu);
    EXPECT_EQ(rowColour(150), 0u) << "outside its area";
    auto* fill = find<CColorFill>(mRoot, "main.f");
    ASSERT_NE(fill, nullptr);
    fill->getColor().buildGradient(255, 0, 0, 0.5, 1.0, 0);
    fill->invalidate();
    mPass->run();
    const std::uint8_t* entry = fill->getColor().getTable() + 4 * 255;
    EXPECT_EQ(rowColour(50), std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[1]) << 8 | entry[0]);
    EXPECT_EQ(rowColour(50) >> 16, 255u) << "pure red at the top of its table";
}

} // namespace
} // namespace controltest
