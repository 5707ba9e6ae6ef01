// The AVX2 form of the pixel kernels: eight pixels per step in 16-bit lanes, where a signed high
// multiply gives the flooring shifts of both blend forms exactly; the pixels left over at the end of
// a row take the generic form, so the two forms agree byte for byte.
#include "UI/Drawing/PixelKernels.h"

#include "UI/Drawing/CoverageRun.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Drawing/PixelLanesAvx2.h"

#include <cstring>

namespace qlx::pixels {

#if defined(__x86_64__) || defined(__i386__)
namespace {

using scalar::kWhiteEntry;
constexpr std::uint32_t kColourLanes = 0x00FFFFFFu; // B, G, R of a pixel; not alpha

QLX_AVX2 void fillPixelsAvx2(std::uint8_t* destination, int count, std::uint32_t pixel)
{
    int i = 0;
    // Align the row so the wide stores do not straddle cache lines.
    while (i < count && (reinterpret_cast<std::uintptr_t>(destination + 4 * i) & 31) != 0)
        std::memcpy(destination + 4 * i++, &pixel, 4);
    const __m256i value = _mm256_set1_epi32(int(pixel));
    for (; i + 8 <= count; i += 8)
        _mm256_store_si256(reinterpret_cast<__m256i*>(destination + 4 * i), value);
    for (; i < count; ++i)
        std::memcpy(destination + 4 * i, &pixel, 4);
}

// Toward one packed pixel with the same weight on the lanes of laneMask: P(weight) when diffShift is
// 1 and all lanes are set; C(weight, 15) with diffShift 1 and the colour lanes only.
QLX_AVX2 void blendTowardPixel(std::uint8_t* destination, int count, std::uint32_t pixel, int weight,
                               std::uint32_t laneMask)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i target = _mm256_set1_epi32(int(pixel));
    const __m256i targetLo = _mm256_unpacklo_epi8(target, zero);
    const __m256i targetHi = _mm256_unpackhi_epi8(target, zero);
    const __m256i weights = _mm256_and_si256(_mm256_set1_epi32(int(laneMask)), _mm256_set1_epi8(1));
    const __m256i weightLanes = _mm256_mullo_epi16(_mm256_unpacklo_epi8(weights, zero), _mm256_set1_epi16(std::int16_t(weight)));
    int i = 0;
    for (; i + 8 <= count; i += 8)
        storePixels(destination + 4 * i, blendLanes(loadPixels(destination + 4 * i), targetLo, targetHi,
                                                    weightLanes, weightLanes, 1));
    const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(&pixel);
    for (; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            if (laneMask >> (8 * c) & 0xFF)
                destination[4 * i + c] = blendByte(destination[4 * i + c], source[c], weight);
}

QLX_AVX2 void blendPixelsAvx2(std::uint8_t* destination, int count, std::uint32_t pixel, int weight)
{
    blendTowardPixel(destination, count, pixel, weight, 0xFFFFFFFFu);
}

QLX_AVX2 void blendRowAvx2(std::uint8_t* destination, const std::uint8_t* source, int count, int weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weightLanes = _mm256_set1_epi16(std::int16_t(weight));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i target = loadPixels(source + 4 * i);
        storePixels(destination + 4 * i,
                    blendLanes(loadPixels(destination + 4 * i), _mm256_unpacklo_epi8(target, zero),
                               _mm256_unpackhi_epi8(target, zero), weightLanes, weightLanes, 1));
    }
    scalar::blendRow(destination + 4 * i, source + 4 * i, count - i, weight);
}

QLX_AVX2 void xorPixelsAvx2(std::uint8_t* destination, int count, std::uint32_t mask)
{
    const __m256i value = _mm256_set1_epi32(int(mask));
    int i = 0;
    for (; i + 8 <= count; i += 8)
        storePixels(destination + 4 * i, _mm256_xor_si256(loadPixels(destination + 4 * i), value));
    scalar::xorPixels(destination + 4 * i, count - i, mask);
}

// The weights of 8 coverage bytes on the colour lanes of their pixels (alpha lanes 0), as 16-bit
// lanes laid out like the unpacked pixels, times 2.
QLX_AVX2 inline void coverageLanes(const std::uint8_t* coverage, __m256i& lo, __m256i& hi)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i perPixel = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage)));
    const __m256i bytes = _mm256_mullo_epi32(perPixel, _mm256_set1_epi32(0x00010101));
    lo = _mm256_slli_epi16(_mm256_unpacklo_epi8(bytes, zero), 1);
    hi = _mm256_slli_epi16(_mm256_unpackhi_epi8(bytes, zero), 1);
}

