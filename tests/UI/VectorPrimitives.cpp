// The vector primitives against rasterisers of the test's own: thin lines against the closed form
// of the midpoint line, brushed strokes against stamps maxed into a plain coverage picture, graph
// lines by connectivity, and filled graphs by worked ramp values.
#include "DrawingSupport.h"

#include "UI/Drawing/CStrokeBrush.h"
#include "UI/Drawing/CVectorShape.h"
#include "UI/Drawing/PixelKernelsScalar.h"

#include "support/DiscBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace drawingtest;
using qlx::CIntRect;
using qlx::CLinearBitmap;
using qlx::CStrokeBrush;
using qlx::CVectorShape;
using qlx::SVectorPoint;
using qlx::pixels::blendByte;

// The reference rasterisers below use these sizes directly, so they work for bitmaps of this size
// and no other.
constexpr int kCanvasWidth = 48, kCanvasHeight = 32;

// A bitmap to draw into. Seed 0 leaves it zeroed; another seed fills it with a pattern that
// depends on the seed alone, so two canvases of the same seed start equal and can be compared
// after different ways of drawing.
struct CCanvas {
    CLinearBitmap bitmap;
    explicit CCanvas(unsigned seed = 0)
    {
        EXPECT_EQ(bitmap.resize(kCanvasWidth, kCanvasHeight, true), nullptr);
        if (seed)
            fillPattern(bitmap, seed);
    }
};

// The shape keeps pointers to the points and the colour and copies neither, so both must outlive
// it; a temporary vector must not be passed. Colour index 200 matches the getEntryOrWhite(200)
// with which the tests look up the expected bytes.
CVectorShape shapeOf(const std::vector<SVectorPoint>& points, const qlx::CColor& color, double opacity)
{
    CVectorShape shape;
    shape.mPoints = points.data();
    shape.mCount = int(points.size());
    shape.mColor = &color;
    shape.mOpacity = opacity;
    shape.mColorIndex = 200;
    return shape;
}

// --- thin polylines -------------------------------------------------------------------------

// Pixels of a segment between pixel ends by the closed form of the midpoint line (ties toward the
// end), without the last pixel unless keepLast.
std::vector<std::pair<int, int>> linePixels(int x0, int y0, int x1, int y1, bool keepLast)
{
    // Works on absolute lengths along the longer axis and puts the signs back at the end, so
    // mirrored segments give mirrored pixels. From (0,0) to (4,2) the result is (0,0), (1,1),
    // (2,1), (3,2), and (4,2) too with keepLast.
    const int dx = x1 - x0, dy = y1 - y0;
    const bool isXMajor = std::abs(dx) > std::abs(dy);
    const int major = std::abs(isXMajor ? dx : dy), minor = std::abs(isXMajor ? dy : dx);
    const int majorSign = (isXMajor ? dx : dy) < 0 ? -1 : 1, minorSign = (isXMajor ? dy : dx) < 0 ? -1 : 1;
    std::vector<std::pair<int, int>> pixels;
    // Leaving out the last pixel avoids plotting a shared corner twice, as the next segment begins
    // there. A segment of no length still gives one pixel.
    const int count = keepLast ? major + 1 : std::max(major, 1);
    for (int i = 0; i < count; ++i) {
        const int along = majorSign * i;
        // This is i x minor / major rounded to the nearest integer in whole numbers, halves
        // upward: for i = 1, minor 2 and major 4 it is (4 + 4) / 8 = 1. The test for zero avoids a
        // division by zero when both ends are the same pixel.
        const int across = major ? minorSign * ((2 * i * minor + major) / (2 * major)) : 0;
        pixels.push_back(isXMajor ? std::make_pair(x0 + along, y0 + across) : std::make_pair(x0 + across, y0 + along));
    }
    return pixels;
}

