#pragma once

// The per-output filters of the fractional interpolator, with the tap count as a template
// parameter so that every loop has a constant trip count (tap counts 6 to 30, even). Each comes
// in a two-wide vector flavour and a plain scalar twin, the fallback and the test reference;
// they add in different orders, so they agree to rounding, not to the bit.

#include "resampler/CDSPDouble2.h"

namespace ztv {

// sum over j of row[j] * samples[j]: a whole-ratio bank row applied to the window.
template <int TapCount>
inline double applyWholeRowScalar(const double* row, const double* samples)
{
    double sum = 0.0;
    for (int j = 0; j < TapCount; ++j)
        sum += row[j] * samples[j];
    return sum;
}

template <int TapCount>
inline double applyWholeRow(const double* row, const double* samples)
{
    static_assert(TapCount % 2 == 0);
    // Two accumulators halve the chain of dependent additions.
    CDSPDouble2 sum0 = loadDouble2(row) * loadDouble2(samples);
    CDSPDouble2 sum1 = loadDouble2(row + 2) * loadDouble2(samples + 2);
#pragma GCC unroll 16
    for (int j = 4; j + 4 <= TapCount; j += 4) {
        sum0 += loadDouble2(row + j) * loadDouble2(samples + j);
        sum1 += loadDouble2(row + j + 2) * loadDouble2(samples + j + 2);
    }
    if constexpr (TapCount % 4 != 0)
        sum0 += loadDouble2(row + TapCount - 2) * loadDouble2(samples + TapCount - 2);
    const CDSPDouble2 sum = sum0 + sum1;
    return sum[0] + sum[1];
}

// sum over j of samples[j] * (value_j + first_j·u + second_j·u²): a fractional bank row in its
// pair layout (groups of value, value, first, first, second, second) at the offset u in [0, 1).
template <int TapCount>
inline double applyFracRowScalar(const double* row, const double* samples, double u)
{
    double sum = 0.0;
    for (int j = 0; j < TapCount; ++j) {
        const double* group = row + (j / 2) * 6 + (j % 2);
        sum += samples[j] * (group[0] + group[2] * u + group[4] * u * u);
    }
    return sum;
}

template <int TapCount>
inline double applyFracRow(const double* row, const double* samples, double u)
{
    static_assert(TapCount % 2 == 0);
    const CDSPDouble2 u2 = splatDouble2(u);
    CDSPDouble2 sum0 = splatDouble2(0.0);
    CDSPDouble2 sum1 = splatDouble2(0.0);
#pragma GCC unroll 16
    for (int j = 0; j + 4 <= TapCount; j += 4, row += 12) {
        sum0 += loadDouble2(samples + j) * (loadDouble2(row) + (loadDouble2(row + 2) + loadDouble2(row + 4) * u2) * u2);
        sum1 += loadDouble2(samples + j + 2) *
                (loadDouble2(row + 6) + (loadDouble2(row + 8) + loadDouble2(row + 10) * u2) * u2);
    }
    if constexpr (TapCount % 4 != 0)
        sum0 += loadDouble2(samples + TapCount - 2) *
                (loadDouble2(row) + (loadDouble2(row + 2) + loadDouble2(row + 4) * u2) * u2);
    const CDSPDouble2 sum = sum0 + sum1;
    return sum[0] + sum[1];
}

} // namespace ztv
