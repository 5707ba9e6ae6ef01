// Rounding of the drawing and layout code: "round" is half away from zero throughout.
#pragma once

#include <cmath>
#include <cstdint>

namespace qlx {

// floor(v + 0.5) for v >= 0, -floor(0.5 - v) below.
inline std::int64_t roundHalfAway(double value)
{
    return value >= 0 ? std::int64_t(std::floor(value + 0.5)) : -std::int64_t(std::floor(0.5 - value));
}

} // namespace qlx