TEST(ThinPolyline, FollowsTheMidpointLine)
{
    const qlx::CColor color = makeColor(200, 120, 40);
    const std::uint8_t* entry = color.getEntryOrWhite(200);
    // The fixed seed makes every run draw the same shapes, so a reported round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // The points are generated from this clip so that their pixels fall inside it: columns 2
        // to 43 of the clip's 2 to 44, rows 3 to 26 of its 3 to 27. The reference can therefore do
        // without clipping.
        const CIntRect clip = {2, 3, kCanvasWidth - 5, kCanvasHeight - 7};
        std::vector<SVectorPoint> points;
        for (int i = 0, n = 2 + round % 5; i < n; ++i)
            points.push_back({clip.x + 0.5 + random() % (clip.width - 1) + (random() % 100) / 200.0,
                              clip.y + 0.5 + random() % (clip.height - 1) + (random() % 100) / 200.0});
        // Even rounds replace pixels, odd rounds blend at half weight, where plotting a pixel
        // twice gives a different byte from plotting it once.
        const bool isOpaque = round % 2 == 0;
        const double opacity = isOpaque ? 1.0 : 0.5;
        CCanvas ours(round + 1), expected(round + 1);
        ours.bitmap.drawPolyline(shapeOf(points, color, opacity), 0, 0, clip);

        // Counts how often each pixel is hit by the whole polyline. A count is enough and the
        // order does not matter, since all hits blend the same colour.
        std::map<std::pair<int, int>, int> plots;
        std::pair<int, int> last;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            // An end belongs to the pixel that contains it, found by rounding down and not to the
            // nearest.
            const int x0 = int(std::floor(points[i].x)), y0 = int(std::floor(points[i].y));
            const int x1 = int(std::floor(points[i + 1].x)), y1 = int(std::floor(points[i + 1].y));
            for (const auto& p : linePixels(x0, y0, x1, y1, false))
                ++plots[p];
            // After the loop this is the end of the whole polyline, which none of the segments
            // above has plotted as its own end.
            last = {x1, y1};
        }
        for (const auto& [p, count] : plots) {
            std::uint8_t* pixel = expected.bitmap.pixelAt(p.first, p.second);
            for (int k = 0; k < count; ++k)
                for (int c = 0; c < 3; ++c)
                    pixel[c] = isOpaque ? entry[c] : blendByte(pixel[c], entry[c], 16384);
            // Opaque drawing also sets the alpha byte, while blending changes the three colour
            // bytes alone.
            if (isOpaque)
                pixel[3] = 255;
        }
        // The polyline's end is added as a single extra plot, on top of any earlier hits. Its
        // alpha is not touched here, even when opaque, and the byte comparison below depends on
        // that.
        std::uint8_t* final = expected.bitmap.pixelAt(last.first, last.second);
        for (int c = 0; c < 3; ++c)
            final[c] = isOpaque ? entry[c] : blendByte(final[c], entry[c], 16384);
        ASSERT_EQ(bitmapBytes(ours.bitmap), bitmapBytes(expected.bitmap)) << "round " << round;
    }
}

TEST(ThinPolyline, EdgeCases)
{
    const qlx::CColor white; // no table: white
    const CIntRect all = {0, 0, kCanvasWidth, kCanvasHeight};
    // One point draws nothing; a zero-length segment plots its pixel, then again as the final one.
    CCanvas one, zero;
    // Both ends of the second list round down to pixel (5, 5), so the segment has no length in
    // pixels though its coordinates differ.
    const std::vector<SVectorPoint> single = {{5.5, 5.5}}, dot = {{5.5, 5.5}, {5.7, 5.2}};
    one.bitmap.drawPolyline(shapeOf(single, white, 0.5), 0, 0, all);
    EXPECT_EQ(bitmapBytes(one.bitmap), bitmapBytes(CCanvas().bitmap));
    zero.bitmap.drawPolyline(shapeOf(dot, white, 0.5), 0, 0, all);
    // Nested, because the second blend starts from the first one's result; doubling the weight
    // would not give the same byte. The alpha expected below stays 0.
    const std::uint8_t twice = blendByte(blendByte(0, 255, 16384), 255, 16384);
    EXPECT_EQ(pixelOf(zero.bitmap, 5, 5), (Bytes{twice, twice, twice, 0}));

    // Ending in the last column: the end pixel is plotted in the segment and as the final pixel.
    CCanvas edge;
    // The segment ends in column 47. Its neighbour in column 46 is checked as well and must have
    // been blended once, so the double plot is confined to the end.
    const std::vector<SVectorPoint> toEdge = {{40.5, 10.5}, {kCanvasWidth - 0.5, 10.5}};
    edge.bitmap.drawPolyline(shapeOf(toEdge, white, 0.5), 0, 0, all);
    EXPECT_EQ(pixelOf(edge.bitmap, kCanvasWidth - 1, 10)[0], twice);
    EXPECT_EQ(pixelOf(edge.bitmap, kCanvasWidth - 2, 10)[0], blendByte(0, 255, 16384));

    // A segment crossing the clip changes nothing outside it.
    CCanvas crossing(3), reference(3);
    const CIntRect clip = {10, 8, 12, 9};
    // All three points lie outside the clip, yet the segments pass through it, so a segment must
    // not be dropped just because its ends are outside.
    const std::vector<SVectorPoint> across = {{-20.0, -5.0}, {70.0, 40.0}, {30.0, -10.0}};
    crossing.bitmap.drawPolyline(shapeOf(across, white, 1.0), 0, 0, clip);
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (!(x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height)) {
                ASSERT_EQ(pixelOf(crossing.bitmap, x, y), pixelOf(reference.bitmap, x, y)) << x << "," << y;
            }
    // Without this check the loop above would also pass if nothing had been drawn at all.
    EXPECT_NE(bitmapBytes(crossing.bitmap), bitmapBytes(reference.bitmap));
}

