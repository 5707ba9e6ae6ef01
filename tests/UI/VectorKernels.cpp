// The AVX2 form of the strokes and the filled graph equal to the generic form byte for byte, over
// tables of shapes: brush sizes around the 32-byte step, sub-pixel counts, spacings that leave gaps
// in the coverage rows, odd bitmap widths, clips, offsets and opacities.
#include "DrawingSupport.h"

#include "UI/Drawing/CStrokeBrush.h"
#include "UI/Drawing/CVectorShape.h"
#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/VectorKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace drawingtest;
using qlx::CIntRect;
using qlx::CLinearBitmap;
using qlx::CStrokeBrush;
using qlx::CVectorShape;
using qlx::SVectorPoint;

constexpr int kPatternWidth = 61, kPatternHeight = 37;

// Draws with both forms into bitmaps of the same pattern and compares them; whether the drawing
// changed the pattern.
template <class Draw>
bool formsEqual(unsigned seed, Draw draw, const char* what)
{
    CLinearBitmap generic, avx2;
    EXPECT_EQ(generic.resize(kPatternWidth, kPatternHeight, true), nullptr);
    EXPECT_EQ(avx2.resize(kPatternWidth, kPatternHeight, true), nullptr);
    fillPattern(generic, seed);
    fillPattern(avx2, seed);
    {
        const qlx::pixels::CScopedVectorKernels form(qlx::pixels::genericVectorKernels());
        draw(generic);
    }
    {
        const qlx::pixels::CScopedVectorKernels form(qlx::pixels::avx2VectorKernels());
        draw(avx2);
    }
    EXPECT_EQ(bitmapBytes(avx2), bitmapBytes(generic)) << what << " " << seed;
    CLinearBitmap pattern;
    EXPECT_EQ(pattern.resize(kPatternWidth, kPatternHeight, true), nullptr);
    fillPattern(pattern, seed);
    return bitmapBytes(generic) != bitmapBytes(pattern);
}

// Random tile bytes, a quarter of them 0 .. 3 around the visibility threshold.
CStrokeBrush randomBrush(int size, int subPixelBits, double spacing, std::mt19937& random)
{
    CStrokeBrush brush;
    brush.mSize = size;
    brush.mSubPixelBits = subPixelBits;
    brush.mOrigin = size / 2.0;
    brush.mSpacing = spacing;
    const int stride = size << subPixelBits;
    brush.mMask.allocate(stride * stride);
    for (int i = 0; i < stride * stride; ++i)
        brush.mMask[i] = std::uint8_t(random() % 4 == 0 ? random() % 4 : random());
    return brush;
}

