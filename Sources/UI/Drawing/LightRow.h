// The spotlight's light as its kernels see it: the fall-off table's extent, a row of pixels on it
// and the strengths the blend takes.
#pragma once

#include <cstdint>

namespace qlx::shading {

// The light's table spans t = 0 .. kLightSteps in steps of 1.
constexpr int kLightSteps = 100;
// kLightSteps + 1 strengths and a copy of the last, so that t = kLightSteps interpolates to it.
constexpr int kLightTableSize = kLightSteps + 2;
// Beyond this a strength moves every channel that differs from the colour to 0 or 255, so larger
// ones are clamped to it: D x (C - c) stays within 32 bits.
constexpr std::int32_t kMaxStrength = 1 << 23;

// A row of a spotlight: pixel i of a span lies at t = columnT[i] + rowT on the table, the shares
// of its column and its row ((1.5 x distance / radius)^2 x 100 / 7 parts).
struct SLightRow {
    const double* table; // kLightTableSize finite strengths, 32768 the full light
    const double* columnT; // one per pixel of the span
    double rowT;
};

// A table strength as the kernels take it: truncated, within +-kMaxStrength (not a number: the
// largest), as the wide minimum and maximum give it.
inline std::int32_t clampStrength(double strength)
{
    constexpr double kMax = kMaxStrength;
    const double below = strength < kMax ? strength : kMax;
    return std::int32_t(below > -kMax ? below : -kMax);
}

} // namespace qlx::shading