// --- graph lines ----------------------------------------------------------------------------

// The rows [top, end) drawn in each column, read from the changed pixels.
std::vector<std::pair<int, int>> columnRuns(const CLinearBitmap& drawn, const CLinearBitmap& before)
{
    // Equal bounds mean an empty column. A run reaches from the first to the last changed row, so
    // a gap inside a column is not noticed, and neither is a pixel drawn in the colour it already
    // had.
    std::vector<std::pair<int, int>> runs(kCanvasWidth, {0, 0});
    for (int x = 0; x < kCanvasWidth; ++x)
        for (int y = 0; y < kCanvasHeight; ++y)
            if (pixelOf(drawn, x, y) != pixelOf(before, x, y)) {
                // The first changed row sets both bounds; later rows move the end only.
                if (runs[x].first == runs[x].second)
                    runs[x] = {y, y + 1};
                else
                    runs[x].second = y + 1;
            }
    return runs;
}

TEST(GraphLine, JoinsSamplesByHalfSteps)
{
    const qlx::CColor white;
    const CIntRect all = {0, 0, kCanvasWidth, kCanvasHeight};
    // Rows 2, 2, 6, 3 from column 4 on (offset 3, 1): each column reaches halfway to its neighbours.
    const std::vector<SVectorPoint> samples = {{1.2, 1.4}, {2.0, 0.6}, {3.0, 5.2}, {4.0, 1.9}};
    // With the offset the y values are 2.4, 1.6, 6.2 and 2.9, rounded to the rows 2, 2, 6 and 3.
    // The x values go to columns 4 to 7.
    CCanvas graph;
    graph.bitmap.drawGraphLine(shapeOf(samples, white, 1.0), 3, 1, all);
    const auto runs = columnRuns(graph.bitmap, CCanvas().bitmap);
    EXPECT_EQ(runs[4], std::make_pair(2, 3));
    // The next sample is at row 6, halfway is row 4, and the end is exclusive: rows 2 and 3 belong
    // to this column and the next one goes on at 4. The two columns meet without sharing a row.
    EXPECT_EQ(runs[5], std::make_pair(2, 4));
    EXPECT_EQ(runs[6], std::make_pair(4, 7));
    // Between rows 6 and 3 the halfway point is 4.5, taken as 4. This column covers rows 3 and 4
    // and the one before it begins at 4.
    EXPECT_EQ(runs[7], std::make_pair(3, 5));
    EXPECT_EQ(runs[8], std::make_pair(0, 0));

    // Random graphs: every sample's pixel is drawn, neighbouring columns touch (8-connected), and a
    // clipped draw equals the unclipped one inside the clip.
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        std::vector<SVectorPoint> points;
        // One sample for each column, with y from -0.5 to 31.49, so that each rounds to a row on
        // the canvas, 0 to 31.
        for (int x = 0; x < kCanvasWidth; ++x)
            points.push_back({double(x), double(random() % (kCanvasHeight * 100)) / 100.0 - 0.5});
        CCanvas whole, clipped;
        whole.bitmap.drawGraphLine(shapeOf(points, white, 1.0), 0, 0, all);
        const CIntRect clip = {int(random() % 20), int(random() % 10), 20, 15};
        clipped.bitmap.drawGraphLine(shapeOf(points, white, 1.0), 0, 0, clip);
        const auto r = columnRuns(whole.bitmap, CCanvas().bitmap);
        for (int x = 0; x < kCanvasWidth; ++x) {
            // Adding a half and truncating is rounding to the nearest row; the sum is not negative
            // here, so truncation does not pull values upward.
            const int row = int(std::trunc(points[x].y + 0.5));
            ASSERT_TRUE(row >= r[x].first && row < r[x].second) << "column " << x;
            if (x > 0) {
                // The ends are exclusive, so an end equal to the neighbour's start means pixels
                // that touch at a corner. Both directions are tested because the line may rise or
                // fall.
                ASSERT_TRUE(r[x].first <= r[x - 1].second && r[x - 1].first <= r[x].second) << "column " << x;
            }
        }
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x) {
                const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
                // Inside the clip the bytes must match the unclipped drawing, so clipping may cut
                // the half steps but not shift them. Outside, the canvas must still be zero.
                ASSERT_EQ(pixelOf(clipped.bitmap, x, y), inside ? pixelOf(whole.bitmap, x, y) : Bytes(4, 0));
            }
    }

    // A graph starting right of the clip draws nothing.
    CCanvas right;
    const std::vector<SVectorPoint> far = {{30.0, 5.0}, {31.0, 6.0}};
    right.bitmap.drawGraphLine(shapeOf(far, white, 1.0), 0, 0, {0, 0, 20, kCanvasHeight});
    EXPECT_EQ(bitmapBytes(right.bitmap), bitmapBytes(CCanvas().bitmap));
}

