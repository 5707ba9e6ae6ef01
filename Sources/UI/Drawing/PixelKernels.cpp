// The generic form of the pixel kernels, the row functions that have only one form, and the choice
// of the form this processor runs.
#include "UI/Drawing/PixelKernels.h"

#include "UI/Drawing/CoverageRun.h"
#include "UI/Drawing/PixelKernelsScalar.h"

#include <cstring>

namespace qlx::pixels {
namespace {

using scalar::kWhiteEntry;

// Each small function here gives one scalar loop an address that kGeneric can hold.
void fillPixelsGeneric(std::uint8_t* destination, int count, std::uint32_t pixel)
{
    scalar::fillPixels(destination, count, pixel);
}

void blendPixelsGeneric(std::uint8_t* destination, int count, std::uint32_t pixel, int weight)
{
    scalar::blendPixels(destination, count, pixel, weight);
}

// The same scalar loop finishes the up to 7 pixels left over by the AVX2 form, so a change to its
// rounding must be matched in the wide blend.
void blendRowGeneric(std::uint8_t* destination, const std::uint8_t* source, int count, int weight)
{
    scalar::blendRow(destination, source, count, weight);
}

void xorPixelsGeneric(std::uint8_t* destination, int count, std::uint32_t mask)
{
    scalar::xorPixels(destination, count, mask);
}

// count is in bytes here, not in pixels as in the neighbouring kernels.
void maxBytesGeneric(std::uint8_t* destination, const std::uint8_t* source, int count)
{
    scalar::maxBytes(destination, source, count);
}

int drawCoverageRunGeneric(const SLayerPlacement* placements, int count, const SGlyphTarget& target)
{
    // A block weight of 0 can only mean an opaque record, because walkCoverageRun passes over
    // records with mOpacity <= 0 before it makes a block. The stride moves in bytes, laneStride in
    // 16-bit lanes.
    return walkCoverageRun(placements, count, target, [](const SCoverageBlock& block, std::int32_t stride) {
        std::uint8_t* destination = block.destination;
        const std::uint16_t* lanes = block.lanes;
        for (int row = 0; row < block.rowCount; ++row, destination += stride, lanes += block.laneStride)
            if (block.weight)
                scalar::coverageWeighted(destination, lanes, block.count, block.colour, block.weight);
            else
                scalar::coverage(destination, lanes, block.count, block.colour);
    });
}

void rowMaskAlphaGeneric(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                         const std::uint8_t* table)
{
    scalar::maskAlpha(source, destination, count, weight, table);
}

// Coverage and weight multiply before a single shift by 23: coverage 128 with weight 16384 gives
// 2097152 / 8388608, a quarter of the way to the colour.
void rowMaskAlphaWeightedGeneric(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                                 const std::uint8_t* table)
{
    scalar::maskAlphaWeighted(source, destination, count, weight, table);
}

// The run has one colour, so the source is not read. The table entry's alpha byte is written too,
// unlike in the weighted form below.
void rowMaskFillGeneric(const std::uint8_t*, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + kWhiteEntry, 4);
    fillPixelsGeneric(destination, count, pixel);
}

void rowMaskFillWeightedGeneric(const std::uint8_t*, std::uint8_t* destination, int count, int weight,
                                const std::uint8_t* table)
{
    // The shift of 15 makes 32768 a full move: weight 16384 takes a byte from 100 toward 200 to
    // 150. Destination alpha stays.
    scalar::blendColour(destination, count, table + kWhiteEntry, weight, 15);
}

// Only the first index is read, so the caller must pass a run whose pixels all share it.
void rowIndexFillGeneric(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + 4 * source[0], 4);
    fillPixelsGeneric(destination, count, pixel);
}

void rowIndexFillWeightedGeneric(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                                 const std::uint8_t* table)
{
    scalar::blendColour(destination, count, table + 4 * source[0], weight, 15);
}

void rowColorFillGeneric(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t*)
{
    // opaquePixel reads just B, G and R and sets alpha to 255, whatever the source's fourth byte
    // holds.
    fillPixelsGeneric(destination, count, opaquePixel(source));
}