// C(a, 8): with diff x 128 and weight 2a the high multiply gives floor((c - d) a / 256).
QLX_AVX2 void rowMaskAlphaAvx2(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                               const std::uint8_t* table)
{
    const __m256i zero = _mm256_setzero_si256();
    std::uint32_t pixel;
    std::memcpy(&pixel, table + kWhiteEntry, 4);
    const __m256i target = _mm256_set1_epi32(int(pixel));
    const __m256i targetLo = _mm256_unpacklo_epi8(target, zero);
    const __m256i targetHi = _mm256_unpackhi_epi8(target, zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i weightLo, weightHi;
        coverageLanes(source + i, weightLo, weightHi);
        storePixels(destination + 4 * i,
                    blendLanes(loadPixels(destination + 4 * i), targetLo, targetHi, weightLo, weightHi, 7));
    }
    if (i < count)
        scalar::maskAlpha(source + i, destination + 4 * i, count - i, weight, table);
}

// C(a x weight, 23) needs 32-bit products: two pixels per step in 32-bit lanes.
QLX_AVX2 void rowMaskAlphaWeightedAvx2(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                                       const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + kWhiteEntry, 4);
    const __m256i colour = _mm256_cvtepu8_epi32(_mm_set1_epi32(int(pixel)));
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        std::uint64_t two;
        std::memcpy(&two, destination + 4 * i, 8);
        const __m256i d = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(two)));
        const int first = source[i] * weight;
        const int second = source[i + 1] * weight;
        const __m256i weights = _mm256_setr_epi32(first, first, first, 0, second, second, second, 0);
        const __m256i moved = _mm256_add_epi32(
            d, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(colour, d), weights), 23));
        const __m256i words = _mm256_packs_epi32(moved, moved);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const std::uint32_t firstPixel = std::uint32_t(_mm256_extract_epi32(bytes, 0));
        const std::uint32_t secondPixel = std::uint32_t(_mm256_extract_epi32(bytes, 4));
        std::memcpy(destination + 4 * i, &firstPixel, 4);
        std::memcpy(destination + 4 * i + 4, &secondPixel, 4);
    }
    if (i < count)
        scalar::maskAlphaWeighted(source + i, destination + 4 * i, count - i, weight, table);
}

// Masked stores are slow on some processors, so glyph rows are drawn with plain loads and stores:
// a row's pixels are covered by chunks of 8 that may overlap, every chunk blended from the pixels as
// they were before the row was drawn, so that pixels two chunks share get the same bytes from both
// and nothing outside the row is touched. A chunk is two halves of 4 pixels with their weight lanes
// (CCoverageMask: 4 lanes per pixel); a blend gives its 8 new pixels in order.

QLX_AVX2 inline __m128i load4(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
QLX_AVX2 inline __m256i load4Lanes(const std::uint16_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
QLX_AVX2 inline void store4(std::uint8_t* at, __m128i pixels)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
}

// Half a chunk from two pairs of pixels, and their lanes; stored back likewise.
QLX_AVX2 inline __m128i loadPairs(const std::uint8_t* first, const std::uint8_t* second)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
}

QLX_AVX2 inline __m256i loadPairLanes(const std::uint16_t* first, const std::uint16_t* second)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

QLX_AVX2 inline void storePairs(std::uint8_t* first, std::uint8_t* second, __m128i pixels)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_unpackhi_epi64(pixels, pixels));
}

// The half chunk of a row of 1 .. 3 pixels: its pixels 0, 1 and count - 2, count - 1 (pixel 0 four
// times for one pixel), and their lanes.
QLX_AVX2 inline __m128i loadNarrow(const std::uint8_t* at, int count)
{
    if (count == 1) {
        int pixel;
        std::memcpy(&pixel, at, 4);
        return _mm_set1_epi32(pixel);
    }
    return loadPairs(at, at + 4 * (count - 2));
}