// --- brushed strokes ------------------------------------------------------------------------

using testsupport::discBrush;

// Stamps maxed into a plain coverage picture (no row extents), then blended as the composite does.
void referenceStroke(CLinearBitmap& bitmap, const std::vector<SVectorPoint>& points, const CStrokeBrush& brush,
                     int offsetX, int offsetY, const CIntRect& clip, const std::uint8_t* colour, int factor)
{
    // The mask is one square picture holding a c x c tile for each sub-pixel position, 1 << d
    // tiles in each direction; stride is the length of its rows in bytes.
    const int c = brush.mSize, d = brush.mSubPixelBits, stride = c << d;
    // The picture has a margin of 16 pixels on each side, so stamps that overlap the canvas edge
    // need no bounds check. Points must stay near enough to the canvas for their stamps to fit the
    // margin.
    std::vector<int> coverage(std::size_t(kCanvasWidth + 32) * (kCanvasHeight + 32), 0);
    auto stamp = [&](long long x, long long y) {
        // Coordinates have 20 fraction bits, and this keeps the top d of them. With d = 2, 10.3
        // becomes 41: pixel 10 and tile 1.
        const long long fx = x >> (20 - d), fy = y >> (20 - d);
        const int px = int(fx & ((1 << d) - 1)), py = int(fy & ((1 << d) - 1));
        for (int k = 0; k < c; ++k)
            for (int i = 0; i < c; ++i) {
                int& at = coverage[std::size_t((fy >> d) + k) * (kCanvasWidth + 32) + std::size_t((fx >> d) + i)];
                // The larger value wins and nothing is added, so overlapping stamps do not darken
                // the stroke. The index first finds the tile, then the byte in it: for c = 3, d =
                // 1 and tile (1, 1) the start is 3 x (1 + 6) = 21, row 3 and column 3 of the mask.
                at = std::max<int>(at, brush.mMask[c * (px + py * stride) + k * stride + i]);
            }
    };
    // Adds the margin and subtracts the brush's origin, so the brush's own origin, not its top
    // left corner, lands on the point.
    const double shift = 16 - brush.mOrigin;
    for (std::size_t s = 0; s + 1 < points.size(); ++s) {
        const double x0 = points[s].x + offsetX + shift, y0 = points[s].y + offsetY + shift;
        const double x1 = points[s + 1].x + offsetX + shift, y1 = points[s + 1].y + offsetY + shift;
        // The number of steps grows with the length and shrinks with the spacing: length 10 at
        // spacing 2 gives 18.5, taken as 18. At least one step is made, so a segment of no length
        // still leaves a stamp and the division below is defined.
        const int n = std::max(1, int(std::floor(std::hypot(x1 - x0, y1 - y0) * 3.7 / brush.mSpacing)));
        // The step is rounded to fixed point once and then multiplied, while positions are rounded
        // down. Computing each position afresh in floating point could pick another tile and break
        // the byte comparison.
        const long long stepX = std::llround((x1 - x0) * 1048576.0 / n),
                        stepY = std::llround((y1 - y0) * 1048576.0 / n);
        // The end is left out, since the next segment starts with a stamp there.
        for (int j = 0; j < n; ++j)
            stamp((long long)std::floor(x0 * 1048576.0) + j * stepX, (long long)std::floor(y0 * 1048576.0) + j * stepY);
        // The last segment has no successor, so its end is stamped here.
        if (s + 2 == points.size())
            stamp((long long)std::floor(x1 * 1048576.0), (long long)std::floor(y1 * 1048576.0));
    }
    for (int y = clip.y; y < clip.y + clip.height; ++y)
        for (int x = clip.x; x < clip.x + clip.width; ++x) {
            const int v = coverage[std::size_t(y + 16) * (kCanvasWidth + 32) + std::size_t(x + 16)];
            // Coverage of 2 or less leaves the pixel as it was. Blending happens once for each
            // pixel after all stamps are in, which keeps the opacity even where the stroke crosses
            // itself.
            if (v > 2)
                for (int ch = 0; ch < 4; ++ch)
                    bitmap.pixelAt(x, y)[ch] = blendByte(bitmap.pixelAt(x, y)[ch], colour[ch], factor * v);
        }
}

