// CLinearBitmap::drawPreparedLayer: walks the visible rows of a layer's row-encoded pixels and hands
// every visible piece of a run to the row function of its kind.
#include "UI/Drawing/CLinearBitmap.h"

#include "Other/Image/CImageLayer.h"
#include "Other/Image/RowCode.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/PixelKernels.h"

#include <algorithm>

namespace qlx {
namespace {

using pixels::RowFunction;

// The row functions of the four run kinds for a layer's bytes per pixel and the record's translucency.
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

} // namespace

void CLinearBitmap::drawPreparedLayer(const CPreparedLayer& prepared, std::int32_t x, std::int32_t y,
                                      const CIntRect& clip)
{
    if (prepared.mOpacity <= 0 || prepared.mAtlasTexture || !prepared.mLayer)
        return;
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
    if (!visibleSpan(left, width, clip.x, clip.width, skip, end) ||
        !visibleSpan(top, height, clip.y, clip.height, rowSkip, rowEnd))
        return;

    RowFunction functions[4];
    chooseRowFunctions(prepared.mBytesPerPixel, prepared.mIsTranslucent, functions);
    const int bytesPerPixel = layer.mBytesPerPixel;
    const int perPixel[4] = {0, rowcode::perPixelBytes(rowcode::kTranslucent, bytesPerPixel),
                             rowcode::perPixelBytes(rowcode::kOpaque, bytesPerPixel), 0};
    const int fixed = rowcode::fixedBytes(rowcode::kSolid, bytesPerPixel);

    for (std::int32_t row = rowSkip; row < rowEnd; ++row) {
        const std::uint32_t offset = rowcode::rowOffset(block, row);
        if (offset == 0)
            continue;
        const std::uint8_t* run = block + offset;
        std::uint8_t* destination = pixelAt(left + skip, top + row);
        std::int32_t toSkip = skip;
        std::int32_t toDraw = end - skip;
        while (toDraw > 0) {
            const rowcode::SRunHeader header = rowcode::readRunHeader(run);
            const std::uint8_t* data = run + header.headerBytes;
            const std::int64_t dataBytes = std::int64_t(header.length) * perPixel[header.kind] +
                                           (header.kind == rowcode::kSolid ? fixed : 0);
            run = data + dataBytes;
            std::int32_t length = header.length;
            if (toSkip >= length) {
                toSkip -= length;
                continue;
            }
            data += std::int64_t(toSkip) * perPixel[header.kind];
            length -= toSkip;
            toSkip = 0;
            const std::int32_t count = std::min(length, toDraw);
            functions[header.kind](data, destination, count, prepared.mOpacity, prepared.mColorTable);
            destination += 4 * count;
            toDraw -= count;
        }
    }
}

} // namespace qlx
