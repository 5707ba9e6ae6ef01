// The per-pixel loops of the rasteriser in two forms: generic, and AVX2 (with FMA) for processors
// that have it, picked once by a processor-feature test. Both give the same bytes; the generic form
// is the fallback and the tests' reference. Pixels are B, G, R, A bytes; nothing here allocates or
// locks, and only the glyph run clips (to its target's clip): other counts and pointers are the
// caller's duty.
//
// The blend rules P(w) and C(w, k) are given with the byte blends in PixelKernelsScalar.h.
#pragma once

#include "UI/Drawing/GlyphTarget.h"
#include "UI/Drawing/ProcessorForms.h"

#include <cstdint>

namespace qlx {
struct SLayerPlacement;
}

namespace qlx::pixels {

// A row function of layer drawing: source run data at the first pixel, destination pixels, count
// (>= 1), the record's weight and its 256-entry colour table.
using RowFunction = void (*)(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                             const std::uint8_t* table);

struct SPixelKernels {
    // Every pixel becomes the packed pixel 0xAARRGGBB.
    void (*fillPixels)(std::uint8_t* destination, int count, std::uint32_t pixel);
    // All four bytes of every pixel move toward the packed pixel by P(weight).
    void (*blendPixels)(std::uint8_t* destination, int count, std::uint32_t pixel, int weight);
    // All four bytes of every pixel move toward the source pixel at the same place by P(weight).
    void (*blendRow)(std::uint8_t* destination, const std::uint8_t* source, int count, int weight);
    // Every pixel is XORed with the packed mask.
    void (*xorPixels)(std::uint8_t* destination, int count, std::uint32_t mask);
    // Every byte becomes the larger of itself and the source byte at the same place.
    void (*maxBytes)(std::uint8_t* destination, const std::uint8_t* source, int count);

    // Draws a run of placed layers from its start in order, the glyphs through their coverage masks
    // (CCoverageMask: a weight w of 0 .. 256, 256 opaque, as four lanes per pixel), passing over
    // records that draw nothing; stops at the first layer without a mask and returns its index, or
    // count. An opaque record blends as rowMaskAlpha on translucent pixels and rowMaskFill on opaque
    // ones, a translucent one (weight < 32640) as rowMaskAlphaWeighted and rowMaskFillWeighted.
    // Nothing outside a glyph's clipped rows is read or written.
    int (*drawCoverageRun)(const SLayerPlacement* placements, int count, const SGlyphTarget& target);

    // The row functions with two forms: the mask members and the solid fills.
    RowFunction rowMaskAlpha;
    RowFunction rowMaskAlphaWeighted;
    RowFunction rowMaskFill;
    RowFunction rowMaskFillWeighted;
    RowFunction rowIndexFill;
    RowFunction rowIndexFillWeighted;
    RowFunction rowColorFill;
};

const SPixelKernels& genericKernels();
// The AVX2 form; only when hasAvx2Kernels().
const SPixelKernels& avx2Kernels();
// The form this processor runs, chosen on the first call.
const SPixelKernels& activeKernels();

// The packed opaque pixel of B, G, R bytes.
inline std::uint32_t opaquePixel(const std::uint8_t* bgr)
{
    return std::uint32_t(bgr[0]) | std::uint32_t(bgr[1]) << 8 | std::uint32_t(bgr[2]) << 16 | 0xFF000000u;
}

// The row functions with one form.
void rowIndexAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                   const std::uint8_t* table);
void rowIndexAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                           const std::uint8_t* table);
void rowIndexCopy(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                  const std::uint8_t* table);
void rowIndexCopyWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t* table);
void rowColorAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                   const std::uint8_t* table);
void rowColorAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                           const std::uint8_t* table);
void rowColorCopy(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                  const std::uint8_t* table);
void rowColorCopyWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t* table);
void rowColorFillWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                          const std::uint8_t* table);
void rowSkip(const std::uint8_t* source, std::uint8_t* destination, int count, int weight, const std::uint8_t* table);

} // namespace qlx::pixels
