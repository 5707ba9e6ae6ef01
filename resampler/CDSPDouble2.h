#pragma once

// Two doubles in one register for the stage kernels. A compiler vector type rather than
// intrinsics, so the kernels build for any target; where no vector unit exists the compiler
// splits it into scalars. Loads and stores take any address (ring reads are unaligned).

#include <cstring>

namespace ztv {

using CDSPDouble2 = double __attribute__((vector_size(16)));
// Four and eight doubles, for the functions compiled in one form per vector unit.
using CDSPDouble4 = double __attribute__((vector_size(32)));
using CDSPDouble8 = double __attribute__((vector_size(64)));

// Defines void name parameters in one form per vector unit, the widest the processor has picked
// when the program is loaded (GCC on x86-64), each calling nameIn<V> arguments, the body written
// once over a vector type V: four doubles for AVX2, as its registers hold no more (wider vectors
// have every shuffle across their halves taken apart element by element), eight for AVX-512 and
// the plain form. The AVX-512 form fuses multiply-adds, so its last bit may differ from the
// others'. Only for functions of one file: a caller elsewhere would reach the plain form. Not
// under the thread sanitizer: the picking runs while the program is relocated, before that
// sanitizer's runtime exists, and crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZTV_VECTOR_WIDTH_FORMS(name, parameters, arguments)                                                            \
    __attribute__((target("default"))) void name parameters { name##In<CDSPDouble8> arguments; }                       \
    __attribute__((target("avx2"))) void name parameters { name##In<CDSPDouble4> arguments; }                          \
    __attribute__((target("avx512f"))) void name parameters { name##In<CDSPDouble8> arguments; }
#else
#define ZTV_VECTOR_WIDTH_FORMS(name, parameters, arguments)                                                            \
    void name parameters { name##In<CDSPDouble8> arguments; }
#endif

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
