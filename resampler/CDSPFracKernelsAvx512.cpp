#include "resampler/CDSPFracKernelsX86.h"

#if defined(__x86_64__) || defined(__i386__)
#include "resampler/CDSPTargetRegion.h"

#include <immintrin.h>
#include <utility> // before the target region: the standard library keeps the baseline target

ZTV_TARGET_REGION_BEGIN("avx512f,avx2,fma")

namespace ztv {
namespace {

struct CWideOps
{
    using V = __m512d;
    static constexpr int width = 8;
    static V zero() { return _mm512_setzero_pd(); }
    static V splat(double value) { return _mm512_set1_pd(value); }
    static V load(const double* source) { return _mm512_loadu_pd(source); }
    // The first Count doubles from source, the other lanes zero; the masked lanes are not read.
    template <int Count>
    static V loadFirst(const double* source)
    {
        static_assert(Count > 0 && Count < width);
        return _mm512_maskz_loadu_pd(__mmask8((1u << Count) - 1), source);
    }
    // Floats widened to doubles, width of them or the first Count (the others zero, not read).
    // Zero-masked conversions: the plain one reads an undefined register and warns.
    static V loadFloats(const float* source) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(source)); }
    template <int Count>
    static V loadFirstFloats(const float* source)
    {
        static_assert(Count > 0 && Count < width);
        // A 16-lane masked load: the 8-lane one needs AVX-512VL.
        const __m512 floats = _mm512_maskz_loadu_ps(__mmask16((1u << Count) - 1), source);
        return _mm512_maskz_cvtps_pd(0xFF, __builtin_shufflevector(floats, floats, 0, 1, 2, 3, 4, 5, 6, 7));
    }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static double sumLanes(V v)
    {
        // Zero-masked extractions: the plain ones (and the cast) read an undefined register and warn.
        const __m256d quad = _mm256_add_pd(_mm512_maskz_extractf64x4_pd(0xF, v, 0), _mm512_maskz_extractf64x4_pd(0xF, v, 1));
        const __m128d pair = _mm_add_pd(_mm256_castpd256_pd128(quad), _mm256_extractf128_pd(quad, 1));
        return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
    }
    // sumLanes of a, b, c and d, stored at output[0 .. 3]. Vector shuffles, not the intrinsics:
    // theirs read an undefined register and warn.
    static void sumLanes4(V a, V b, V c, V d, double* output)
    {
        // Lanes l and l + 4: a's in the low half, b's in the high one (and c's, d's).
        const V ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
                     __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
        const V cd = __builtin_shufflevector(c, d, 0, 1, 2, 3, 8, 9, 10, 11) +
                     __builtin_shufflevector(c, d, 4, 5, 6, 7, 12, 13, 14, 15);
        // Lanes l and l + 2 of each: two lanes for each of a, b, c, d in turn.
        const V pairs = __builtin_shufflevector(ab, cd, 0, 1, 4, 5, 8, 9, 12, 13) +
                        __builtin_shufflevector(ab, cd, 2, 3, 6, 7, 10, 11, 14, 15);
        // The two lanes of each pair.
        const V sums = pairs + __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2, 5, 4, 7, 6);
        _mm256_storeu_pd(output, __builtin_shufflevector(sums, sums, 0, 2, 4, 6));
    }
};

} // namespace
} // namespace ztv

#include "resampler/CDSPFracKernelsWide.h"

namespace ztv {

CDSPFracStreamKernel avx512WholeStreamKernel(int tapCount)
{
    return wideKernelTables.whole[wideVariantIndex(tapCount)];
}

CDSPFracStreamKernel avx512FracStreamKernel(int tapCount, bool hasFloatCoefficients)
{
    return wideKernelTables.frac[hasFloatCoefficients][wideVariantIndex(tapCount)];
}

} // namespace ztv

ZTV_TARGET_REGION_END
#else
namespace ztv {
CDSPFracStreamKernel avx512WholeStreamKernel(int) { return nullptr; }
CDSPFracStreamKernel avx512FracStreamKernel(int, bool) { return nullptr; }
} // namespace ztv
#endif
