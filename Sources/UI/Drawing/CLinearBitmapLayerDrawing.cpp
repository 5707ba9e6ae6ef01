// CLinearBitmap::drawPreparedLayer(s): walks the visible rows of a layer's row-encoded pixels and
// hands every visible piece of a run to the row function of its kind; one-byte layers (glyphs) are
// drawn from their decoded weights instead, a wide blend per row, a run of glyphs per kernel call.
#include "UI/Drawing/CLinearBitmap.h"

#include "Other/Image/CImageLayer.h"
#include "Other/Image/RowCode.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/PixelKernels.h"

#include <algorithm>

namespace qlx {
namespace {

using pixels::RowFunction;

// The row functions of the four run kinds for the layer's bytes per pixel and the record's translucency.
void chooseRowFunctions(int bytesPerPixel, bool isTranslucent, RowFunction functions[4])
{
    const pixels::SPixelKernels& k = pixels::activeKernels();
    functions[rowcode::kTransparent] = pixels::rowSkip;
    if (bytesPerPixel == 1) {
        functions[rowcode::kTranslucent] = isTranslucent ? k.rowMaskAlphaWeighted : k.rowMaskAlpha;
        functions[rowcode::kOpaque] = functions[rowcode::kSolid] = isTranslucent ? k.rowMaskFillWeighted : k.rowMaskFill;
    } else if (bytesPerPixel == 2) {
        functions[rowcode::kTranslucent] = isTranslucent ? pixels::rowIndexAlphaWeighted : pixels::rowIndexAlpha;
        functions[rowcode::kOpaque] = isTranslucent ? pixels::rowIndexCopyWeighted : pixels::rowIndexCopy;
        functions[rowcode::kSolid] = isTranslucent ? k.rowIndexFillWeighted : k.rowIndexFill;
    } else {
        functions[rowcode::kTranslucent] = isTranslucent ? pixels::rowColorAlphaWeighted : pixels::rowColorAlpha;
        functions[rowcode::kOpaque] = isTranslucent ? pixels::rowColorCopyWeighted : pixels::rowColorCopy;
        functions[rowcode::kSolid] = isTranslucent ? pixels::rowColorFillWeighted : k.rowColorFill;
    }
}

// The visible span [first, end) of an extent of count pixels starting at start, inside a clip
// [clipStart, clipStart + clipCount); false when nothing is visible.
bool visibleSpan(std::int32_t start, std::int32_t count, std::int32_t clipStart, std::int32_t clipCount,
                 std::int32_t& first, std::int32_t& end)
{
    const std::int32_t d = start - clipStart;
    first = d < 0 ? -d : 0;
    if (first >= count)
        return false;
    end = count;
    if (d + count - clipCount > 0)
        end = clipCount - d;
    return end > 0;
}

// The visible part of a layer's rows: where the drawing starts and how many pixels each row shows.
struct SRowWalk {
    const std::uint8_t* block;
    std::int32_t left; // bitmap column of the first visible pixel
    std::int32_t top; // bitmap row of layer row 0
    std::int32_t skip; // layer pixels left of the clip
    std::int32_t count;
    int bytesPerPixel;
};

// Hands every visible piece of a run of the rows [first, end) to draw(kind, data, destination, count),
// passing over clipped runs by their lengths.
template <class Draw>
void walkRows(const SRowWalk& walk, std::int32_t first, std::int32_t end, std::uint8_t* pixels, std::int32_t stride,
              Draw draw)
{
    const int perPixel[4] = {0, rowcode::perPixelBytes(rowcode::kTranslucent, walk.bytesPerPixel),
                             rowcode::perPixelBytes(rowcode::kOpaque, walk.bytesPerPixel), 0};
    const int fixed = rowcode::fixedBytes(rowcode::kSolid, walk.bytesPerPixel);
    for (std::int32_t row = first; row < end; ++row) {
        const std::uint32_t offset = rowcode::rowOffset(walk.block, row);
        if (offset == 0)
            continue;
        const std::uint8_t* run = walk.block + offset;
        std::uint8_t* destination = pixels + std::int64_t(walk.top + row) * stride + 4 * std::int64_t(walk.left);
        std::int32_t toSkip = walk.skip;
        std::int32_t toDraw = walk.count;
        while (toDraw > 0) {
            const rowcode::SRunHeader header = rowcode::readRunHeader(run);
            const std::uint8_t* data = run + header.headerBytes;
            run = data + std::int64_t(header.length) * perPixel[header.kind]
                + (header.kind == rowcode::kSolid ? fixed : 0);
            std::int32_t length = header.length;
            if (toSkip >= length) {
                toSkip -= length;
                continue;
            }
            data += std::int64_t(toSkip) * perPixel[header.kind];
            length -= toSkip;
            toSkip = 0;
            const std::int32_t count = std::min(length, toDraw);
            draw(header.kind, data, destination, count);
            destination += 4 * count;
            toDraw -= count;
        }
    }
}

// A layer of two or four bytes per pixel (or a one-byte layer without a mask) through its runs.
// Kept out of line: the glyph path stays short.
[[gnu::noinline]] void drawRuns(const CPreparedLayer& prepared, std::int32_t x, std::int32_t y, const CIntRect& clip,
                                std::uint8_t* pixels, std::int32_t stride)
{
    const CImageLayer& layer = *prepared.mLayer;
    const std::uint8_t* block = layer.getPixelBlock();
    const std::int64_t blockBytes = layer.getPixelBlockByteCount();
    if (!block || blockBytes < rowcode::kRowCountBytes)
        return;
    // A record prepared for another scale than its layer's is wider or taller than the layer's rows
    // (or the row table): draw the part the layer has.
    const std::int32_t blockRows = block[0] | block[1] << 8;
    const std::int32_t width = std::min(prepared.mWidth, layer.mWidth);
    const std::int32_t height = std::min({prepared.mHeight, layer.mHeight, blockRows});
    const std::int32_t left = x + prepared.mX;
    const std::int32_t top = y + prepared.mY;
    std::int32_t skip, end, rowSkip, rowEnd;
    if (!visibleSpan(left, width, clip.x, clip.width, skip, end)
        || !visibleSpan(top, height, clip.y, clip.height, rowSkip, rowEnd))
        return;

    const SRowWalk walk = {block, left + skip, top, skip, end - skip, layer.mBytesPerPixel};
    RowFunction functions[4];
    chooseRowFunctions(prepared.mBytesPerPixel, prepared.mIsTranslucent, functions);
    walkRows(walk, rowSkip, rowEnd, pixels, stride,
             [&](int kind, const std::uint8_t* data, std::uint8_t* to, int count) {
                 functions[kind](data, to, count, prepared.mOpacity, prepared.mColorTable);
             });
}

} // namespace

void CLinearBitmap::drawPreparedLayer(const CPreparedLayer& prepared, std::int32_t x, std::int32_t y,
                                      const CIntRect& clip)
{
    const SLayerPlacement placement = {&prepared, x, y};
    drawPreparedLayers(&placement, 1, 0, 0, clip);
}

void CLinearBitmap::drawPreparedLayers(const SLayerPlacement* placements, std::int32_t count, std::int32_t offsetX,
                                       std::int32_t offsetY, const CIntRect& clip)
{
    static const pixels::SPixelKernels& k = pixels::activeKernels();
    const pixels::SGlyphTarget target = {mPixels, mStride, offsetX, offsetY, clip.x, clip.y,
                                         std::int64_t(clip.x) + clip.width, std::int64_t(clip.y) + clip.height};
    for (std::int32_t i = 0; i < count; ++i) {
        i += k.drawCoverageRun(placements + i, count - i, target);
        if (i < count)
            drawRuns(*placements[i].layer, placements[i].x + offsetX, placements[i].y + offsetY, clip, mPixels, mStride);
    }
}

} // namespace qlx