// The order must follow the members of SPixelKernels. The row functions all have the same type, so
// two swapped entries would still compile.
constexpr SPixelKernels kGeneric = {
    fillPixelsGeneric,          blendPixelsGeneric,         blendRowGeneric,     xorPixelsGeneric,          maxBytesGeneric,
    drawCoverageRunGeneric,
    rowMaskAlphaGeneric,        rowMaskAlphaWeightedGeneric, rowMaskFillGeneric, rowMaskFillWeightedGeneric,
    rowIndexFillGeneric,        rowIndexFillWeightedGeneric, rowColorFillGeneric,
};

} // namespace

const SPixelKernels& genericKernels() { return kGeneric; }

const SPixelKernels& activeKernels()
{
    // A local static is initialised once even when threads race on the first call, so all callers
    // get the same table.
    static const SPixelKernels& active = hasAvx2Kernels() ? avx2Kernels() : genericKernels();
    return active;
}

// The source holds two bytes per pixel, index then alpha. The shift floors: alpha 255 takes 100
// toward 200 to 199, but 200 toward 100 to exactly 100.
void rowIndexAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    for (int i = 0; i < count; ++i, destination += 4) {
        const std::uint8_t* colour = table + 4 * source[2 * i];
        const int alpha = source[2 * i + 1];
        // Three channels only, so the destination keeps its alpha.
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], alpha, 8);
    }
}

void rowIndexAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                           const std::uint8_t* table)
{
    // Dropping the low 8 bits leaves room for the alpha factor on the 32768 scale: weight 16384
    // becomes 64, and with alpha 128 gives 8192, a quarter. Weights below 256 draw nothing.
    const int scaled = weight >> 8;
    for (int i = 0; i < count; ++i, destination += 4) {
        const std::uint8_t* colour = table + 4 * source[2 * i];
        const int pixelWeight = scaled * source[2 * i + 1];
        for (int c = 0; c < 4; ++c)
            destination[c] = blendByte(destination[c], colour[c], pixelWeight);
    }
}

// One index byte per pixel; the table's alpha byte is copied along with the colour.
void rowIndexCopy(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(destination + 4 * i, table + 4 * source[i], 4);
}

void rowIndexCopyWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t* table)
{
    for (int i = 0; i < count; ++i, destination += 4) {
        const std::uint8_t* colour = table + 4 * source[i];
        for (int c = 0; c < 4; ++c)
            destination[c] = blendByte(destination[c], colour[c], weight);
    }
}

void rowColorAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t*)
{
    for (int i = 0; i < count; ++i, destination += 4, source += 4) {
        // Alpha 255 gives 32640, the weight from which a record counts as opaque; alpha 0 leaves
        // the pixel as it was.
        const int pixelWeight = 128 * source[3];
        for (int c = 0; c < 4; ++c)
            destination[c] = blendByte(destination[c], source[c], pixelWeight);
    }
}

void rowColorAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                           const std::uint8_t*)
{
    const int scaled = weight >> 8;
    for (int i = 0; i < count; ++i, destination += 4, source += 4) {
        const int pixelWeight = scaled * source[3];
        for (int c = 0; c < 4; ++c)
            destination[c] = blendByte(destination[c], source[c], pixelWeight);
    }
}

void rowColorCopy(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t*)
{
    // The count is widened before the multiplication so the byte size cannot overflow an int.
    // Source and destination must not overlap.
    std::memcpy(destination, source, std::size_t(count) * 4);
}

void rowColorCopyWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t*)
{
    // Going through the active table gives this single-form function the wide blend where the
    // processor has it.
    activeKernels().blendRow(destination, source, count, weight);
}

// Only the first source pixel is read, and its own alpha byte takes part in the blend.
void rowColorFillWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t*)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, source, 4);
    activeKernels().blendPixels(destination, count, pixel, weight);
}

// Has the RowFunction signature, so a run that draws nothing can be dispatched like the others,
// without a null test.
void rowSkip(const std::uint8_t*, std::uint8_t*, int, int, const std::uint8_t*) {}

} // namespace qlx::pixels
