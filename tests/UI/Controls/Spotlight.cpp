// The spotlight over a picture of known pixels in a render pass without a native window: the light
// at the centre and at one radius (26 of 255), the far tint that leaves darker channels and takes 1
// from brighter ones, the lengths in pixels, percentages and at visual scale 2, and the cases that
// must draw nothing or stay within a byte (no brightness, no radius, an amplitude above 1); the
// same light however the window is cut into sectors and clipped; random geometries (centres on
// pixels, between them and anywhere, whose rows and columns the view pairs up) against the light
// worked out pixel by pixel.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Controls/CSpotlightBase.h"

#include "UI/Windows/CSector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr int kSize = 200; // the spotlight's and the picture's; the window is 240 x 300

class Spotlight : public ControlFixture {
protected:
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // A spotlight of these attributes at (20, 30) over a picture of the pixel 0xAARRGGBB.
    bool draw(const std::string& attributes, std::uint32_t under = 0xff000000, double visualScale = 1)
    {
        const std::string set = "under" + std::to_string(under);
        if (mSets.insert(set).second)
            addImageSet(set.c_str(), "pic", {{kSize, kSize}}, 4, [under](int, int) { return under; });
        const std::string size = std::to_string(int(kSize / visualScale));
        mRoot = load(R"(<ui:dynamic-color name="Light" palette="ui.palette" gradient-size="1" tone="ffffff" brightness="0" contrast="0.5" opacity="1"/>)"
                     R"(<ui:dynamic-color name="Grey" palette="ui.palette" gradient-size="1" tone="646464" brightness="0" contrast="0.5" opacity="1"/>)"
                     R"(<ui:dynamic-color name="Faint" palette="ui.palette" gradient-size="1" tone="ffffff" brightness="0" contrast="0.5" opacity="0.5"/>)",
                     R"(width="240" height="300")",
                     R"(<ui:view name="box" placement="overlay" outer-border="L20 T30" width=")" + size + R"(" height=")" + size
                         + R"("><ui:picture name="p" width="100%" height="100%" placement="overlay" image-set="shared::)" + set + R"(" image-set-range="pic"/>)"
                         + R"(<ui:spotlight-base name="spot" width="100%" height="100%" placement="overlay" )" + attributes
                         + "/></ui:view>");
        if (!mRoot)
            return false;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 240, 300, visualScale);
        mPass->run();
        return true;
    }
    // 0xRRGGBB of the window pixel.
    std::uint32_t pixel(int x, int y)
    {
        const CLinearBitmap& bitmap = mPass->windowBitmap();
        const std::uint8_t* bytes = bitmap.getPixels() + y * bitmap.getStride() + 4 * x;
        return std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[0];
    }
    // The same at (x, y) of the spotlight at visual scale 1.
    std::uint32_t at(int x, int y) { return pixel(20 + x, 30 + y); }
    CSpotlightBase* spot() { return find<CSpotlightBase>(mRoot, "main.box.spot"); }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
    std::set<std::string> mSets; // the image sets of the pictures beneath, by their pixel
};

TEST_F(Spotlight, TheLightFallsOffFromTheCentre)
{
    ASSERT_TRUE(draw(R"(color="Light" brightness="1" center-x="100" center-y="80" radius="50")"));
    EXPECT_EQ(at(100, 80), 0xffffffu) << "full strength at the centre";
    // At one radius t = 32.142857 and D = 3434: (3434 x 255) >> 15 = 26.
    EXPECT_EQ(at(150, 80), 0x1a1a1au);
    EXPECT_EQ(at(100, 30), 0x1a1a1au);
    // Beyond 1.764 radii D is 56, too little to lift black: (56 x 255) >> 15 = 0.
    EXPECT_EQ(at(0, 199), 0u);
    EXPECT_EQ(at(189, 80), 0u);
    // The light falls monotonically along a ray.
    for (int x = 101; x < 200; ++x)
        EXPECT_LE(at(x, 80) & 255, at(x - 1, 80) & 255) << x;

    // Half the colour's opacity halves the amplitude.
    ASSERT_TRUE(draw(R"(color="Faint" brightness="1" center-x="100" center-y="80" radius="50")"));
    EXPECT_EQ(at(100, 80), 0x7f7f7fu) << "(16384 x 255) >> 15";
}

TEST_F(Spotlight, TheFarTintKeepsDarkerChannelsAndLowersBrighterOnes)
{
    // Red 200 above the grey's 100 loses 1 (56 x -100 = -5600, shifted down to -1), green 50
    // below it stays (56 x 50 >> 15 = 0), blue 100 equals it.
    ASSERT_TRUE(draw(R"(color="Grey" brightness="1" center-x="0" center-y="0" radius="10")", 0xffc83264));
    EXPECT_EQ(at(150, 150), 0xc73264u);
    EXPECT_EQ(at(199, 199), 0xc73264u);
}

