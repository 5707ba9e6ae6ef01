#pragma once

// The kernels of the half-band stages, one per coefficient count N = 1 to 14, each in a vector
// flavour (four lanes where the processor has AVX2, else two) and a plain scalar twin (the
// fallback and the test reference; all give the same bits, so a stage's output does not depend
// on which one a block ends in or on the processor).
// A half-band filter of N coefficients c(k) stands for the symmetric filter of 4N - 1 taps at
// the higher rate with centre 1 and c(k) at the distances 2k + 1. Every kernel reads windows
// of 2N samples w[0 .. 2N - 1] (the input samples when doubling the rate, the odd input
// samples when halving it) and forms the interpolated value
// sum over k of c(k) * (w[N - 1 - k] + w[N + k]), adding each symmetric pair before the
// multiplication. Stages pick their kernel once, at construction.

#include "resampler/CDSPHBFilterTables.h"

namespace ztv {

inline constexpr int maxHBCoeffCount = hbFilterMaxCount;

// The filter of a half-band stage: from the third-band family when the signal at stage index 0
// fills a third of the band, else from the half-band family.
inline CDSPHBFilter selectStageFilter(double attenuationDb, int stageIndex, bool isThirdBand)
{
    return isThirdBand ? selectThirdBandFilter(attenuationDb, stageIndex)
                       : selectHalfBandFilter(attenuationDb, stageIndex);
}

enum class CDSPKernelFlavour { scalar, vector };

// Double the rate: for windows window, window + 1, ... writes pairCount output pairs, each the
// window centre window[N - 1] followed by the interpolated value. Needs 2N + pairCount - 1
// samples from window on and 2 * pairCount doubles at output.
using CDSPHBUpKernel = void (*)(const double* window, const double* coeffs, double* output, int pairCount);

// Halve the rate: output i = evenCentre[i] + the interpolated value of the odd window oddWindow + i.
// Needs outputCount samples from evenCentre on and 2N + outputCount - 1 from oddWindow on.
using CDSPHBDownKernel = void (*)(const double* evenCentre, const double* oddWindow, const double* coeffs,
                                  double* output, int outputCount);

// coeffCount 1 to 14.
CDSPHBUpKernel selectHBUpKernel(int coeffCount, CDSPKernelFlavour flavour);
CDSPHBDownKernel selectHBDownKernel(int coeffCount, CDSPKernelFlavour flavour);

// Drops the first skipRemaining of count samples just produced at output: moves output past
// them and returns what is left, lowering skipRemaining by what was dropped.
inline int dropLeadingOutputs(int& skipRemaining, int count, double*& output)
{
    if (skipRemaining == 0)
        return count;
    if (skipRemaining >= count) {
        skipRemaining -= count;
        return 0;
    }
    output += skipRemaining;
    const int left = count - skipRemaining;
    skipRemaining = 0;
    return left;
}

} // namespace ztv