QLX_AVX2 inline __m256i loadNarrowLanes(const std::uint16_t* lanes, int count)
{
    if (count == 1) {
        long long pixel;
        std::memcpy(&pixel, lanes, 8);
        return _mm256_set1_epi64x(pixel);
    }
    return loadPairLanes(lanes, lanes + 4 * (count - 2));
}

QLX_AVX2 inline void storeNarrow(std::uint8_t* at, int count, __m128i pixels)
{
    if (count == 1) {
        const int pixel = _mm_cvtsi128_si32(pixels);
        std::memcpy(at, &pixel, 4);
        return;
    }
    storePairs(at, at + 4 * (count - 2), pixels);
}

// The blends of a chunk: its 8 new pixels from its two halves and their lanes.
// With the pixels widened to 16-bit lanes in order and the mask's lanes (2w on B, G, R; on alpha 2w
// only where opaque), diff x 128 in a high multiply gives floor((c - d) w / 256).
struct SPlainBlend {
    __m256i target;

    QLX_AVX2 explicit SPlainBlend(std::uint32_t colour) : target(_mm256_cvtepu8_epi16(_mm_set1_epi32(int(colour)))) { }

    QLX_AVX2 __m256i operator()(__m128i first, __m128i second, __m256i firstLanes, __m256i secondLanes) const
    {
        const __m256i a = _mm256_cvtepu8_epi16(first), b = _mm256_cvtepu8_epi16(second);
        const __m256i movedA =
            _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(target, a), 7), firstLanes));
        const __m256i movedB =
            _mm256_add_epi16(b, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(target, b), 7), secondLanes));
        // packus interleaves the 128-bit halves: pixels 0 1 4 5 2 3 6 7 before the permute.
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(movedA, movedB), 0xD8);
    }
};

// C(w x weight, 23) needs 32-bit products: a chunk in four 32-bit lane sets of two pixels.
struct SWeightedBlend {
    __m256i target;
    __m256i weightLanes;

    QLX_AVX2 SWeightedBlend(std::uint32_t colour, int weight)
        : target(_mm256_cvtepu8_epi32(_mm_set1_epi32(int(colour)))),
          weightLanes(_mm256_setr_epi32(weight, weight, weight, 0, weight, weight, weight, 0))
    {
    }

    QLX_AVX2 __m256i operator()(__m128i first, __m128i second, __m256i firstLanes, __m256i secondLanes) const
    {
        const __m128i pairs[4] = {first, _mm_srli_si128(first, 8), second, _mm_srli_si128(second, 8)};
        const __m128i pairLanes[4] = {_mm256_castsi256_si128(firstLanes), _mm256_extracti128_si256(firstLanes, 1),
                                      _mm256_castsi256_si128(secondLanes), _mm256_extracti128_si256(secondLanes, 1)};
        __m256i moved[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i d = _mm256_cvtepu8_epi32(pairs[k]);
            const __m256i w =
                _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_cvtepu16_epi32(pairLanes[k]), 1), weightLanes);
            moved[k] = _mm256_add_epi32(d, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(target, d), w), 23));
        }
        // packs and packus interleave the 128-bit halves: pixels 0 2 4 6 1 3 5 7 before the permute.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(moved[0], moved[1]),
                                                  _mm256_packs_epi32(moved[2], moved[3]));
        return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
};

// Rows of count pixels by the width of the rows, each with the arguments of its kernel (the blend
// made from the colour and, for the weighted form, the weight), so that the kernel passes them on
// unchanged. Each row prefetches the bitmap line a little to its right: text runs left to right, so
// the next glyphs' lines arrive from the outer caches in time.