TEST(Stroke, EqualsStampsMaxedIntoAPicture)
{
    const qlx::CColor color = makeColor(30, 160, 220, 0.8);
    const std::uint8_t* entry = color.getEntryOrWhite(200);
    // The fourth byte is 255 and is blended like the others, so a stroke moves the alpha towards
    // opaque, unlike a blended thin line.
    const std::uint8_t colour[4] = {entry[0], entry[1], entry[2], 255};
    std::mt19937 random(5);
    for (int round = 0; round < 30; ++round) {
        // The cycles of 6, 3 and 5 vary the brush size from 3 to 8, the sub-pixel bits from 0 to 2
        // and the spacing from 0.8 to 2.8.
        const CStrokeBrush brush = discBrush(3 + round % 6, round % 3, 0.8 + (round % 5) * 0.5);
        std::vector<SVectorPoint> points;
        // Inside the stamp box: no clipping of segments.
        for (int i = 0, n = 2 + round % 6; i < n; ++i)
            points.push_back({double(random() % 4000) / 100.0 + 2, double(random() % 2400) / 100.0 + 2});
        CVectorShape shape = shapeOf(points, color, 0.9);
        shape.mBrush = &brush;
        // The clip always ends inside the canvas, at most at column 39 and row 27, so the
        // reference may address all its pixels.
        const CIntRect clip = {int(random() % 10), int(random() % 8), 30, 20};
        CCanvas ours(round + 9), expected(round + 9);
        ours.bitmap.strokePolyline(shape, 1, 2, clip);
        // The weight factor joins the shape's opacity with the colour's own 0.8: 128 x 0.9 x 0.8 =
        // 92.16, rounded to 92.
        referenceStroke(expected.bitmap, points, brush, 1, 2, clip, colour, int(std::lround(128 * 0.9 * 0.8)));
        ASSERT_EQ(bitmapBytes(ours.bitmap), bitmapBytes(expected.bitmap)) << "round " << round;
        // A second stroke into the same bitmap starts from empty rows.
        ours.bitmap.strokePolyline(shape, 1, 2, clip);
        // The reference builds a new coverage picture on each call and blends it over the first
        // result. Coverage left behind by the first stroke in the bitmap under test would show up
        // as a difference.
        referenceStroke(expected.bitmap, points, brush, 1, 2, clip, colour, int(std::lround(128 * 0.9 * 0.8)));
        ASSERT_EQ(bitmapBytes(ours.bitmap), bitmapBytes(expected.bitmap)) << "round " << round;
    }
}

