// The 16-bit lane arithmetic shared by the AVX2 pixel loops: eight pixels unpacked into two
// registers, where a signed high multiply gives the flooring shifts of the blend rules exactly.
// Only for code compiled for AVX2 on x86. Internal to the rasteriser.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#define QLX_AVX2 __attribute__((target("avx2,fma")))

namespace qlx::pixels {

// d + floor(diff x weight / 65536) on the 16-bit lanes of 8 pixels, where the caller has scaled diff
// and weight so that this is the blend it needs; packs back with saturation.
QLX_AVX2 inline __m256i blendLanes(__m256i pixels, __m256i targetLo, __m256i targetHi, __m256i weightLo,
                                   __m256i weightHi, int diffShift)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(pixels, zero);
    const __m256i hi = _mm256_unpackhi_epi8(pixels, zero);
    const __m256i diffLo = _mm256_slli_epi16(_mm256_sub_epi16(targetLo, lo), diffShift);
    const __m256i diffHi = _mm256_slli_epi16(_mm256_sub_epi16(targetHi, hi), diffShift);
    const __m256i newLo = _mm256_add_epi16(lo, _mm256_mulhi_epi16(diffLo, weightLo));
    const __m256i newHi = _mm256_add_epi16(hi, _mm256_mulhi_epi16(diffHi, weightHi));
    return _mm256_packus_epi16(newLo, newHi);
}

QLX_AVX2 inline __m256i loadPixels(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
QLX_AVX2 inline void storePixels(std::uint8_t* at, __m256i value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value); }

// One 32-bit weight per pixel (8 pixels, each below 32768) spread to the 16-bit lanes of the
// unpacked pixels, all four bytes of a pixel alike.
QLX_AVX2 inline void pixelWeightLanes(__m256i perPixel, __m256i& lo, __m256i& hi)
{
    const __m256i doubled = _mm256_or_si256(perPixel, _mm256_slli_epi32(perPixel, 16));
    lo = _mm256_unpacklo_epi32(doubled, doubled);
    hi = _mm256_unpackhi_epi32(doubled, doubled);
}

} // namespace qlx::pixels

#endif
