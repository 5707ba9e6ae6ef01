#pragma once

// The per-output filters of the fractional interpolator and the batches they run in. The tap
// count is a template parameter so that every loop has a constant trip count (tap counts 6 to
// 30, even). Each filter comes as a plain scalar twin (the test reference) and a two-wide vector
// flavour (the portable fallback); the flavours add in different orders and round differently,
// so they agree to rounding, not to the bit.
// One flavour is chosen per interpolator at construction, so every output of a stream is
// computed the same way however the input is cut into calls. On x86 processors that have them,
// AVX2 + FMA and AVX-512 flavours (four and eight taps per step) come in as well.
//
// A fractional bank row (order 3) is planar: the values of taps 0 .. n - 1, then their
// first-order coefficients, then their second-order ones, so a vector of any width reads
// consecutive taps of one kind from one run.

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

// sum over j of samples[j] * (value_j + first_j·u + second_j·u²): a planar fractional bank row
// at the offset u in [0, 1).
template <int TapCount>
inline double applyFracRowScalar(const double* row, const double* samples, double u)
{
    double sum = 0.0;
    for (int j = 0; j < TapCount; ++j)
        sum += samples[j] * (row[j] + row[TapCount + j] * u + row[2 * TapCount + j] * u * u);
    return sum;
}

template <int TapCount>
inline double applyFracRow(const double* row, const double* samples, double u)
{
    static_assert(TapCount % 2 == 0);
    const double* first = row + TapCount;
    const double* second = row + 2 * TapCount;
    const CDSPDouble2 u2 = splatDouble2(u);
    const auto filterAt = [&](int j) {
        return loadDouble2(row + j) + (loadDouble2(first + j) + loadDouble2(second + j) * u2) * u2;
    };
    CDSPDouble2 sum0 = splatDouble2(0.0);
    CDSPDouble2 sum1 = splatDouble2(0.0);
#pragma GCC unroll 16
    for (int j = 0; j + 4 <= TapCount; j += 4) {
        sum0 += loadDouble2(samples + j) * filterAt(j);
        sum1 += loadDouble2(samples + j + 2) * filterAt(j + 2);
    }
    if constexpr (TapCount % 4 != 0)
        sum0 += loadDouble2(samples + TapCount - 2) * filterAt(TapCount - 2);
    const CDSPDouble2 sum = sum0 + sum1;
    return sum[0] + sum[1];
}

// Up to capacity outputs whose windows and rows the interpolator has worked out: the
// bookkeeping runs apart from the arithmetic, so the vector flavours need no copy of it.
struct CDSPFracBatch
{
    static constexpr int capacity = 64;
    int count = 0;
    int windowStarts[capacity]; // ring position of the first sample each output reads
    int rowStarts[capacity];    // the output's bank row, in doubles from the table's start
    double offsets[capacity];   // fractional mode: u in [0, 1)
};

// Writes batch.count outputs, one per entry of the batch, at output.
using CDSPFracBatchKernel = void (*)(const double* table, const double* ring, const CDSPFracBatch& batch,
                                     double* output);

enum class CDSPFracKernelFlavour { scalar, twoWide, avx2Fma, avx512 };

// The fastest flavour this processor runs (checked once).
CDSPFracKernelFlavour fastestFracKernelFlavour();
// Whether the processor runs this flavour.
bool isFracKernelFlavourSupported(CDSPFracKernelFlavour flavour);

// The batch kernels of one flavour for tapCount taps (6 to 30, even). The flavour must be
// supported.
CDSPFracBatchKernel selectWholeBatchKernel(int tapCount, CDSPFracKernelFlavour flavour);
CDSPFracBatchKernel selectFracBatchKernel(int tapCount, CDSPFracKernelFlavour flavour);

} // namespace ztv
