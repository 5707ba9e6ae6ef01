#include "resampler/CDSPFracKernelsX86.h"

#if defined(__x86_64__) || defined(__i386__)
#include "resampler/CDSPTargetRegion.h"

#include <immintrin.h>
#include <utility> // before the target region: the standard library keeps the baseline target

ZTV_TARGET_REGION_BEGIN("avx2,fma")

namespace ztv {
namespace {

struct CWideOps
{
    using V = __m256d;
    static constexpr int width = 4;
    static V zero() { return _mm256_setzero_pd(); }
    static V splat(double value) { return _mm256_set1_pd(value); }
    static V load(const double* source) { return _mm256_loadu_pd(source); }
    // The first Count (2) doubles from source, the other lanes zero; reads nothing beyond.
    template <int Count>
    static V loadFirst(const double* source)
    {
        static_assert(Count == 2);
        return _mm256_zextpd128_pd256(_mm_loadu_pd(source));
    }
    // Floats widened to doubles, width of them or the first Count (2; the others zero, not read).
    static V loadFloats(const float* source) { return _mm256_cvtps_pd(_mm_loadu_ps(source)); }
    template <int Count>
    static V loadFirstFloats(const float* source)
    {
        static_assert(Count == 2);
        return _mm256_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source))));
    }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    static double sumLanes(V v)
    {
        const __m128d pair = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
        return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
    }
    // sumLanes of a, b, c and d, stored at output[0 .. 3].
    static void sumLanes4(V a, V b, V c, V d, double* output)
    {
        // Lanes l and l + 2: a's in the low half, b's in the high one (and c's, d's).
        const V ab = _mm256_add_pd(_mm256_permute2f128_pd(a, b, 0x20), _mm256_permute2f128_pd(a, b, 0x31));
        const V cd = _mm256_add_pd(_mm256_permute2f128_pd(c, d, 0x20), _mm256_permute2f128_pd(c, d, 0x31));
        // The two lanes of each pair: the sums of a, c, b, d.
        const V sums = _mm256_hadd_pd(ab, cd);
        _mm256_storeu_pd(output, _mm256_permute4x64_pd(sums, 0xD8));
    }
};

} // namespace
} // namespace ztv

#include "resampler/CDSPFracKernelsWide.h"

namespace ztv {

CDSPFracStreamKernel avx2FmaWholeStreamKernel(int tapCount)
{
    return wideKernelTables.whole[wideVariantIndex(tapCount)];
}

CDSPFracStreamKernel avx2FmaFracStreamKernel(int tapCount, bool hasFloatCoefficients)
{
    return wideKernelTables.frac[hasFloatCoefficients][wideVariantIndex(tapCount)];
}

} // namespace ztv

ZTV_TARGET_REGION_END
#else
namespace ztv {
CDSPFracStreamKernel avx2FmaWholeStreamKernel(int) { return nullptr; }
CDSPFracStreamKernel avx2FmaFracStreamKernel(int, bool) { return nullptr; }
} // namespace ztv
#endif
