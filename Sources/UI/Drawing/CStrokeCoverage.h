// CStrokeCoverage: the coverage buffer of a bitmap's brushed strokes. A stroke stamps its brush
// along the segments into per-row extents of coverage bytes (the larger byte wins where stamps
// overlap) and then composites them. Rows and columns are the bitmap's plus 16, so that stamps
// hanging over an edge need no clipping; a row is its start and end column (start -1: empty)
// and width + 32 bytes, of which only start .. end - 1 are valid.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "UI/Drawing/CIntRect.h"

#include <cstdint>

namespace qlx {

class CColor;
struct CStrokeBrush;
struct SVectorPoint;

class CStrokeCoverage : public CPooled {
public:
    CStrokeCoverage() = default;
    CStrokeCoverage(const CStrokeCoverage&) = delete;
    CStrokeCoverage& operator=(const CStrokeCoverage&) = delete;
    ~CStrokeCoverage();

    // Takes the size of the bitmap it serves; a new size replaces the buffer.
    void fitTo(std::int32_t width, std::int32_t height);

    // Empties every row, then stamps the brush along the polyline moved by the offset, clipped so
    // that every stamp lies inside the buffer: about every spacing / 3.7 pixels of each segment,
    // and once at the last end unless the last segment lay outside.
    void stroke(const SVectorPoint* points, std::int32_t count, double offsetX, double offsetY,
                const CStrokeBrush& brush);
    // Stamps the brush steps times from (x, y) on, moving by (stepX, stepY); positions in units
    // of 2^-20 pixel of the buffer.
    void stampSegment(std::int64_t x, std::int64_t y, std::int64_t stepX, std::int64_t stepY, std::int32_t steps);
    // Blends the pixels of the clip (inside the bitmap of pixels and stride) toward the colour
    // entry by the coverage: weight round(128 x opacity x colour opacity) x byte, bytes of 2 or
    // less leaving the pixel alone.
    void composite(std::uint8_t* pixels, std::int32_t stride, const CIntRect& clip, const CColor& color,
                   std::int32_t index, double opacity) const;

    static constexpr std::int32_t kMargin = 16;

private:
    std::uint8_t* rowAt(std::int32_t row) const { return mRows + std::int64_t(row) * mRowStride; }

    const std::uint8_t* mMask = nullptr; // the current stroke's brush tiles
    std::int32_t mMaskStride = 0; // c x 2^d
    std::int32_t mSize = 0; // c
    std::int32_t mSubPixelBits = 0; // d
    std::int32_t mPhaseMask = 0; // 2^d - 1
    std::int32_t mFractionShift = 20; // 20 - d
    std::int32_t mWidth = 0; // of the bitmap served
    std::int32_t mHeight = 0;
    std::uint8_t* mBuffer = nullptr; // owned pooled block of (width + 40) x (height + 32) bytes, then 32 of slack
    std::uint8_t* mRows = nullptr; // the first row: the buffer's start
    std::int32_t mRowStride = 0; // width + 40
};

} // namespace qlx
