// Rounding of parameter doubles to the whole numbers that ids, state indices and texts need: half
// away from zero, saturated at the integer's range, NaN as 0 (values come from files and messages,
// so the plain cast, undefined for them, is never used).
#pragma once

#include "Core/Rounding.h"

#include <cmath>
#include <cstdint>

namespace qlx {

// floor(v + 0.5) for v >= 0, -floor(0.5 - v) below; NaN gives 0, infinities stay.
inline double roundHalfAwayNanAsZero(double value)
{
    return std::isnan(value) ? 0.0 : roundHalfAwayDouble(value);
}

// A whole double (or an infinity) as int32, saturated at the range.
inline std::int32_t saturateToInt32(double whole)
{
    if (whole >= 2147483647.0)
        return INT32_MAX;
    if (whole <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(whole);
}

inline std::int32_t roundToInt32(double value)
{
    return saturateToInt32(roundHalfAwayNanAsZero(value));
}

// Toward zero, saturated the same way, NaN as 0.
inline std::int32_t truncateToInt32(double value)
{
    return saturateToInt32(std::isnan(value) ? 0.0 : std::trunc(value));
}

inline std::int64_t roundToInt64(double value)
{
    const double rounded = roundHalfAwayNanAsZero(value);
    if (rounded >= 9223372036854775807.0)
        return INT64_MAX;
    if (rounded <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}

// v clamped into the closed range between the two bounds, whichever is the larger.
inline double clampBetween(double value, double bound1, double bound2)
{
    const double low = bound1 <= bound2 ? bound1 : bound2;
    const double high = bound1 <= bound2 ? bound2 : bound1;
    return value < low ? low : value > high ? high : value;
}

} // namespace qlx