TEST_F(Spotlight, LengthsArePixelsOrPercentages)
{
    const struct {
        const char* attributes;
        double visualScale;
        double centerX, centerY, radius;
    } cases[] = {
        {R"(center-x="50%" center-y="25%" radius="100%")", 1, 100, 50, 200},
        {R"(center-x="50" center-y="25" radius="10")", 1, 50, 25, 10},
        {R"(center-x="50" center-y="25" radius="10")", 2, 100, 50, 20}, // unscaled units times the scale
        {R"(center-x="50%" center-y="50%" radius="50%" use-window-size-center="true")", 1, 120, 150, 100},
        {R"(center-x="abc" center-y="abc%" radius="12.5")", 1, 0, 0, 12.5}, // no number counts as 0
        // Offsets add to the centre (and move the view, as every view's offsets do).
        {R"(center-x="10" center-y="10" offset-x="5" offset-y="7")", 1, 15, 17, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(draw(std::string(R"(color="Light" brightness="1" )") + c.attributes, 0xff000000, c.visualScale));
        EXPECT_DOUBLE_EQ(spot()->getCenterX(), c.centerX) << c.attributes;
        EXPECT_DOUBLE_EQ(spot()->getCenterY(), c.centerY) << c.attributes;
        EXPECT_DOUBLE_EQ(spot()->getRadius(), c.radius) << c.attributes;
    }
    // The centre found is where the light is brightest: the view at (40, 60) at scale 2.
    ASSERT_TRUE(draw(R"(color="Light" brightness="1" center-x="50" center-y="25" radius="10")", 0xff000000, 2));
    EXPECT_EQ(pixel(140, 110), 0xffffffu);
    EXPECT_EQ(pixel(160, 110), 0x1a1a1au) << "one radius, 20 pixels, away";
}

TEST_F(Spotlight, NoLightNoRadiusAndTooMuchLight)
{
    const struct {
        const char* attributes;
        std::uint32_t center, far;
    } cases[] = {
        {R"(color="Light" center-x="100" center-y="100" radius="50")", 0x808080, 0x808080},               // no brightness
        {R"(color="Light" brightness="0" center-x="100" center-y="100" radius="50")", 0x808080, 0x808080},
        {R"(color="Light" brightness="1" center-x="100" center-y="100")", 0x808080, 0x808080},            // no radius: nothing
        {R"(color="Light" brightness="1" center-x="100" center-y="100" radius="-5")", 0x808080, 0x808080},
        // An amplitude far above 1 stays within a byte: white, not a wrapped channel.
        {R"(color="Light" brightness="1e6" center-x="100" center-y="100" radius="50")", 0xffffff, 0xffffff},
        // A negative one darkens, down to black at most.
        {R"(color="Light" brightness="-1e6" center-x="100" center-y="100" radius="50")", 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(draw(c.attributes, 0xff808080));
        EXPECT_EQ(at(100, 100), c.center) << c.attributes;
        EXPECT_EQ(at(199, 0), c.far) << c.attributes;
    }
}

// A brightness so large that the amplitude is no longer a finite number still lights fully (an
// infinite amplitude once counted as unchanged from the first draw's, so no table was made and
// nothing was drawn).
TEST_F(Spotlight, AnInfiniteAmplitudeStillSaturates)
{
    ASSERT_TRUE(draw(R"(color="Light" brightness="1e305" center-x="100" center-y="100" radius="50")", 0xff808080));
    EXPECT_EQ(at(100, 100), 0xffffffu);
    EXPECT_EQ(at(101, 100), 0xffffffu);
    EXPECT_EQ(at(199, 0), 0xffffffu);
}

// The light of a pixel does not depend on the sector that draws it: tiles of odd sizes at odd
// places, each its own bitmap drawn in a clipped part, equal the window drawn whole, for a light
// within the full strength and one beyond it (saturating).
TEST_F(Spotlight, SectorsOfAnySizeDrawTheSameLight)
{
    constexpr int kWidth = 240, kHeight = 300;
    for (const char* brightness : {"0.8", "3"}) {
        ASSERT_TRUE(draw(std::string(R"(color="Grey" center-x="93.3" center-y="71.6" radius="40.2" brightness=")")
                         + brightness + R"(")"));
        std::mt19937 random(17);
        CLinearBitmap noise, whole;
        ASSERT_EQ(noise.resize(kWidth, kHeight, false), nullptr);
        for (int i = 0; i < noise.getStride() * kHeight; ++i)
            noise.getPixels()[i] = std::uint8_t(random());
        whole.copyFrom(noise);
        CSector sector(kWidth, kHeight);
        sector.mTarget = &whole;
        sector.mGridRect = sector.mDrawRect = {0, 0, kWidth, kHeight};
        spot()->draw(sector);
        for (int top = 0; top < kHeight; top += 37)
            for (int left = 0; left < kWidth; left += 53) {
                const int width = std::min(53, kWidth - left), height = std::min(37, kHeight - top);
                CLinearBitmap tile;
                ASSERT_EQ(tile.resize(width, height, false), nullptr);
                tile.blit(noise, -left, -top, {left, top, width, height});
                CSector part(width, height);
                part.mTarget = &tile;
                part.mGridRect = {left, top, width, height};
                part.mDrawRect = {1, 2, width - 1, height - 2}; // clipped: a column and two rows stay as they were
                spot()->draw(part);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const bool isDrawn = x >= 1 && y >= 2;
                        const CLinearBitmap& expected = isDrawn ? whole : noise;
                        ASSERT_EQ(std::memcmp(tile.pixelAt(x, y), expected.pixelAt(left + x, top + y), 4), 0)
                            << "brightness " << brightness << " tile at " << left << ", " << top << " pixel " << x
                            << ", " << y;
                    }
            }
    }
}

// The light pixel by pixel as the spotlight's rule gives it: t from the pixel's distance to the
// centre, the strength interpolated in the fall-off table, each channel moved toward white.
void referenceLight(CLinearBitmap& bitmap, const CIntRect& draw, const CIntRect& grid, double viewLeft, double viewTop,
                    double centerX, double centerY, double radius, double amplitude)
{
    double table[102];
    for (int i = 0; i <= 100; ++i) {
        const double e = 0.07 * i;
        table[i] = amplitude * (11.768513091756 - e)
            / (e * e * e * e + 5.82967906616499 * e * e + 10.6368849774454 * e + 11.768513091756);
    }
    table[101] = table[100];
    const double k = 1.5 / radius, q = 100 * k * k / 7;
    for (int y = draw.y; y < draw.y + draw.height; ++y)
        for (int x = draw.x; x < draw.x + draw.width; ++x) {
            const double dx = grid.x - viewLeft - centerX + x, dy = grid.y - viewTop - centerY + y;
            const double t = std::min(dx * dx * q + dy * dy * q, 100.0);
            const int i = int(t);
            const double f = t - i;
            const double strength = std::clamp((1 - f) * table[i] + f * table[i + 1], -8388608.0, 8388608.0);
            std::uint8_t* pixel = bitmap.pixelAt(x, y);
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = std::uint8_t(std::clamp(pixel[channel] + ((std::int32_t(strength) * (255 - pixel[channel])) >> 15), 0, 255));
        }
}

TEST_F(Spotlight, RandomGeometriesDrawTheLightOfEveryPixel)
{
    std::mt19937 random(23);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    // A centre coordinate on a pixel, halfway between two, or anywhere (inside the window or not).
    const auto coordinate = [&](double extent) {
        const double at = std::floor(uniform(-20, extent + 20));
        switch (random() % 3) {
        case 0: return at;
        case 1: return at + 0.5;
        default: return at + uniform(0, 1);
        }
    };
    for (int round = 0; round < 60; ++round) {
        // Every fifth sector a band wider than the columns the view draws at a time, its centre
        // anywhere along it.
        const bool isBand = round % 5 == 4;
        const int width = isBand ? 2049 + int(random() % 2600) : 1 + int(random() % 240);
        const int height = isBand ? 1 + int(random() % 16) : 1 + int(random() % 300);
        const double centerX = coordinate(isBand ? width : kSize), centerY = coordinate(kSize);
        const double radius = round % 4 == 0 ? uniform(0.2, 3) : uniform(3, isBand ? 1500 : 150);
        const double brightness = std::array{0.8, 1.0, 3.0, -0.4}[random() % 4];
        char attributes[200];
        std::snprintf(attributes, sizeof attributes,
                      R"(color="Light" center-x="%.17g" center-y="%.17g" radius="%.17g" brightness="%.17g")", centerX,
                      centerY, radius, brightness);
        ASSERT_TRUE(draw(attributes));
        ASSERT_EQ(spot()->getCenterX(), centerX) << attributes;
        // A sector anywhere in the 240 x 300 window (a band from its left edge on), clipped anywhere
        // within it.
        const CIntRect grid = {isBand ? 0 : int(random() % (241 - width)), int(random() % (301 - height)), width, height};
        const int least = isBand ? 2049 : 1; // a band's clip still spans more than the columns of a block
        const int clipX = int(random() % (width - least + 1)), clipY = int(random() % height);
        const CIntRect clip = {clipX, clipY, least + int(random() % (width - clipX - least + 1)),
                               1 + int(random() % (height - clipY))};
        CLinearBitmap drawn, expected;
        ASSERT_EQ(drawn.resize(width, height, false), nullptr);
        for (int i = 0; i < drawn.getStride() * height; ++i)
            drawn.getPixels()[i] = std::uint8_t(random());
        expected.copyFrom(drawn);
        CSector sector(width, height);
        sector.mTarget = &drawn;
        sector.mGridRect = grid;
        sector.mDrawRect = clip;
        spot()->draw(sector);
        referenceLight(expected, clip, grid, 20, 30, centerX, centerY, radius, 32768 * brightness);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(std::memcmp(drawn.pixelAt(x, y), expected.pixelAt(x, y), 4), 0)
                    << attributes << " sector " << grid.x << "," << grid.y << " " << width << "x" << height << " clip "
                    << clip.x << "," << clip.y << " " << clip.width << "x" << clip.height << " pixel " << x << ", " << y;
    }
}

} // namespace
} // namespace controltest