TEST(Stroke, CoverageThresholdsAndWeights)
{
    const qlx::CColor white;
    // The same point twice makes one segment of no length, which is the way to get a single dot;
    // one point alone draws nothing, as checked further down.
    const std::vector<SVectorPoint> dot = {{10.0, 10.0}, {10.0, 10.0}};
    // Full coverage gives 128 x 255 = 32640 of 32768, so white over black ends at 254 and not at
    // 255. An opacity of 3 gives the same 254: it is limited to 1.
    const struct {
        int coverage;
        double opacity;
        std::uint8_t expected;
    } cases[] = {{2, 1.0, 0},
                 {3, 1.0, blendByte(0, 255, 128 * 3)},
                 {255, 1.0, 254},
                 {255, 3.0, 254},
                 {255, 0.5, blendByte(0, 255, 64 * 255)}};
    for (const auto& c : cases) {
        CStrokeBrush brush;
        brush.mSize = 1;
        brush.mMask.allocate(1);
        brush.mMask[0] = std::uint8_t(c.coverage);
        CVectorShape shape = shapeOf(dot, white, c.opacity);
        shape.mBrush = &brush;
        CCanvas canvas;
        canvas.bitmap.strokePolyline(shape, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
        EXPECT_EQ(pixelOf(canvas.bitmap, 10, 10)[1], c.expected) << c.coverage << " at " << c.opacity;
    }
    // One point strokes nothing; strokes reaching past the bitmap stay inside the clip.
    const CStrokeBrush brush = discBrush(7, 2, 3.0);
    const std::vector<SVectorPoint> single = {{10.0, 10.0}}, wild = {{-100.0, -50.0}, {200.0, 90.0}, {-3.0, 40.0}};
    CCanvas none, edges;
    CVectorShape shape = shapeOf(single, white, 1.0);
    shape.mBrush = &brush;
    none.bitmap.strokePolyline(shape, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(bitmapBytes(none.bitmap), bitmapBytes(CCanvas().bitmap));
    shape = shapeOf(wild, white, 1.0);
    // shapeOf returned a new shape, so the brush has to be set again.
    shape.mBrush = &brush;
    edges.bitmap.strokePolyline(shape, 0, 0, {4, 4, 20, 10});
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (x < 4 || x >= 24 || y < 4 || y >= 14) {
                ASSERT_EQ(pixelOf(edges.bitmap, x, y), Bytes(4, 0));
            }
    EXPECT_NE(bitmapBytes(edges.bitmap), bitmapBytes(CCanvas().bitmap));
}

TEST(Stroke, GraphCullsOnlySamplesThatCannotReachTheClip)
{
    const qlx::CColor color = makeColor(250, 90, 10);
    const CStrokeBrush brush = discBrush(5, 2, 2.0);
    std::mt19937 random(3);
    std::vector<SVectorPoint> samples;
    // There are 180 samples, one for each column, while the clip spans 20 columns, so a good part
    // of the graph is far enough away to be left out.
    for (int x = -60; x < 120; ++x)
        samples.push_back({x + 0.25, 8 + double(random() % 1500) / 100.0});
    CVectorShape shape = shapeOf(samples, color, 1.0);
    shape.mBrush = &brush;
    const CIntRect clip = {12, 2, 20, 28};
    CCanvas graph(4), polyline(4);
    graph.bitmap.strokeGraph(shape, 0, 0, clip);
    polyline.bitmap.strokePolyline(shape, 0, 0, clip);
    // The polyline serves as reference. A sample just outside the clip still matters, as the brush
    // reaches in from it and the segment to its neighbour may cross the border.
    EXPECT_EQ(bitmapBytes(graph.bitmap), bitmapBytes(polyline.bitmap));
    EXPECT_NE(bitmapBytes(graph.bitmap), bitmapBytes(CCanvas(4).bitmap));
    CCanvas right(4);
    // The offset moves the first sample to 140.25, well right of the clip, which ends at column
    // 32.
    right.bitmap.strokeGraph(shape, 200, 0, clip);
    EXPECT_EQ(bitmapBytes(right.bitmap), bitmapBytes(CCanvas(4).bitmap));
}

// --- filled graphs --------------------------------------------------------------------------

TEST(FillGraph, ColourRampUnderTheGraph)
{
    const qlx::CColor color = makeColor(200, 100, 50);
    const std::uint8_t* entry = color.getEntryOrWhite(200);
    // A flat graph above the clip; the ramp falls from 1 at the top (peak position 0) to 0 at row 10,
    // or rises from 0 to 1 at row 10 (peak position 1): rows take round(colour x value).
    const std::vector<SVectorPoint> flat = {{0.0, -3.0}, {1.0, -3.0}, {2.0, -3.0}};
    // The three samples at row -3 leave the whole clip under the graph, so each row shows the ramp
    // value alone.
    for (double peak : {0.0, 1.0}) {
        CVectorShape shape = shapeOf(flat, color, 1.0);
        shape.mAreaHeight = 10;
        shape.mRampEdgeValue = 0.0;
        shape.mRampPeakValue = 1.0;
        shape.mPeakPosition = peak;
        CCanvas canvas;
        // Offset 5 puts the samples in columns 5 to 7. Columns 4 and 8 are checked below to show
        // that the fill does not extend past the first or last sample.
        canvas.bitmap.fillGraph(shape, 5, 0, {0, 0, kCanvasWidth, 10});
        for (int y = 0; y < 10; ++y) {
            // Rounded from the exact ramp value; an exact tie may go either way by the summed slope.
            const int tenths = peak == 0 ? 10 - y : y;
            const Bytes pixel = pixelOf(canvas.bitmap, 6, y);
            // Compared in tenths to stay in whole numbers: a difference of 5 is half a colour
            // step. For a byte of 45 at three tenths, 13.5, both 13 and 14 pass.
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(10 * pixel[c] - entry[c] * tenths), 5) << "peak " << peak << " row " << y;
            EXPECT_EQ(pixel[3], 255);
        }
        EXPECT_EQ(pixelOf(canvas.bitmap, 4, 3), Bytes(4, 0));
        EXPECT_EQ(pixelOf(canvas.bitmap, 8, 3), Bytes(4, 0));
    }

    // Between two graphs at rows 2 and 6: rows 3 to 6, in one constant colour; soft line fading.
    const std::vector<SVectorPoint> upper = {{0.0, 2.0}, {1.0, 2.0}}, lower = {{0.0, 6.0}, {1.0, 6.0}};
    // The count comes from the upper graph and the lower one has as many samples. Both vectors
    // must outlive the shape, which keeps pointers to them.
    CVectorShape between = shapeOf(upper, color, 1.0);
    between.mSecondPoints = lower.data();
    between.mIsBetweenGraphs = true;
    between.mAreaHeight = 10;
    CCanvas canvas;
    canvas.bitmap.fillGraph(between, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
    const Bytes solid = {entry[0], entry[1], entry[2], 255};
    // The upper graph's own row is left out and the lower graph's row is filled, so areas stacked
    // on a common graph neither overlap nor leave a gap.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(pixelOf(canvas.bitmap, 1, y), y >= 3 && y <= 6 ? solid : Bytes(4, 0)) << y;

    CVectorShape soft = shapeOf(lower, color, 1.0);
    soft.mAreaHeight = 10;
    soft.mIsSoftLine = true;
    CCanvas line;
    line.bitmap.fillGraph(soft, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
    // The line's row 6 at weight 32767 (the weight from 1.0), the rows below filled.
    EXPECT_EQ(pixelOf(line.bitmap, 0, 6)[0], blendByte(0, entry[0], 32767));
    EXPECT_EQ(pixelOf(line.bitmap, 0, 9), solid);
    EXPECT_EQ(pixelOf(line.bitmap, 0, 5), Bytes(4, 0));
}

// Ramp values beyond 1 saturate each channel on its own; an area of no height makes the slopes
// infinite: the first row then takes the whole colour, the rows after it (infinity less infinity)
// none.
TEST(FillGraph, RampProductsAreLimitedToTheirRange)
{
    const qlx::CColor color = makeColor(200, 100, 50);
    const std::uint8_t* entry = color.getEntryOrWhite(200);
    const std::vector<SVectorPoint> flat = {{0.0, -3.0}, {1.0, -3.0}};
    const struct {
        const char* what;
        double areaHeight, areaTop, edge, peak, position;
        int row;
        double value; // of the row's ramp
    } cases[] = {{"value 3", 10, 0, 3, 3, 0.5, 4, 3}, {"infinite slope, first row", 0, 20, 1, 0, 1, 0, INFINITY},
                 {"infinite slope, later row", 0, 20, 1, 0, 1, 5, 0}};
    // Each case looks at one row of a graph that lies above the clip, so the row is filled
    // whatever its ramp value, and a value of 0 shows as opaque black instead of an untouched
    // pixel.
    for (const auto& test : cases) {
        CVectorShape shape = shapeOf(flat, color, 1.0);
        shape.mAreaHeight = test.areaHeight;
        shape.mAreaTop = test.areaTop;
        shape.mRampEdgeValue = test.edge;
        shape.mRampPeakValue = test.peak;
        shape.mPeakPosition = test.position;
        CCanvas canvas;
        canvas.bitmap.fillGraph(shape, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
        Bytes expected(4, 255);
        // Limiting after the multiplication lets a strong channel stop at 255 while a weaker one
        // still grows, for instance 50 x 3 = 150. With an infinite value any channel above zero
        // becomes 255.
        for (int c = 0; c < 3; ++c)
            expected[c] = std::uint8_t(std::min(255.0, test.value == 0 ? 0.0 : std::round(entry[c] * test.value)));
        EXPECT_EQ(pixelOf(canvas.bitmap, 0, test.row), expected) << test.what;
    }
}

TEST(FillGraph, OpacityRampBetweenGraphAndPeak)
{
    const qlx::CColor color = makeColor(10, 200, 90);
    const std::uint8_t* entry = color.getEntryOrWhite(200);
    const std::uint8_t colour[4] = {entry[0], entry[1], entry[2], 255};
    // Peak row 6 of a 12-row area: opacity 1 there, 0 at the edges; a graph at row 2 fills rows 3..5
    // toward the peak, one at row 9 rows 6..9.
    for (double row : {2.0, 9.0}) {
        const std::vector<SVectorPoint> flat = {{0.0, row}, {1.0, row}};
        CVectorShape shape = shapeOf(flat, color, 1.0);
        shape.mIsOpacityRamp = true;
        shape.mAreaHeight = 12;
        shape.mRampEdgeValue = 0.0;
        shape.mRampPeakValue = 1.0;
        shape.mPeakPosition = 0.5;
        // Both start from the same pattern, as over a blank canvas a wrong weight could go
        // unnoticed in part of the channels.
        CCanvas canvas(2), expected(2);
        canvas.bitmap.fillGraph(shape, 0, 0, {0, 0, kCanvasWidth, kCanvasHeight});
        // A graph above the peak skips its own row and stops before the peak row; one below starts
        // at the peak row and includes its own. The peak row is therefore filled by the lower kind
        // alone.
        const int from = row < 6 ? 3 : 6, to = row < 6 ? 6 : 10;
        for (int y = from; y < to; ++y) {
            const double value = 1 - std::abs(y - 6) / 6.0;
            // Row 3 has the value 0.5 and the weight 16384. The peak row would have 32768 and is
            // limited to 32767, the largest weight used.
            const int weight = std::min<int>(32767, int(std::lround(value * 32768)));
            for (int c = 0; c < 4; ++c)
                expected.bitmap.pixelAt(0, y)[c] = blendByte(expected.bitmap.pixelAt(0, y)[c], colour[c], weight);
        }
        // All rows are compared, so the ones outside the filled range must still hold the pattern.
        for (int y = 0; y < kCanvasHeight; ++y)
            EXPECT_EQ(pixelOf(canvas.bitmap, 0, y), pixelOf(expected.bitmap, 0, y)) << "graph " << row << " row " << y;
    }
}

TEST(VectorPrimitives, TableByKind)
{
    EXPECT_EQ(CLinearBitmap::vectorPrimitive(1), &CLinearBitmap::drawGraphLine);
    EXPECT_EQ(CLinearBitmap::vectorPrimitive(2), &CLinearBitmap::fillGraph);
    EXPECT_EQ(CLinearBitmap::vectorPrimitive(3), &CLinearBitmap::drawPolyline);
    EXPECT_EQ(CLinearBitmap::vectorPrimitive(4), &CLinearBitmap::strokeGraph);
    EXPECT_EQ(CLinearBitmap::vectorPrimitive(5), &CLinearBitmap::strokePolyline);
    const qlx::CColor white;
    const std::vector<SVectorPoint> line = {{1.0, 1.0}, {20.0, 9.0}};
    // Numbers outside 1 to 5 also give a function that can be called and draws nothing, so a
    // caller may use the result without testing for null.
    for (int kind : {0, 6, -1}) {
        CCanvas canvas;
        (canvas.bitmap.*CLinearBitmap::vectorPrimitive(kind))(shapeOf(line, white, 1.0), 0, 0,
                                                              {0, 0, kCanvasWidth, kCanvasHeight});
        EXPECT_EQ(bitmapBytes(canvas.bitmap), bitmapBytes(CCanvas().bitmap)) << kind;
    }
}

} // namespace
