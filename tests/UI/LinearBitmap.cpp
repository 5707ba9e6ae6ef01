// The bitmap's sizing, fills, XOR, copies, blits and blends: the worked weights and the clipping of
// blits.
#include "DrawingSupport.h"

#include "UI/Drawing/CLinearBitmap.h"

#include <gtest/gtest.h>

namespace {

using namespace drawingtest;
using qlx::CIntRect;
using qlx::CLinearBitmap;

// Checks CLinearBitmap on bitmaps small enough to work out by hand. A bitmap starts without
// pixels, so the tests first call resize, where nullptr means success and a last argument of true
// gives a new buffer of zeros. They then set known bytes, run an operation and compare pixels,
// often outside the rectangle as well as inside. Copy targets may skip the resize, since copyFrom
// and copyRect take over the source's size.
TEST(LinearBitmap, ResizeKeepsPixelsAtTheSameSizeAndEmptiesOnAZeroSide)
{
    CLinearBitmap bitmap;
    EXPECT_EQ(bitmap.getPixels(), nullptr);
    ASSERT_EQ(bitmap.resize(5, 3, true), nullptr);
    EXPECT_EQ(bitmapBytes(bitmap), Bytes(60, 0));
    EXPECT_EQ(bitmap.getStride(), 20);
    bitmap.getPixels()[7] = 9;
    const std::uint8_t* buffer = bitmap.getPixels();
    // An unchanged size keeps the buffer and its bytes even with true passed, so byte 7 is still
    // 9.
    ASSERT_EQ(bitmap.resize(5, 3, true), nullptr);
    EXPECT_EQ(bitmap.getPixels(), buffer);
    EXPECT_EQ(bitmap.getPixels()[7], 9);
    for (const auto& [width, height] : {std::pair{0, 100}, std::pair{100, 0}}) {
        ASSERT_EQ(bitmap.resize(width, height, false), nullptr);
        EXPECT_EQ(bitmap.getPixels(), nullptr);
        EXPECT_EQ(bitmap.getWidth() + bitmap.getHeight() + bitmap.getStride(), 0);
        // Gives the second round a buffer to release, and shows that an emptied bitmap can be
        // sized again.
        ASSERT_EQ(bitmap.resize(2, 2, true), nullptr);
        EXPECT_NE(bitmap.getPixels(), nullptr);
    }
}

// Weights count in 1/32768, and a byte's change rounds down, so rising and falling bytes differ:
// at 129 the change is 255 * 129 / 32768 = 1.004, which takes 0 to 1 but 255 to 253. At one half,
// both directions meet at 127.
TEST(LinearBitmap, FillWeightsAndColours)
{
    const qlx::CColor red = makeColor(255, 0, 0);
    const qlx::CColor halfRed = makeColor(255, 0, 0, 0.5);
    const qlx::CColor tableless;
    // Entry 255 of the table starts at byte 4 * 255 = 1020; the written alpha is expected to be
    // 255.
    const Bytes redEntry = {red.getTable()[1020], red.getTable()[1021], red.getTable()[1022], 255};
    const Bytes white = {255, 255, 255, 255};
    const Bytes start = {0, 255, 0, 0};
    const struct {
        const char* name;
        const qlx::CColor& color;
        int index;
        double opacity;
        Bytes expected;
    } cases[] = {
        {"weight 128 draws nothing", red, 255, 128.4 / 32768, start},
        {"weight 129 blends", red, 255, 129.0 / 32768, {0, 253, 1, 1}},
        {"weight 32640 writes exactly", red, 255, 32639.5 / 32768, redEntry},
        {"half weight moves alpha too", red, 255, 0.5, {0, 127, 127, 127}},
        {"colour opacity counts", halfRed, 255, 1.0, {0, 127, 127, 127}},
        {"index 256 is white", red, 256, 1.0, white},
        {"index -1 is white", red, -1, 1.0, white},
        {"a colour without table is white", tableless, 3, 1.0, white},
    };
    for (const auto& c : cases) {
        CLinearBitmap bitmap;
        ASSERT_EQ(bitmap.resize(3, 2, true), nullptr);
        // Only row 1 gets the start colour; row 0 stays zero, which the last check of the loop
        // relies on.
        for (int x = 0; x < 3; ++x)
            std::memcpy(bitmap.pixelAt(x, 1), start.data(), 4);
        bitmap.fillRect({1, 1, 2, 1}, c.color, c.index, c.opacity);
        EXPECT_EQ(pixelOf(bitmap, 1, 1), c.expected) << c.name;
        EXPECT_EQ(pixelOf(bitmap, 2, 1), c.expected) << c.name;
        EXPECT_EQ(pixelOf(bitmap, 0, 1), start) << c.name << ": outside the rectangle";
        EXPECT_EQ(pixelOf(bitmap, 1, 0), Bytes(4, 0)) << c.name << ": outside the rectangle";
    }
}

TEST(LinearBitmap, EmptyRectanglesDrawNothingAndXorTwiceRestores)
{
    CLinearBitmap bitmap;
    ASSERT_EQ(bitmap.resize(19, 5, false), nullptr);
    fillPattern(bitmap, 3);
    const Bytes before = bitmapBytes(bitmap);
    bitmap.fillRect({2, 2, 0, 3}, makeColor(1, 2, 3), 255, 1.0);
    bitmap.xorRect({2, 2, 4, 0}, 1, 2, 3, 4);
    EXPECT_EQ(bitmapBytes(bitmap), before);
    bitmap.xorRect({1, 1, 17, 3}, 0xFF, 0x0F, 0xF0, 0x01);
    // The first value after the rectangle goes to byte 3 of a pixel and the last to byte 0. Pixel
    // (1, 1) lies one row of 19 * 4 bytes plus 4 bytes into the buffer.
    EXPECT_EQ(bitmap.pixelAt(1, 1)[3], before[19 * 4 + 4 + 3] ^ 0xFF);
    EXPECT_EQ(bitmap.pixelAt(1, 1)[0], before[19 * 4 + 4] ^ 0x01);
    bitmap.xorRect({1, 1, 17, 3}, 0xFF, 0x0F, 0xF0, 0x01);
    EXPECT_EQ(bitmapBytes(bitmap), before);
}

TEST(LinearBitmap, BlendWeights)
{
    const struct {
        double opacity;
        // 0.0039 * 32768 = 127.8 is too faint to draw, while 0.00394 gives 129 and 253. 0.996
        // gives 32637 and stops at 1; 0.99608 gives 32640 and reaches 0. Opacities beyond 0 and 1
        // act like the nearer end.
        int expected; // destination byte 255 moved toward source byte 0
    } cases[] = {{0.0039, 255}, {0.00394, 253}, {0.5, 127}, {0.996, 1}, {0.99608, 0}, {3.0, 0}, {-0.5, 255}};
    for (const auto& c : cases) {
        CLinearBitmap target, source;
        ASSERT_EQ(target.resize(4, 2, false), nullptr);
        ASSERT_EQ(source.resize(4, 2, true), nullptr);
        std::memset(target.getPixels(), 255, 32);
        target.blend(source, c.opacity, {1, 0, 3, 2});
        EXPECT_EQ(int(target.pixelAt(1, 1)[3]), c.expected) << c.opacity << ": alpha moves too";
        EXPECT_EQ(int(target.pixelAt(3, 0)[0]), c.expected) << c.opacity;
        EXPECT_EQ(int(target.pixelAt(0, 0)[0]), 255) << c.opacity << ": outside the rectangle";
    }
    CLinearBitmap target, other;
    ASSERT_EQ(target.resize(4, 2, false), nullptr);
    // One row taller than the target: with differing sizes blend changes nothing, even for a
    // rectangle that fits both.
    ASSERT_EQ(other.resize(4, 3, true), nullptr);
    std::memset(target.getPixels(), 255, 32);
    target.blend(other, 0.5, {0, 0, 4, 2});
    target.blend(other, 0.5, {0, 0, 0, 2});
    EXPECT_EQ(bitmapBytes(target), Bytes(32, 255));
}

TEST(LinearBitmap, CopiesTakeTheSourceSize)
{
    CLinearBitmap source;
    ASSERT_EQ(source.resize(6, 4, false), nullptr);
    fillPattern(source, 5);
    CLinearBitmap whole;
    whole.copyFrom(source);
    EXPECT_EQ(bitmapBytes(whole), bitmapBytes(source));

    CLinearBitmap same;
    ASSERT_EQ(same.resize(6, 4, true), nullptr);
    // A target that already has the source's size is filled in place, so pointers to its pixels
    // stay valid.
    const std::uint8_t* buffer = same.getPixels();
    same.copyFrom(source);
    EXPECT_EQ(same.getPixels(), buffer);
    EXPECT_EQ(bitmapBytes(same), bitmapBytes(source));

    CLinearBitmap part;
    // The target gets the full 6 x 4 size, not 3 x 2, and the copied pixels keep their source
    // coordinates.
    part.copyRect(source, {2, 1, 3, 2});
    ASSERT_EQ(part.getWidth(), 6);
    ASSERT_EQ(part.getHeight(), 4);
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x)
            EXPECT_EQ(pixelOf(part, x, y), pixelOf(source, x, y)) << x << ", " << y;
}

