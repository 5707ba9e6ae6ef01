// The AVX2 form of the shading kernels: eight pixels per step. The tints move every channel in
// 16-bit lanes while the strengths fit them (D x (C - c) >> 15 as the high half of D x (C - c) << 7,
// shifted by 6 more: floors compose), else in 32-bit lanes, and pack back with saturation, which is
// the clamp to a byte; the light's strengths come from double lanes that round as the generic form
// does (this file is built without fused multiply-adds). The multiplier splits the factor into its
// whole and fractional 16 bits. Pixels left over at the end of a span take the generic form.
#include "UI/Drawing/ShadingKernels.h"

#include "UI/Drawing/ShadingKernelsScalar.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QLX_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace qlx::shading {

#if defined(__x86_64__) || defined(__i386__)
namespace {

QLX_AVX2 inline __m256i loadPixels(const std::uint8_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
QLX_AVX2 inline void storePixels(std::uint8_t* at, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

struct STintColour {
    __m256i blue, green, red;
};

QLX_AVX2 inline STintColour tintColour(const std::uint8_t* colourBgr)
{
    return {_mm256_set1_epi32(colourBgr[0]), _mm256_set1_epi32(colourBgr[1]), _mm256_set1_epi32(colourBgr[2])};
}

// Eight pixels moved toward the colour by the strengths of their 32-bit lanes.
QLX_AVX2 inline __m256i tintLanes(__m256i pixels, __m256i strength, const STintColour& colour)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const auto move = [strength](__m256i c, __m256i target) QLX_AVX2 {
        return _mm256_add_epi32(c, _mm256_srai_epi32(_mm256_mullo_epi32(strength, _mm256_sub_epi32(target, c)), 15));
    };
    const __m256i blue = move(_mm256_and_si256(pixels, byte), colour.blue);
    const __m256i green = move(_mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte), colour.green);
    const __m256i red = move(_mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte), colour.red);
    const __m256i alpha = _mm256_srli_epi32(pixels, 24);
    // Each 128-bit half then holds the blue bytes of its four pixels, then green, red and alpha.
    const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(blue, green), _mm256_packs_epi32(red, alpha));
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(planar, interleave);
}

// B, G, R, 0 in the 16-bit lanes of every pixel.
QLX_AVX2 inline __m256i wordColour(const std::uint8_t* colourBgr)
{
    return _mm256_set1_epi64x(
        std::int64_t(colourBgr[0] | std::uint64_t(colourBgr[1]) << 16 | std::uint64_t(colourBgr[2]) << 32));
}

// Eight pixels moved toward the colour by strengths within 16 bits, in the lanes of the pixels'
// channels as unpacking them gives: low for pixels 0, 1, 4, 5, high for 2, 3, 6, 7; 0 in the alpha
// lanes keeps alpha.
QLX_AVX2 inline __m256i tintWords(__m256i pixels, __m256i strengthLow, __m256i strengthHigh, __m256i colour)
{
    const __m256i zero = _mm256_setzero_si256();
    const auto move = [colour](__m256i c, __m256i strength) QLX_AVX2 {
        const __m256i product = _mm256_mulhi_epi16(strength, _mm256_slli_epi16(_mm256_sub_epi16(colour, c), 7));
        return _mm256_add_epi16(c, _mm256_srai_epi16(product, 6));
    };
    return _mm256_packus_epi16(move(_mm256_unpacklo_epi8(pixels, zero), strengthLow),
                               move(_mm256_unpackhi_epi8(pixels, zero), strengthHigh));
}

constexpr std::int32_t kWordMax = 32767, kWordMin = -32768;

QLX_AVX2 void tintPixelsAvx2(std::uint8_t* pixels, int count, std::int32_t strength, const std::uint8_t* colourBgr)
{
    int i = 0;
    if (strength >= kWordMin && strength <= kWordMax) {
        const __m256i colour = wordColour(colourBgr);
        const std::uint64_t word = std::uint16_t(strength);
        const __m256i lanes = _mm256_set1_epi64x(std::int64_t(word | word << 16 | word << 32));
        for (; i + 8 <= count; i += 8)
            storePixels(pixels + 4 * i, tintWords(loadPixels(pixels + 4 * i), lanes, lanes, colour));
    } else {
        const STintColour colour = tintColour(colourBgr);
        const __m256i lanes = _mm256_set1_epi32(strength);
        for (; i + 8 <= count; i += 8)
            storePixels(pixels + 4 * i, tintLanes(loadPixels(pixels + 4 * i), lanes, colour));
    }
    scalar::tintPixels(pixels + 4 * i, count - i, strength, colourBgr);
}

// The pixels of a span, and of its twin when kHasTwin, by their strengths.
template <bool kHasTwin>
QLX_AVX2 inline void tintSpansBy(std::uint8_t* pixels, std::uint8_t* twin, int count, const std::int32_t* strengths,
                                 const std::uint8_t* colourBgr)
{
    const STintColour colour = tintColour(colourBgr);
    const __m256i words = wordColour(colourBgr);
    const __m256i wordMax = _mm256_set1_epi32(kWordMax), wordMin = _mm256_set1_epi32(kWordMin);
    // Each pixel's strength into its B, G, R lanes; alpha's take 0.
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 2, 3, 2, 3, 2, 3, -1, -1, 0, 1, 0, 1, 0, 1, -1,
                                               -1, 2, 3, 2, 3, 2, 3, -1, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, -1, -1, 6, 7, 6, 7, 6, 7, -1, -1, 4, 5, 4, 5, 4, 5,
                                                -1, -1, 6, 7, 6, 7, 6, 7, -1, -1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i strength = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strengths + i));
        const __m256i beyond =
            _mm256_or_si256(_mm256_cmpgt_epi32(strength, wordMax), _mm256_cmpgt_epi32(wordMin, strength));
        if (_mm256_testz_si256(beyond, beyond)) {
            // Per 128-bit half: the strengths of its four pixels as words, twice.
            const __m256i packed = _mm256_packs_epi32(strength, strength);
            const __m256i low = _mm256_shuffle_epi8(packed, spreadLow), high = _mm256_shuffle_epi8(packed, spreadHigh);
            storePixels(pixels + 4 * i, tintWords(loadPixels(pixels + 4 * i), low, high, words));
            if (kHasTwin)
                storePixels(twin + 4 * i, tintWords(loadPixels(twin + 4 * i), low, high, words));
        } else {
            storePixels(pixels + 4 * i, tintLanes(loadPixels(pixels + 4 * i), strength, colour));
            if (kHasTwin)
                storePixels(twin + 4 * i, tintLanes(loadPixels(twin + 4 * i), strength, colour));
        }
    }
    scalar::tintPixelsBy(pixels + 4 * i, kHasTwin ? twin + 4 * i : nullptr, count - i, strengths + i, colourBgr);
}

