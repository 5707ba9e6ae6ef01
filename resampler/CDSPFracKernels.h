#pragma once

// The per-output filters of the fractional interpolator and the streams they run in. The tap
// count is a template parameter so that every loop has a constant trip count (tap counts 6 to
// 30, even). Each filter comes as a plain scalar twin (the test reference) and a two-wide vector
// flavour (the portable fallback); the flavours add in different orders and round differently,
// so they agree to rounding, not to the bit.
// One flavour is chosen per interpolator at construction, so every output of a stream is
// computed the same way however the input is cut into calls. On x86 processors that have them,
// AVX2 + FMA and AVX-512 flavours (four and eight taps per step) come in as well. The loop that
// steps through the stream is in CDSPFracStepping.h, compiled with each flavour's filters.
//
// A fractional bank row (order 3) is planar: the values of taps 0 .. n - 1 (doubles), then their
// first-order coefficients, then their second-order ones, so a vector of any width reads
// consecutive taps of one kind from one run. The coefficients are floats (widened as they are
// loaded) or doubles, as the bank chose; the fractional filters take that type as a parameter.

#include "resampler/CDSPDouble2.h"

#include <cstring>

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

// The first-order coefficients of a planar fractional bank row (after its values); the
// second-order ones follow them.
template <typename Coefficient>
inline const Coefficient* fracRowFirstOrder(const double* row, int tapCount)
{
    return reinterpret_cast<const Coefficient*>(row + tapCount);
}

inline CDSPDouble2 loadCoefficient2(const double* source)
{
    return loadDouble2(source);
}

inline CDSPDouble2 loadCoefficient2(const float* source)
{
    float __attribute__((vector_size(8))) value;
    std::memcpy(&value, source, sizeof(value));
    return __builtin_convertvector(value, CDSPDouble2);
}

// sum over j of samples[j] * (value_j + first_j·u + second_j·u²): a planar fractional bank row
// at the offset u in [0, 1), its coefficients of type Coefficient (float or double).
template <int TapCount, typename Coefficient>
inline double applyFracRowScalar(const double* row, const double* samples, double u)
{
    const Coefficient* first = fracRowFirstOrder<Coefficient>(row, TapCount);
    const Coefficient* second = first + TapCount;
    double sum = 0.0;
    for (int j = 0; j < TapCount; ++j)
        sum += samples[j] * (row[j] + double(first[j]) * u + double(second[j]) * u * u);
    return sum;
}

template <int TapCount, typename Coefficient>
inline double applyFracRow(const double* row, const double* samples, double u)
{
    static_assert(TapCount % 2 == 0);
    const Coefficient* first = fracRowFirstOrder<Coefficient>(row, TapCount);
    const Coefficient* second = first + TapCount;
    const CDSPDouble2 u2 = splatDouble2(u);
    const auto filterAt = [&](int j) {
        return loadDouble2(row + j) + (loadCoefficient2(first + j) + loadCoefficient2(second + j) * u2) * u2;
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

// Where the interpolator's stream stands in its ring and how it moves on; the kernels advance
// it output by output as they filter, so the bookkeeping overlaps the arithmetic.
struct CDSPFracCursor
{
    // Fixed at construction.
    int halfLength = 0;          // h: an output reads the ring from its read position on, 2h samples
    int rowSize = 0;             // doubles per bank row
    int positionMask = 0;        // ring length - 1
    int wholeStep = 0;           // whole-ratio: M div L, whole samples per output
    int phaseStep = 0;           // whole-ratio: M mod L
    int targetFactor = 0;        // whole-ratio: L
    double fractionCount = 0.0;  // fractional: F of the bank
    double sourceRateHz = 0.0;   // fractional
    double targetRateHz = 0.0;   // fractional
    // The stream. An output needs more than h samples buffered from its read position.
    int readPosition = 0;
    int buffered = 0;
    int phase = 0;               // whole-ratio: the output lies phase / L after the read centre
    double position = 0.0;       // fractional: the output lies this far after the read centre, [0, 1)
    int outputsSinceAnchor = 0;  // fractional: positions are computed afresh from the anchor
    int wholeSinceAnchor = 0;
    double anchor = 0.0;         // fractional: the anchor's position in output samples
};

// Fractional mode re-anchors after this many outputs (at a fixed count, so that how the input
// is cut into calls does not change the output).
constexpr int fracReanchorOutputCount = 1000;

// Writes every output the ring holds enough samples for at output, and moves output and the
// cursor past them. table: the bank's row 0. ring: the ring's position 0.
using CDSPFracStreamKernel = void (*)(const double* table, const double* ring, CDSPFracCursor& cursor,
                                      double*& output);

enum class CDSPFracKernelFlavour { scalar, twoWide, avx2Fma, avx512 };

// The fastest flavour this processor runs (checked once).
CDSPFracKernelFlavour fastestFracKernelFlavour();
// Whether the processor runs this flavour.
bool isFracKernelFlavourSupported(CDSPFracKernelFlavour flavour);

// The stream kernels of one flavour for tapCount taps (6 to 30, even), the fractional ones for
// a bank with float or double coefficients. The flavour must be supported.
CDSPFracStreamKernel selectWholeStreamKernel(int tapCount, CDSPFracKernelFlavour flavour);
CDSPFracStreamKernel selectFracStreamKernel(int tapCount, CDSPFracKernelFlavour flavour, bool hasFloatCoefficients);

} // namespace ztv