TEST(VectorKernels, StrokesAvx2EqualGeneric)
{
    if (!qlx::pixels::hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    const qlx::CColor color = makeColor(40, 170, 230, 0.85);
    const struct {
        int size;
        int subPixelBits;
        double spacing;
    } brushes[] = {{1, 0, 1.0},   {3, 2, 1.0},  {5, 1, 9.0},  {7, 3, 0.5},  {16, 2, 1.0},
                   {17, 0, 40.0}, {31, 2, 3.0}, {32, 1, 1.0}, {33, 2, 1.0}, {40, 0, 12.0}};
    const CIntRect clips[] = {{0, 0, kPatternWidth, kPatternHeight}, {3, 2, 41, 29}, {20, 11, 1, 13}};
    std::mt19937 random(17);
    int round = 0, drawn = 0;
    for (const auto& b : brushes)
        for (const CIntRect& clip : clips)
            for (double opacity : {0.3, 1.0}) {
                const CStrokeBrush brush = randomBrush(b.size, b.subPixelBits, b.spacing, random);
                // Points partly outside the bitmap, so that segments are clipped and stamps reach the edges.
                std::vector<SVectorPoint> points;
                for (int i = 0, n = 2 + round % 9; i < n; ++i)
                    points.push_back(
                        {double(int(random() % 9000)) / 100.0 - 15, double(int(random() % 6000)) / 100.0 - 12});
                CVectorShape shape;
                shape.mPoints = points.data();
                shape.mCount = int(points.size());
                shape.mColor = &color;
                shape.mColorIndex = 180;
                shape.mOpacity = opacity;
                shape.mBrush = &brush;
                const int offsetX = round % 3 - 1, offsetY = round % 5 - 2;
                drawn += formsEqual(
                    round + 1,
                    [&](CLinearBitmap& bitmap) {
                        // Twice: the second stroke starts again from empty rows.
                        bitmap.strokePolyline(shape, offsetX, offsetY, clip);
                        bitmap.strokePolyline(shape, offsetY, offsetX, clip);
                    },
                    "polyline");
                ++round;
            }
    // The cases draw, not only agree on nothing drawn.
    EXPECT_GT(drawn, round * 3 / 4);

    // A graph through an external mask, whose last tile rows end at the mask's last byte.
    for (const auto& b : brushes) {
        const CStrokeBrush own = randomBrush(b.size, b.subPixelBits, b.spacing, random);
        const int stride = b.size << b.subPixelBits;
        const std::vector<std::uint8_t> external(own.mMask.data(), own.mMask.data() + stride * stride);
        CStrokeBrush brush = own;
        brush.mExternalMask = external.data();
        std::vector<SVectorPoint> samples;
        for (int x = -20; x < kPatternWidth + 20; ++x)
            samples.push_back({x + 0.3, double(int(random() % 5000)) / 100.0 - 6});
        CVectorShape shape;
        shape.mPoints = samples.data();
        shape.mCount = int(samples.size());
        shape.mColor = &color;
        shape.mOpacity = 0.9;
        shape.mBrush = &brush;
        EXPECT_TRUE(formsEqual(
            b.size,
            [&](CLinearBitmap& bitmap) {
                bitmap.strokeGraph(shape, 0, 0, {5, 0, 50, kPatternHeight});
            },
            "graph"));
    }
}

TEST(VectorKernels, FillGraphAvx2EqualsGeneric)
{
    if (!qlx::pixels::hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    const qlx::CColor color = makeColor(220, 90, 30);
    const struct {
        bool isOpacityRamp;
        bool isSoftLine;
        bool isBetweenGraphs;
        double opacity;
    } kinds[] = {{false, false, false, 1.0}, {false, false, false, 0.6}, {false, true, false, 1.0},
                 {false, true, false, 0.45}, {false, false, true, 1.0},  {false, true, true, 0.7},
                 {true, false, false, 1.0},  {true, true, false, 0.8}};
    const CIntRect clips[] = {{0, 0, kPatternWidth, kPatternHeight}, {7, 3, 43, 30}, {2, 5, 9, 1}};
    std::mt19937 random(23);
    int round = 0, drawn = 0;
    for (const auto& kind : kinds)
        for (const CIntRect& clip : clips)
            for (double peak : {0.0, 0.35, 1.0}) {
                // Samples beyond the clip's rows, and graphs shorter than the clip (a last group of
                // fewer than eight columns), starting left of it or inside.
                const int count = 10 + int(random() % 70), firstX = int(random() % 30) - 15;
                std::vector<SVectorPoint> upper, lower;
                for (int i = 0; i < count; ++i) {
                    upper.push_back({firstX + i + 0.5, double(int(random() % 5000)) / 100.0 - 8});
                    lower.push_back({firstX + i + 0.5, upper.back().y + double(int(random() % 2000)) / 100.0 - 4});
                }
                CVectorShape shape;
                shape.mPoints = upper.data();
                shape.mSecondPoints = lower.data();
                shape.mCount = count;
                shape.mColor = &color;
                shape.mColorIndex = 210;
                shape.mOpacity = kind.opacity;
                shape.mAreaHeight = 30;
                shape.mAreaTop = -2;
                shape.mRampEdgeValue = 0.25;
                shape.mRampPeakValue = 1.1;
                shape.mPeakPosition = peak;
                shape.mIsOpacityRamp = kind.isOpacityRamp;
                shape.mIsSoftLine = kind.isSoftLine;
                shape.mIsBetweenGraphs = kind.isBetweenGraphs;
                const int offsetX = round % 7 - 3, offsetY = round % 4 - 1;
                drawn += formsEqual(
                    round + 1, [&](CLinearBitmap& bitmap) { bitmap.fillGraph(shape, offsetX, offsetY, clip); },
                    "fillGraph");
                ++round;
            }
    EXPECT_GT(drawn, round * 3 / 4);
}

} // namespace