QLX_AVX2 void tintPixelsByAvx2(std::uint8_t* pixels, std::uint8_t* twin, int count, const std::int32_t* strengths,
                               const std::uint8_t* colourBgr)
{
    if (twin)
        tintSpansBy<true>(pixels, twin, count, strengths, colourBgr);
    else
        tintSpansBy<false>(pixels, nullptr, count, strengths, colourBgr);
}

QLX_AVX2 void reverseStrengthsAvx2(std::int32_t* to, const std::int32_t* from, int count)
{
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_permutevar8x32_epi32(
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 8 - i)), reverse));
    scalar::reverseStrengths(to + i, from, count - i);
}

// The strengths of four pixels from their columns' shares of t, as scalar::lightStrength gives them.
QLX_AVX2 inline __m128i fourStrengths(const double* table, __m256d columnT, __m256d rowT)
{
    // The minimum takes its second operand for a NaN, as the scalar comparison does.
    const __m256d t = _mm256_min_pd(_mm256_add_pd(columnT, rowT), _mm256_set1_pd(kLightSteps));
    const __m128i step = _mm256_cvttpd_epi32(t);
    const __m256d f = _mm256_sub_pd(t, _mm256_cvtepi32_pd(step));
    // Each column's two neighbouring steps in one load: faster than two gathers.
    alignas(16) std::int32_t steps[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(steps), step);
    const __m256d pairs02 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(table + steps[0])), _mm_loadu_pd(table + steps[2]), 1);
    const __m256d pairs13 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(table + steps[1])), _mm_loadu_pd(table + steps[3]), 1);
    const __m256d below = _mm256_unpacklo_pd(pairs02, pairs13);
    const __m256d above = _mm256_unpackhi_pd(pairs02, pairs13);
    const __m256d strength =
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1), f), below), _mm256_mul_pd(f, above));
    return _mm256_cvttpd_epi32(
        _mm256_max_pd(_mm256_min_pd(strength, _mm256_set1_pd(kMaxStrength)), _mm256_set1_pd(-kMaxStrength)));
}

QLX_AVX2 void lightStrengthsAvx2(std::int32_t* strengths, int count, const SLightRow& row)
{
    const __m256d rowT = _mm256_set1_pd(row.rowT);
    int i = 0;
    // Eight at a time: two independent lookups in flight.
    for (; i + 8 <= count; i += 8) {
        const __m128i first = fourStrengths(row.table, _mm256_loadu_pd(row.columnT + i), rowT);
        const __m128i second = fourStrengths(row.table, _mm256_loadu_pd(row.columnT + i + 4), rowT);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(strengths + i), _mm256_set_m128i(second, first));
    }
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(strengths + i),
                         fourStrengths(row.table, _mm256_loadu_pd(row.columnT + i), rowT));
    const SLightRow rest = {row.table, row.columnT + i, row.rowT};
    scalar::lightStrengths(strengths + i, count - i, rest);
}

// c x factor / 65536 = c x whole + floor(c x fraction / 65536) exactly, and at most 65534: 16-bit
// lanes hold it. The alpha lanes take the factor 1.
QLX_AVX2 void multiplyPixelsAvx2(std::uint8_t* pixels, int count, std::uint32_t factor)
{
    const std::uint64_t whole = factor >> 16, fraction = factor & 0xFFFF;
    const __m256i wholeLanes = _mm256_set1_epi64x(std::int64_t(whole | whole << 16 | whole << 32 | 1ull << 48));
    const __m256i fractionLanes = _mm256_set1_epi64x(std::int64_t(fraction | fraction << 16 | fraction << 32));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i byteMax = _mm256_set1_epi16(255);
    const auto multiply = [&](__m256i c) QLX_AVX2 {
        return _mm256_min_epu16(
            _mm256_add_epi16(_mm256_mullo_epi16(c, wholeLanes), _mm256_mulhi_epu16(c, fractionLanes)), byteMax);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i p = loadPixels(pixels + 4 * i);
        storePixels(
            pixels + 4 * i,
            _mm256_packus_epi16(multiply(_mm256_unpacklo_epi8(p, zero)), multiply(_mm256_unpackhi_epi8(p, zero))));
    }
    scalar::multiplyPixels(pixels + 4 * i, count - i, factor);
}

constexpr SShadingKernels kAvx2 = {tintPixelsAvx2, tintPixelsByAvx2, reverseStrengthsAvx2, lightStrengthsAvx2,
                                   multiplyPixelsAvx2};

} // namespace

const SShadingKernels& avx2Kernels() { return kAvx2; }

#else

const SShadingKernels& avx2Kernels() { return genericKernels(); }

#endif

} // namespace qlx::shading
