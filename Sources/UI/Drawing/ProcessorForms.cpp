/*
 * Caches one processor query on x86; elsewhere the answer is fixed.
 */
#include "UI/Drawing/ProcessorForms.h"

namespace qlx::pixels {

bool hasAvx2Kernels()
{
#if defined(__x86_64__) || defined(__i386__)
    // Both are needed: QLX_AVX2 lets the compiler emit either.
    static const bool hasAvx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return hasAvx2Fma;
#else
    return false;
#endif
}

} // namespace qlx::pixels