// Rows of 1 .. 3 pixels: two at a time, the first in a chunk's first half and the second in its
// second; rows of 2 pixels (narrow glyphs) four to a chunk.
template <class Blend, class... Weight>
[[gnu::noinline]] QLX_AVX2 void narrowRows(std::uint8_t* destination, std::int32_t stride, const std::uint16_t* lanes,
                                           std::int32_t laneStride, int count, int rowCount, std::uint32_t colour,
                                           Weight... weight)
{
    const Blend blend(colour, weight...);
    int row = 0;
    if (count == 2)
        for (; row + 4 <= rowCount; row += 4, destination += 4 * stride, lanes += 4 * laneStride) {
            std::uint8_t* const rows[4] = {destination, destination + stride, destination + 2 * stride,
                                           destination + 3 * stride};
            _mm_prefetch(reinterpret_cast<const char*>(rows[0] + 128), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(rows[1] + 128), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(rows[2] + 128), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(rows[3] + 128), _MM_HINT_T0);
            const __m256i blended = blend(loadPairs(rows[0], rows[1]), loadPairs(rows[2], rows[3]),
                                          loadPairLanes(lanes, lanes + laneStride),
                                          loadPairLanes(lanes + 2 * laneStride, lanes + 3 * laneStride));
            storePairs(rows[0], rows[1], _mm256_castsi256_si128(blended));
            storePairs(rows[2], rows[3], _mm256_extracti128_si256(blended, 1));
        }
    for (; row + 2 <= rowCount; row += 2, destination += 2 * stride, lanes += 2 * laneStride) {
        _mm_prefetch(reinterpret_cast<const char*>(destination + 128), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(destination + stride + 128), _MM_HINT_T0);
        const __m256i blended = blend(loadNarrow(destination, count), loadNarrow(destination + stride, count),
                                      loadNarrowLanes(lanes, count), loadNarrowLanes(lanes + laneStride, count));
        storeNarrow(destination, count, _mm256_castsi256_si128(blended));
        storeNarrow(destination + stride, count, _mm256_extracti128_si256(blended, 1));
    }
    if (row < rowCount) {
        const __m128i pixels = loadNarrow(destination, count);
        const __m256i pixelLanes = loadNarrowLanes(lanes, count);
        storeNarrow(destination, count, _mm256_castsi256_si128(blend(pixels, pixels, pixelLanes, pixelLanes)));
    }
}

// Rows of 4 .. 8 pixels: one chunk of pixels 0 .. 3 and count - 4 .. count - 1.
template <class Blend, class... Weight>
QLX_AVX2 inline void middleRows(std::uint8_t* destination, std::int32_t stride, const std::uint16_t* lanes,
                                std::int32_t laneStride, int count, int rowCount, std::uint32_t colour, Weight... weight)
{
    const Blend blend(colour, weight...);
    const int last = count - 4;
    const std::uint8_t* const end = destination + std::int64_t(rowCount) * stride;
    for (; destination != end; destination += stride, lanes += laneStride) {
        _mm_prefetch(reinterpret_cast<const char*>(destination + 128), _MM_HINT_T0);
        const __m256i blended =
            blend(load4(destination), load4(destination + 4 * last), load4Lanes(lanes), load4Lanes(lanes + 4 * last));
        store4(destination, _mm256_castsi256_si128(blended));
        store4(destination + 4 * last, _mm256_extracti128_si256(blended, 1));
    }
}

// Rows of more than 8 pixels: chunks of 8, then for rows of 9 .. 12 one of the last 4 pixels shared
// with the next row, for longer rows a last chunk ending at the row's end.
template <class Blend, class... Weight>
[[gnu::noinline]] QLX_AVX2 void wideRows(std::uint8_t* destination, std::int32_t stride, const std::uint16_t* lanes,
                                         std::int32_t laneStride, int count, int rowCount, std::uint32_t colour,
                                         Weight... weight)
{
    const Blend blend(colour, weight...);
    const auto chunk = [&](std::uint8_t* at, const std::uint16_t* atLanes) QLX_AVX2 {
        return blend(load4(at), load4(at + 16), load4Lanes(atLanes), load4Lanes(atLanes + 16));
    };
    if (count <= 12) {
        const int tail = count - 4;
        for (int row = 0; row < rowCount; row += 2, destination += 2 * stride, lanes += 2 * laneStride) {
            const bool isPair = row + 1 < rowCount;
            std::uint8_t* const second = isPair ? destination + stride : destination;
            const std::uint16_t* const secondLanes = isPair ? lanes + laneStride : lanes;
            _mm_prefetch(reinterpret_cast<const char*>(destination + 4 * count + 128), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(second + 4 * count + 128), _MM_HINT_T0);
            const __m256i tails = blend(load4(destination + 4 * tail), load4(second + 4 * tail),
                                        load4Lanes(lanes + 4 * tail), load4Lanes(secondLanes + 4 * tail));
            storePixels(destination, chunk(destination, lanes));
            store4(destination + 4 * tail, _mm256_castsi256_si128(tails));
            if (isPair) {
                storePixels(second, chunk(second, secondLanes));
                store4(second + 4 * tail, _mm256_extracti128_si256(tails, 1));
            }
        }
        return;
    }
    const int last = count - 8;
    for (int row = 0; row < rowCount; ++row, destination += stride, lanes += laneStride) {
        _mm_prefetch(reinterpret_cast<const char*>(destination + 4 * count + 128), _MM_HINT_T0);
        const __m256i lastChunk = chunk(destination + 4 * last, lanes + 4 * last);
        for (int i = 0; i < last; i += 8)
            storePixels(destination + 4 * i, chunk(destination + 4 * i, lanes + 4 * i));
        storePixels(destination + 4 * last, lastChunk);
    }
}

