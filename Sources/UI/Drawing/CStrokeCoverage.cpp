/*
 * Turns a polyline into anti-aliased pixels in two passes. The stroke empties the row extents,
 * clips each segment and has the vector kernel stamp brush tiles into the coverage rows;
 * compositing then blends the colour through those rows, so overlapping stamps do not darken the
 * line. The buffer must be fitted to the bitmap before either pass, and the brush fields set by a
 * stroke are what its segments are stamped with.
 */
#include "UI/Drawing/CStrokeCoverage.h"

#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "UI/Drawing/CStrokeBrush.h"
#include "UI/Drawing/CVectorShape.h"
#include "UI/Drawing/ClipSegment.h"
#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlx {
namespace {

constexpr double kFixedOne = 1 << 20; // positions are fixed point with 20 fraction bits
constexpr double kStrokeEdgeMargin = 1e-5;
constexpr double kStampsPerSpacing = 3.7;
// The wide row stamp reads and writes back up to 32 bytes past a stamp's left edge.
constexpr std::size_t kWideStampSlack = 32;

using pixels::stroke::kRowHeaderBytes;
using pixels::stroke::readExtent;
using pixels::stroke::SRowExtent;
using pixels::stroke::writeExtent;

} // namespace

CStrokeCoverage::~CStrokeCoverage()
{
    if (mBuffer)
        freeBlock(mBuffer);
}

void CStrokeCoverage::fitTo(std::int32_t width, std::int32_t height)
{
    if (width == mWidth && height == mHeight && mBuffer)
        return;
    if (mBuffer)
        freeBlock(mBuffer);
    mWidth = width;
    mHeight = height;
    // For a width of 100 a row takes 100 + 32 + 8 = 140 bytes: both margins and the extent header.
    mRowStride = width + 2 * kMargin + kRowHeaderBytes;
    mBuffer = static_cast<std::uint8_t*>(
        poolAlloc(std::size_t(mRowStride) * std::size_t(height + 2 * kMargin) + kWideStampSlack));
    mRows = mBuffer;
}

void CStrokeCoverage::stroke(const SVectorPoint* points, std::int32_t count, double offsetX, double offsetY,
                             const CStrokeBrush& brush)
{
    mMask = brush.getMask();
    mSize = brush.mSize;
    mSubPixelBits = brush.mSubPixelBits;
    mMaskStride = mSize << mSubPixelBits;
    mPhaseMask = (1 << mSubPixelBits) - 1;
    mFractionShift = 20 - mSubPixelBits;
    // Runs before the checks below, so a single point or an unusable brush leaves empty rows, not
    // those of the stroke before.
    for (std::int32_t row = 0; row < mHeight + 2 * kMargin; ++row)
        writeExtent(rowAt(row), {-1, 0});
    if (count < 2 || !mMask || mSize <= 0 || mSubPixelBits < 0 || mSubPixelBits > 8 || mSize > mWidth + 2 * kMargin
        || mSize > mHeight + 2 * kMargin)
        return;

    // Turns a point into the top-left corner of its stamp in the buffer: with no offset and a
    // brush origin of 4, x = 10 becomes 10 + 16 - 4 = 22.
    const double dx = offsetX + kMargin - brush.mOrigin;
    const double dy = offsetY + kMargin - brush.mOrigin;
    // Bounds the stamp's corner, not its centre, so that the whole tile fits: for a width of 100
    // and a tile of 8 the corner stays below column 124 of 132.
    const SClipBox box = {kStrokeEdgeMargin, kStrokeEdgeMargin, mWidth - mSize + 2 * kMargin - kStrokeEdgeMargin,
                          mHeight - mSize + 2 * kMargin - kStrokeEdgeMargin};
    bool lastKept = false;
    double endX = 0, endY = 0;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        double x0 = points[i].x + dx, y0 = points[i].y + dy;
        double x1 = points[i + 1].x + dx, y1 = points[i + 1].y + dy;
        lastKept = clipSegment(box, x0, y0, x1, y1);
        if (!lastKept)
            continue;
        const double length = std::hypot(x1 - x0, y1 - y0);
        // A length of 10 at spacing 2 gives floor(18.5) = 18 stamps, about 0.56 pixel apart. The
        // minimum of one keeps very short segments visible and the divisions below valid.
        const std::int32_t steps =
            std::max<std::int32_t>(1, std::int32_t(std::floor(length * kStampsPerSpacing / brush.mSpacing)));
        stampSegment(std::int64_t(std::floor(x0 * kFixedOne)), std::int64_t(std::floor(y0 * kFixedOne)),
                     roundHalfAway((x1 - x0) * kFixedOne / steps), roundHalfAway((y1 - y0) * kFixedOne / steps), steps);
        endX = x1;
        endY = y1;
    }
    // Each segment stamps its start but stops short of its end, which the next one covers; the
    // last end needs this extra stamp.
    if (lastKept)
        stampSegment(std::int64_t(std::floor(endX * kFixedOne)), std::int64_t(std::floor(endY * kFixedOne)), 0, 0, 1);
}

void CStrokeCoverage::stampSegment(std::int64_t x, std::int64_t y, std::int64_t stepX, std::int64_t stepY,
                                   std::int32_t steps)
{
    // The mask ends stride x stride bytes after its start, as the tiles form a square: size 8 with
    // 2 sub-pixel bits gives 32 x 32 = 1024 bytes. The last two values are the largest corner
    // column and row that keep a tile inside the buffer.
    const pixels::SStampTarget target = {mRows,
                                         mRowStride,
                                         mMask,
                                         mMask + std::int64_t(mMaskStride) * mMaskStride,
                                         mMaskStride,
                                         mSize,
                                         mSubPixelBits,
                                         mWidth + 2 * kMargin - mSize,
                                         mHeight + 2 * kMargin - mSize};
    pixels::activeVectorKernels().stampSegment(target, x, y, stepX, stepY, steps);
}

void CStrokeCoverage::composite(std::uint8_t* pixels, std::int32_t stride, const CIntRect& clip, const CColor& color,
                                std::int32_t index, double opacity) const
{
    if (!mBuffer)
        return;
    // Full opacity gives 128 and half gives 64. The inner limit keeps a huge product within range
    // before it is rounded.
    const std::int32_t factor = std::int32_t(
        std::clamp<std::int64_t>(roundHalfAway(128.0 * std::clamp(opacity * color.getOpacity(), -2.0, 2.0)), 0, 128));
    const std::uint8_t* entry = color.getEntryOrWhite(index);
    const std::uint32_t colour = qlx::pixels::opaquePixel(entry);
    const qlx::pixels::SVectorKernels& kernels = qlx::pixels::activeVectorKernels();
    for (std::int32_t y = clip.y; y < clip.y + clip.height; ++y) {
        const std::uint8_t* row = rowAt(y + kMargin);
        const SRowExtent extent = readExtent(row);
        if (extent.start < 0)
            continue;
        // Extents count buffer columns, so the margin is taken off to compare them with the clip.
        // Only bytes inside the extent are read, as the rest of a row may hold leftovers.
        const std::int32_t first = std::max(extent.start - kMargin, clip.x);
        const std::int32_t end = std::min(extent.end - kMargin, clip.x + clip.width);
        const std::uint8_t* coverage = row + kRowHeaderBytes + kMargin;
        if (first < end)
            kernels.compositeRow(pixels + std::int64_t(y) * stride + 4 * std::int64_t(first), coverage + first,
                                   end - first, colour, factor);
    }
}

} // namespace qlx
