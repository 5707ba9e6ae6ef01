// The vector primitives of CLinearBitmap: thin polylines (Bresenham), graph lines joining one sample
// per column by half-steps, brushed strokes through the coverage buffer, and filled graphs with a
// vertical ramp.
#include "UI/Drawing/CLinearBitmap.h"

#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/CStrokeBrush.h"
#include "UI/Drawing/CStrokeCoverage.h"
#include "UI/Drawing/CVectorShape.h"
#include "UI/Drawing/ClipSegment.h"
#include "UI/Drawing/GraphFill.h"
#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Drawing/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qlx {
namespace {

// Pulls the clip box in on each side so that the floor of a clipped end stays inside the clip:
// with columns 0 to 99 the right edge is 99.99999, which gives column 99, where 100 would give a
// column outside.
constexpr double kEdgeMargin = 1e-5;
using pixels::graph::blendPixel;
using pixels::graph::CGraphColumns;
using pixels::graph::kCoordinateLimit;
using pixels::graph::SGraphSamples;

// Limits the value first, because converting a double beyond the integer's range is undefined. The
// floor, unlike a cast, sends -0.5 to column -1 and not to 0.
std::int32_t toPixel(double value)
{
    return std::int32_t(std::floor(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

std::int32_t clampedWeight(double opacity) { return std::clamp(opacityWeight(opacity), 0, 32767); }

// A ramp product rounded into 0..max; NaN gives 0.
std::int64_t rampEntry(double product, double max)
{
    // std::clamp passes NaN through, since comparisons with it are false, so it has to be tested
    // before.
    return std::isnan(product) ? 0 : roundHalfAway(std::clamp(product, 0.0, max));
}

// The drawing colour: B, G, R of the entry, alpha 255.
void shapeColour(const CVectorShape& shape, std::uint8_t colour[4])
{
    std::memcpy(colour, shape.mColor->getEntryOrWhite(shape.mColorIndex), 3);
    colour[3] = 255;
}

// Sets the pixel, or blends all four bytes below the opaque weight.
void plotPixel(std::uint8_t* pixel, const std::uint8_t* colour, int weight)
{
    if (weight >= CPreparedLayer::kOpaqueWeight)
        std::memcpy(pixel, colour, 4);
    else
        blendPixel(pixel, colour, weight);
}

// The samples of a graph that reach columns [leftColumn, rightColumn) relative to the offset,
// the samples lying on consecutive columns from floor(first x) on.
SGraphSamples graphSamples(const CVectorShape& shape, std::int64_t leftColumn, std::int64_t rightColumn)
{
    SGraphSamples samples;
    if (!shape.mPoints || shape.mCount <= 0)
        return samples;
    const std::int64_t firstColumn = toPixel(shape.mPoints[0].x);
    // With the first sample in column 10, 50 samples and columns 5 to 30 wanted, this keeps
    // samples 0 to 19. A graph wholly to one side gets equal bounds, which callers read as nothing
    // to draw. The 64-bit differences cannot overflow.
    samples.first = std::int32_t(std::clamp<std::int64_t>(leftColumn - firstColumn, 0, shape.mCount));
    samples.end = std::int32_t(std::clamp<std::int64_t>(rightColumn - firstColumn, 0, shape.mCount));
    return samples;
}

// The column the first kept sample is drawn in.
std::int32_t graphFirstColumn(const CVectorShape& shape, SGraphSamples samples, std::int32_t offsetX)
{
    // Needs a non-empty range: for an empty one, first may equal the count and the read would go
    // past the points. Callers therefore compare first with end beforehand.
    return offsetX + toPixel(shape.mPoints[samples.first].x);
}

} // namespace

CLinearBitmap::VectorPrimitive CLinearBitmap::vectorPrimitive(std::int32_t kind)
{
    // The kind is the index into this table, so the order of the entries is part of the interface:
    // 1 is the graph line, 2 the filled graph, 5 the stroked polyline. Other numbers fall back to
    // drawNothing, so the result can be called without a test.
    static constexpr VectorPrimitive kPrimitives[] = {
        &CLinearBitmap::drawNothing,  &CLinearBitmap::drawGraphLine, &CLinearBitmap::fillGraph,
        &CLinearBitmap::drawPolyline, &CLinearBitmap::strokeGraph,   &CLinearBitmap::strokePolyline,
    };
    return kind >= 0 && kind < std::int32_t(std::size(kPrimitives)) ? kPrimitives[kind] : &CLinearBitmap::drawNothing;
}

// Clips each segment by itself and walks the remainder with integer Bresenham steps. Joints are
// plotted once where possible, since a translucent pixel plotted twice would come out too strong.
void CLinearBitmap::drawPolyline(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY,
                                 const CIntRect& clip)
{
    if (shape.mCount < 2 || !shape.mPoints || clip.isEmpty())
        return;
    const std::int32_t weight = opacityWeight(std::clamp(shape.mOpacity, 0.0, 1.0));
    const bool isOpaque = weight >= CPreparedLayer::kOpaqueWeight;
    std::uint8_t colour[4];
    shapeColour(shape, colour);
    // Opaque: the segments' pixels take alpha 255, the final pixel keeps its alpha; translucent:
    // blue, green and red blend, alpha stays.
    auto plot = [&](std::int32_t x, std::int32_t y, bool isFinal) {
        std::uint8_t* pixel = pixelAt(x, y);
        if (!isOpaque) {
            for (int c = 0; c < 3; ++c)
                pixel[c] = pixels::blendByte(pixel[c], colour[c], weight);
        } else {
            std::memcpy(pixel, colour, isFinal ? 3 : 4);
        }
    };
    const SClipBox box = {clip.x + kEdgeMargin, clip.y + kEdgeMargin, clip.x + clip.width - kEdgeMargin,
                          clip.y + clip.height - kEdgeMargin};
    bool lastKept = false;
    std::int32_t lastX = 0, lastY = 0;
    for (std::int32_t i = 0; i + 1 < shape.mCount; ++i) {
        double x0 = shape.mPoints[i].x + offsetX, y0 = shape.mPoints[i].y + offsetY;
        double x1 = shape.mPoints[i + 1].x + offsetX, y1 = shape.mPoints[i + 1].y + offsetY;
        // Clipping moves the four coordinates in place, so the pixel ends below are those of the
        // visible part. After the loop the flag tells whether the last segment left an end to
        // plot.
        lastKept = clipSegment(box, x0, y0, x1, y1);
        if (!lastKept)
            continue;
        std::int32_t x = toPixel(x0), y = toPixel(y0);
        lastX = toPixel(x1);
        lastY = toPixel(y1);
        plot(x, y, false);
        const bool isXMajor = std::abs(lastX - x) > std::abs(lastY - y);
        // References to x and y let one loop serve both directions while plot still receives the
        // plain coordinates. An exact diagonal counts as y-major.
        std::int32_t& majorAt = isXMajor ? x : y;
        std::int32_t& minorAt = isXMajor ? y : x;
        const std::int32_t majorEnd = isXMajor ? lastX : lastY;
        const std::int32_t major = std::abs(isXMajor ? lastX - x : lastY - y);
        const std::int32_t minor = std::abs(isXMajor ? lastY - y : lastX - x);
        const std::int32_t majorStep = (isXMajor ? lastX - x : lastY - y) < 0 ? -1 : 1;
        const std::int32_t minorStep = (isXMajor ? lastY - y : lastX - x) < 0 ? -1 : 1;
        // The segment's last pixel is left to the next segment, unless it lies on the bitmap's edge.
        const bool reachesEdge = majorEnd == 0 || majorEnd == (isXMajor ? mWidth : mHeight) - 1;
        const std::int32_t steps = reachesEdge ? major : major - 1;
        // From (0, 0) to (5, 2) the error starts at 2 x 2 - 5 = -1 and the walk plots (1, 0), (2,
        // 1), (3, 1) and (4, 2), leaving (5, 2) to the next segment. A segment within one pixel
        // has no steps and plots its start alone.
        std::int32_t error = 2 * minor - major;
        for (std::int32_t step = 0; step < steps; ++step) {
            majorAt += majorStep;
            if (error >= 0) {
                minorAt += minorStep;
                error -= 2 * major;
            }
            error += 2 * minor;
            plot(x, y, false);
        }
    }
    if (lastKept)
        plot(lastX, lastY, true);
}

// Draws each column as one vertical run, whose rows CGraphColumns derives from the samples. Unlike
// drawPolyline, a translucent line blends the alpha byte too.
void CLinearBitmap::drawGraphLine(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY,
                                  const CIntRect& clip)
{
    if (clip.isEmpty())
        return;
    // One more column is taken on each side, because the run in a column at the clip's edge
    // depends on its neighbour's sample as well.
    const SGraphSamples samples =
        graphSamples(shape, std::int64_t(clip.x) - offsetX - 1, std::int64_t(clip.x) + clip.width - offsetX + 1);
    if (samples.first >= samples.end)
        return;
    const std::int32_t weight = clampedWeight(shape.mOpacity);
    std::uint8_t colour[4];
    shapeColour(shape, colour);
    CGraphColumns columns(shape.mPoints, samples, offsetY);
    for (std::int32_t x = graphFirstColumn(shape, samples, offsetX); !columns.atEnd() && x < clip.x + clip.width; ++x) {
        // Advances before the test against the clip, so that the runs stay in step with x while
        // columns left of the clip are skipped.
        columns.advance();
        if (x < clip.x)
            continue;
        const std::int32_t top = std::max(columns.top(), clip.y);
        const std::int32_t end = std::min(columns.end(), clip.y + clip.height);
        for (std::int32_t y = top; y < end; ++y)
            plotPixel(pixelAt(x, y), colour, weight);
    }
}

// The buffer is made on the first brushed stroke and kept for later ones. Fitting it on each call
// picks up a changed bitmap size and costs nothing when the size is the same.
CStrokeCoverage& CLinearBitmap::strokeCoverage()
{
    if (!mStrokeCoverage)
        mStrokeCoverage = new CStrokeCoverage;
    mStrokeCoverage->fitTo(mWidth, mHeight);
    return *mStrokeCoverage;
}

void CLinearBitmap::strokeAndComposite(const CVectorShape& shape, std::int32_t first, std::int32_t count,
                                       std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip)
{
    if (!mPixels || !shape.mBrush)
        return;
    CStrokeCoverage& coverage = strokeCoverage();
    // Stroking empties the rows before stamping, so it must come before compositing. The clip
    // plays no part in the stamping; it only limits which pixels are blended.
    coverage.stroke(shape.mPoints + first, count, offsetX, offsetY, *shape.mBrush);
    coverage.composite(mPixels, mStride, clip, *shape.mColor, shape.mColorIndex, shape.mOpacity);
}

void CLinearBitmap::strokePolyline(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY,
                                   const CIntRect& clip)
{
    // A count below 2 needs no test here: the stroke then leaves its rows empty and nothing is
    // blended.
    if (shape.mPoints)
        strokeAndComposite(shape, 0, shape.mCount, offsetX, offsetY, clip);
}

void CLinearBitmap::strokeGraph(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY,
                                const CIntRect& clip)
{
    if (!shape.mBrush)
        return;
    // Samples up to one brush size outside the clip are kept, since their stamps can reach into
    // it: with the clip at column 100, a brush of 8 and no offset, they start at column 92.
    const std::int32_t size = shape.mBrush->mSize;
    const SGraphSamples samples =
        graphSamples(shape, std::int64_t(clip.x) - size - offsetX, std::int64_t(clip.x) + clip.width + size - offsetX);
    if (samples.first < samples.end)
        strokeAndComposite(shape, samples.first, samples.end - samples.first, offsetX, offsetY, clip);
}

// Computes the vertical ramp once per clip row, then hands the ramp, both graphs and the clip to
// the vector kernel, which fills the columns.
void CLinearBitmap::fillGraph(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY,
                              const CIntRect& clip)
{
    if (clip.isEmpty())
        return;
    const SGraphSamples samples =
        graphSamples(shape, std::int64_t(clip.x) - offsetX - 1, std::int64_t(clip.x) + clip.width - offsetX + 1);
    if (samples.first >= samples.end || (shape.mIsBetweenGraphs && !shape.mSecondPoints))
        return;
    std::uint8_t colour[4];
    shapeColour(shape, colour);

    // The ramp: one entry per clip row, peaking at row m of the clip.
    const double peak = shape.mPeakPosition;
    // Change of the ramp value per row above the peak. With edge 0, peak 1, position 0.25 and
    // height 200 it is 1 / 50 = 0.02, and below the peak -1 / 150. A peak at the very top or
    // bottom has no rows on that side, and the test avoids dividing by zero.
    const double upperSlope =
        peak > 0 ? (shape.mRampPeakValue - shape.mRampEdgeValue) / (peak * shape.mAreaHeight) : 0.0;
    const double lowerSlope =
        peak < 1 ? (shape.mRampEdgeValue - shape.mRampPeakValue) / ((1 - peak) * shape.mAreaHeight) : 0.0;
    // Counted from the clip's first row, so it is negative when the peak lies above the clip and
    // may exceed the clip's height when it lies below.
    const std::int32_t m = std::int32_t(roundHalfAway(
        std::clamp(offsetY - clip.y + peak * shape.mAreaHeight + shape.mAreaTop, -kCoordinateLimit, kCoordinateLimit)));
    // Grows by about five eighths at least, 100 entries becoming 163, so that slightly taller
    // clips do not each resize the buffer.
    if (mRampBuffer.size() < clip.height) {
        const int n = mRampBuffer.size();
        mRampBuffer.resize(std::max(clip.height, n + n * 10 / 16 + 1));
    }
    std::uint32_t* ramp = mRampBuffer.data();
    const double opacityScale = 32768.0 * std::clamp(shape.mOpacity, 0.0, 1.0);
    // The value at the clip's first row, worked back from the peak. In the example above, a clip
    // starting 20 rows into the area has m = 30 and starts at 1 - 30 x 0.02 = 0.4. With the peak
    // at or above the first row, the lower slope applies.
    double value = shape.mRampPeakValue - m * (m > 0 ? upperSlope : lowerSlope);
    for (std::int32_t r = 0; r < clip.height; ++r) {
        // Setting the exact value at the peak drops the rounding error summed so far, and brings
        // the value back to a finite one after an infinite slope.
        if (r == m)
            value = shape.mRampPeakValue;
        // Each product is limited to its entry's range before rounding: an infinite slope (an area
        // of no height) gives whole entries, and infinity less infinity gives 0.
        if (shape.mIsOpacityRamp) {
            // The entry is a blend weight that already includes the shape's opacity: value 0.5 at
            // full opacity gives 16384, and value 1 is capped at 32767.
            ramp[r] = std::uint32_t(rampEntry(value * opacityScale, 32767));
        } else {
            std::uint8_t entry[3];
            for (int c = 0; c < 3; ++c)
                entry[c] = std::uint8_t(rampEntry(colour[c] * value, 255));
            ramp[r] = pixels::opaquePixel(entry);
        }
        value += r < m ? upperSlope : lowerSlope;
    }
    pixels::SGraphFill fill;
    fill.pixels = mPixels;
    fill.stride = mStride;
    fill.clip = clip;
    fill.ramp = ramp;
    fill.colour = pixels::opaquePixel(colour);
    // An opacity ramp carries the shape's opacity in its entries, so the line weight stays at the
    // maximum; applying the opacity here as well would count it twice.
    fill.lineWeight = shape.mIsOpacityRamp ? 32767 : clampedWeight(shape.mOpacity);
    fill.peakRow = clip.y + m;
    fill.isSoftLine = shape.mIsSoftLine;
    fill.isOpacityRamp = shape.mIsOpacityRamp;
    fill.isBetweenGraphs = shape.mIsBetweenGraphs;
    fill.points = shape.mPoints;
    // Without a second graph this repeats the first, so the kernel gets a valid pointer in either
    // case.
    fill.secondPoints = shape.mIsBetweenGraphs ? shape.mSecondPoints : shape.mPoints;
    fill.samples = samples;
    fill.firstColumn = graphFirstColumn(shape, samples, offsetX);
    fill.offsetY = offsetY;
    pixels::activeVectorKernels().fillGraphColumns(fill);
}

} // namespace qlx
