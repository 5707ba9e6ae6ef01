// The AVX2-and-FMA form of the rescaler's inner products: eight products per step, folded to the
// four lanes of the generic form. Fused multiply-adds round once where the generic form rounds
// twice, so the two forms may differ in the last bit of a sum.
#include "Other/Image/CLanczosScaler.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace qlx::lanczos {
namespace {

__attribute__((target("avx2,fma"))) void dotAvx2(const float* kernel, const float* line, int floatCount,
                                                 int channels, float* out)
{
    if (channels == 3) {
        genericDot()(kernel, line, floatCount, channels, out);
        return;
    }
    __m256 wide = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= floatCount; i += 8)
        wide = _mm256_fmadd_ps(_mm256_loadu_ps(kernel + i), _mm256_loadu_ps(line + i), wide);
    __m128 lanes = _mm_add_ps(_mm256_castps256_ps128(wide), _mm256_extractf128_ps(wide, 1));
    if (i < floatCount)
        lanes = _mm_fmadd_ps(_mm_loadu_ps(kernel + i), _mm_loadu_ps(line + i), lanes);
    alignas(16) float sums[4];
    _mm_store_ps(sums, lanes);
    if (channels == 1) {
        out[0] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    } else if (channels == 2) {
        out[0] = sums[0] + sums[2];
        out[1] = sums[1] + sums[3];
    } else {
        for (int c = 0; c < 4; ++c)
            out[c] = sums[c];
    }
}

} // namespace

DotFunction avx2Dot() { return dotAvx2; }

} // namespace qlx::lanczos

#else

namespace qlx::lanczos {
DotFunction avx2Dot() { return genericDot(); }
} // namespace qlx::lanczos

#endif