// One block by the width of its rows.
template <class Blend, class... Weight>
QLX_AVX2 inline void blendBlock(const SCoverageBlock& block, std::int32_t stride, Weight... weight)
{
    if (block.count < 4)
        return narrowRows<Blend>(block.destination, stride, block.lanes, block.laneStride, block.count,
                                 block.rowCount, block.colour, weight...);
    if (block.count <= 8)
        return middleRows<Blend>(block.destination, stride, block.lanes, block.laneStride, block.count,
                                 block.rowCount, block.colour, weight...);
    wideRows<Blend>(block.destination, stride, block.lanes, block.laneStride, block.count, block.rowCount,
                    block.colour, weight...);
}

[[gnu::flatten]] QLX_AVX2 int drawCoverageRunAvx2(const SLayerPlacement* placements, int count, const SGlyphTarget& target)
{
    return walkCoverageRun(placements, count, target, [](const SCoverageBlock& block, std::int32_t stride) QLX_AVX2 {
        if (block.weight)
            blendBlock<SWeightedBlend>(block, stride, block.weight);
        else
            blendBlock<SPlainBlend>(block, stride);
    });
}

QLX_AVX2 void rowMaskFillAvx2(const std::uint8_t*, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + kWhiteEntry, 4);
    fillPixelsAvx2(destination, count, pixel);
}

QLX_AVX2 void rowMaskFillWeightedAvx2(const std::uint8_t*, std::uint8_t* destination, int count, int weight,
                                      const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + kWhiteEntry, 4);
    blendTowardPixel(destination, count, pixel, weight, kColourLanes);
}

QLX_AVX2 void rowIndexFillAvx2(const std::uint8_t* source, std::uint8_t* destination, int count, int,
                               const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + 4 * source[0], 4);
    fillPixelsAvx2(destination, count, pixel);
}

QLX_AVX2 void rowIndexFillWeightedAvx2(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                                       const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, table + 4 * source[0], 4);
    blendTowardPixel(destination, count, pixel, weight, kColourLanes);
}

QLX_AVX2 void rowColorFillAvx2(const std::uint8_t* source, std::uint8_t* destination, int count, int,
                               const std::uint8_t*)
{
    fillPixelsAvx2(destination, count, opaquePixel(source));
}

QLX_AVX2 void maxBytesAvx2(std::uint8_t* destination, const std::uint8_t* source, int count)
{
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), _mm256_max_epu8(d, s));
    }
    if (i + 16 <= count) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_max_epu8(d, s));
        i += 16;
    }
    scalar::maxBytes(destination + i, source + i, count - i);
}

constexpr SPixelKernels kAvx2 = {
    fillPixelsAvx2,          blendPixelsAvx2,          blendRowAvx2,    xorPixelsAvx2,    maxBytesAvx2,
    drawCoverageRunAvx2,
    rowMaskAlphaAvx2,        rowMaskAlphaWeightedAvx2, rowMaskFillAvx2, rowMaskFillWeightedAvx2,
    rowIndexFillAvx2,        rowIndexFillWeightedAvx2, rowColorFillAvx2,
};

} // namespace

const SPixelKernels& avx2Kernels() { return kAvx2; }

#else

const SPixelKernels& avx2Kernels() { return genericKernels(); }

#endif

} // namespace qlx::pixels
