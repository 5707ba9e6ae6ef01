// Rounding of the drawing and layout code: "round" is half away from zero throughout.
#pragma once

#include <cmath>
#include <cstdint>

namespace qlx {

// floor(v + 0.5) for v >= 0, -floor(0.5 - v) below, as a double: any magnitude, NaN stays NaN.
inline double roundHalfAwayDouble(double value)
{
    // Below 2^52 the floor of the shifted value, never negative, is its truncation: one conversion
    // each way instead of a floor the compiler cannot do in one instruction. From 2^52 on (and for
    // NaN) it is a whole number already.
    constexpr double kWholeFrom = 4503599627370496.0; // 2^52
    const bool isNegative = !(value >= 0);
    const double shifted = isNegative ? 0.5 - value : value + 0.5;
    const double floored = shifted < kWholeFrom ? double(std::int64_t(shifted)) : shifted;
    return isNegative ? -floored : floored;
}

// The same as an integer, for values within the range of std::int64_t.
inline std::int64_t roundHalfAway(double value)
{
    return std::int64_t(roundHalfAwayDouble(value));
}

// roundHalfAway of a value from outside (a setting, a stored text): clamped to [-limit, limit]
// first so that no conversion overflows, NaN as 0. limit is at most 2^62.
inline std::int64_t roundHalfAwayClamped(double value, double limit)
{
    return std::isnan(value) ? 0 : roundHalfAway(value < -limit ? -limit : value > limit ? limit : value);
}

// The equality of the controls: |a - b| <= (|a| + |b|) x 2^-52.
inline bool isNearlyEqual(double a, double b)
{
    return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.220446049250313e-16;
}

// A drawing coordinate on the pixel grid: to 1/128 pixel first, then to a whole pixel, halves away
// from zero both times.
inline std::int32_t snapToPixel(double value)
{
    return std::int32_t(roundHalfAwayDouble(roundHalfAwayDouble(128 * value) / 128));
}

} // namespace qlx