TEST(LinearBitmap, BlitClipsToThisBitmap)
{
    CLinearBitmap source;
    ASSERT_EQ(source.resize(8, 8, false), nullptr);
    fillPattern(source, 11);
    // In source coordinates: columns 2 to 5, rows 2 to 4. An offset is added to reach the target,
    // so "inside" ends exactly at the 7 x 6 target's last column and row, while "left" lands on
    // columns -2 to 1 and keeps two.
    const CIntRect sourceRect = {2, 2, 4, 3};
    const struct {
        const char* name;
        int offsetX, offsetY;
    } cases[] = {{"inside", 1, 1},     {"left", -4, 0},      {"top", 0, -3},       {"right", 3, 0},
                 {"bottom", 0, 3},     {"wholly left", -6, 0}, {"wholly below", 0, 5}, {"corner", -3, -4}};
    for (const auto& c : cases) {
        CLinearBitmap target;
        ASSERT_EQ(target.resize(7, 6, true), nullptr);
        target.blit(source, c.offsetX, c.offsetY, sourceRect);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) {
                // Maps the target pixel back to its source pixel; those from outside the rectangle
                // must still hold the zeros of the resize.
                const int sx = x - c.offsetX, sy = y - c.offsetY;
                const bool inside = sx >= sourceRect.x && sx < sourceRect.x + sourceRect.width && sy >= sourceRect.y &&
                                    sy < sourceRect.y + sourceRect.height;
                EXPECT_EQ(pixelOf(target, x, y), inside ? pixelOf(source, sx, sy) : Bytes(4, 0))
                    << c.name << " at " << x << ", " << y;
            }
    }
}

} // namespace
