#pragma once

// Two doubles in one register for the stage kernels. A compiler vector type rather than
// intrinsics, so the kernels build for any target; where no vector unit exists the compiler
// splits it into scalars. Loads and stores take any address (ring reads are unaligned).

#include <cstring>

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
