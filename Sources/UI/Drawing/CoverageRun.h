// The walk of a run of placed glyphs, compiled into both forms of the pixel kernels so that each
// glyph's clip and pointers stay in registers on their way to its row loop: a glyph becomes a
// block of mask rows (SCoverageBlock) that the form's block function draws. Internal to the
// rasteriser.
#pragma once

#include "Other/Image/CCoverageMask.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/GlyphTarget.h"
#include "UI/Drawing/PixelKernelsScalar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qlx::pixels {

// A glyph's rows of its coverage mask to draw in one colour: count pixels of each of rowCount rows,
// the lanes of the rows laneStride lanes apart, the destination rows the target's stride apart.
struct SCoverageBlock {
    std::uint8_t* destination;  // the first row's first pixel
    const std::uint16_t* lanes; // that pixel's weight lanes
    std::int32_t laneStride;
    std::int32_t count;    // >= 1
    std::int32_t rowCount; // >= 1
    std::uint32_t colour;  // packed 0xAARRGGBB
    std::int32_t weight;   // 0: the plain form; else the weighted form's record weight (< 32640)
};

// The block of a placed glyph that the clip shows; false when nothing shows. A glyph wholly
// inside the clip takes the short path.
inline bool coverageBlock(const CPreparedLayer& prepared, const CCoverageMask& mask, std::int64_t x, std::int64_t y,
                          const SGlyphTarget& target, SCoverageBlock& block)
{
    constexpr int kLanes = CCoverageMask::kLanesPerPixel;
    const std::int64_t left = x + prepared.mX, top = y + prepared.mY;
    std::int64_t first = left, end = left + std::min(prepared.mWidth, mask.mWidth);
    std::int64_t firstRow = top, endRow = top + std::min(prepared.mHeight, mask.mHeight);
    block.lanes = mask.row(0);
    if (first < target.clipLeft || end > target.clipRight || firstRow < target.clipTop || endRow > target.clipBottom)
        [[unlikely]] {
        first = std::max(first, target.clipLeft);
        end = std::min(end, target.clipRight);
        firstRow = std::max(firstRow, target.clipTop);
        endRow = std::min(endRow, target.clipBottom);
        if (first >= end || firstRow >= endRow)
            return false;
        block.lanes += kLanes * ((firstRow - top) * mask.mWidth + first - left);
    }
    block.destination = target.pixels + firstRow * target.stride + 4 * first;
    block.laneStride = kLanes * mask.mWidth;
    block.count = std::int32_t(end - first);
    block.rowCount = std::int32_t(endRow - firstRow);
    std::memcpy(&block.colour, prepared.mColorTable + scalar::kWhiteEntry, 4);
    block.weight = prepared.mIsTranslucent ? prepared.mOpacity : 0;
    return true;
}

// The body of drawCoverageRun with the form's block function draw(block, stride).
template <class Draw>
inline int walkCoverageRun(const SLayerPlacement* placements, int count, const SGlyphTarget& run, Draw draw)
{
    const SGlyphTarget target = run; // a copy the glyphs' stores cannot alias
    for (int i = 0; i < count; ++i) {
        const CPreparedLayer& prepared = *placements[i].layer;
        if (prepared.mOpacity <= 0 || prepared.mAtlasTexture || !prepared.mLayer)
            continue;
        const CCoverageMask* mask = prepared.mCoverage;
        if (!mask)
            return i;
        SCoverageBlock block;
        if (!mask->isBlank()
            && coverageBlock(prepared, *mask, std::int64_t(placements[i].x) + target.offsetX,
                             std::int64_t(placements[i].y) + target.offsetY, target, block))
            draw(block, target.stride);
    }
    return count;
}

} // namespace qlx::pixels
