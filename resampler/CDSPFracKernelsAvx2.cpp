#include "resampler/CDSPFracKernelsAvx2.h"

#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ztv {

#if defined(__x86_64__) || defined(__i386__)
namespace {

constexpr int minTapCount = 6;
constexpr int tapCountVariants = 13; // 6 to 30, even

// The functions here carry the target themselves: the rest of the library builds for the
// baseline processor, and nothing here runs before the processor check.
#define ZTV_AVX2_FMA __attribute__((target("avx2,fma")))

ZTV_AVX2_FMA inline double sumLanes(__m256d sum4, __m128d sum2)
{
    const __m128d sum = _mm_add_pd(sum2, _mm_add_pd(_mm256_castpd256_pd128(sum4), _mm256_extractf128_pd(sum4, 1)));
    return _mm_cvtsd_f64(_mm_add_sd(sum, _mm_unpackhi_pd(sum, sum)));
}

template <int TapCount>
ZTV_AVX2_FMA inline double applyWholeRowAvx2Fma(const double* row, const double* samples)
{
    constexpr int quadCount = TapCount / 4;
    // Two accumulators halve the chain of dependent additions.
    __m256d sum0 = _mm256_mul_pd(_mm256_loadu_pd(row), _mm256_loadu_pd(samples));
    __m256d sum1 = _mm256_setzero_pd();
#pragma GCC unroll 8
    for (int q = 1; q < quadCount; ++q) {
        __m256d& sum = q % 2 == 0 ? sum0 : sum1;
        sum = _mm256_fmadd_pd(_mm256_loadu_pd(row + 4 * q), _mm256_loadu_pd(samples + 4 * q), sum);
    }
    __m128d tail = _mm_setzero_pd();
    if constexpr (TapCount % 4 != 0)
        tail = _mm_mul_pd(_mm_loadu_pd(row + TapCount - 2), _mm_loadu_pd(samples + TapCount - 2));
    return sumLanes(_mm256_add_pd(sum0, sum1), tail);
}

template <int TapCount>
ZTV_AVX2_FMA inline double applyFracRowAvx2Fma(const double* row, const double* samples, double u)
{
    constexpr int quadCount = TapCount / 4;
    const double* first = row + TapCount;
    const double* second = row + 2 * TapCount;
    const __m256d u4 = _mm256_set1_pd(u);
    __m256d sum0 = _mm256_setzero_pd();
    __m256d sum1 = _mm256_setzero_pd();
#pragma GCC unroll 8
    for (int q = 0; q < quadCount; ++q) {
        const int j = 4 * q;
        const __m256d filter = _mm256_fmadd_pd(
            _mm256_fmadd_pd(_mm256_loadu_pd(second + j), u4, _mm256_loadu_pd(first + j)), u4, _mm256_loadu_pd(row + j));
        __m256d& sum = q % 2 == 0 ? sum0 : sum1;
        sum = _mm256_fmadd_pd(_mm256_loadu_pd(samples + j), filter, sum);
    }
    __m128d tail = _mm_setzero_pd();
    if constexpr (TapCount % 4 != 0) {
        constexpr int j = TapCount - 2;
        const __m128d u2 = _mm_set1_pd(u);
        const __m128d filter =
            _mm_fmadd_pd(_mm_fmadd_pd(_mm_loadu_pd(second + j), u2, _mm_loadu_pd(first + j)), u2, _mm_loadu_pd(row + j));
        tail = _mm_mul_pd(_mm_loadu_pd(samples + j), filter);
    }
    return sumLanes(_mm256_add_pd(sum0, sum1), tail);
}

// The batch loops of CDSPFracKernels.cpp again, here so that the filters inline into them.
template <int TapCount>
ZTV_AVX2_FMA void runWholeBatch(const double* table, const double* ring, const CDSPFracBatch& batch, double* output)
{
    for (int i = 0; i < batch.count; ++i)
        output[i] = applyWholeRowAvx2Fma<TapCount>(table + batch.rowStarts[i], ring + batch.windowStarts[i]);
}

template <int TapCount>
ZTV_AVX2_FMA void runFracBatch(const double* table, const double* ring, const CDSPFracBatch& batch, double* output)
{
    for (int i = 0; i < batch.count; ++i)
        output[i] = applyFracRowAvx2Fma<TapCount>(table + batch.rowStarts[i], ring + batch.windowStarts[i],
                                                  batch.offsets[i]);
}

struct CKernelTables
{
    CDSPFracBatchKernel whole[tapCountVariants];
    CDSPFracBatchKernel frac[tapCountVariants];
};

constexpr CKernelTables kernelTables = []<std::size_t... Index>(std::index_sequence<Index...>) {
    return CKernelTables{{&runWholeBatch<minTapCount + 2 * int(Index)>...},
                         {&runFracBatch<minTapCount + 2 * int(Index)>...}};
}(std::make_index_sequence<tapCountVariants>());

} // namespace

CDSPFracBatchKernel avx2FmaWholeBatchKernel(int tapCount)
{
    return kernelTables.whole[(tapCount - minTapCount) / 2];
}

CDSPFracBatchKernel avx2FmaFracBatchKernel(int tapCount)
{
    return kernelTables.frac[(tapCount - minTapCount) / 2];
}
#else
CDSPFracBatchKernel avx2FmaWholeBatchKernel(int) { return nullptr; }
CDSPFracBatchKernel avx2FmaFracBatchKernel(int) { return nullptr; }
#endif

} // namespace ztv
