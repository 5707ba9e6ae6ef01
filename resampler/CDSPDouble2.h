#pragma once

// Two doubles in one register for the stage kernels. A compiler vector type rather than
// intrinsics, so the kernels build for any target; where no vector unit exists the compiler
// splits it into scalars. Loads and stores take any address (ring reads are unaligned).

#include <cstring>

// A function compiled in one form per vector unit, the widest the processor has picked when the
// program is loaded (GCC on x86-64). Not under the thread sanitizer: the picking runs while the
// program is relocated, before that sanitizer's runtime exists, and crashes there; the plain form
// computes the same sums (the wider forms fuse multiply-adds, so the last bit may differ).
// ZTV_HAS_VECTOR_FORMS says whether such forms are built, for functions whose forms differ.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZTV_HAS_VECTOR_FORMS 1
#define ZTV_WIDEST_VECTOR_FORM __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZTV_HAS_VECTOR_FORMS 0
#define ZTV_WIDEST_VECTOR_FORM
#endif

namespace ztv {

using CDSPDouble2 = double __attribute__((vector_size(16)));

inline CDSPDouble2 loadDouble2(const double* source)
{
    CDSPDouble2 value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

inline void storeDouble2(double* target, CDSPDouble2 value)
{
    std::memcpy(target, &value, sizeof(value));
}

inline CDSPDouble2 splatDouble2(double value)
{
    return CDSPDouble2{value, value};
}

} // namespace ztv
