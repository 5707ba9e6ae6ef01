#pragma once

// The wide stream kernels of the fractional interpolator for x86 processors: AVX2 + FMA (four
// taps per step) and AVX-512 (eight). Each flavour's functions carry their target themselves,
// as the rest of the library builds for the baseline processor; CDSPFracKernels.cpp checks the
// processor before it hands them out.

#include "resampler/CDSPFracKernels.h"

namespace ztv {

// tapCount: 6 to 30, even; the fractional ones for a bank with float or double coefficients.
// Null on other processors.
CDSPFracStreamKernel avx2FmaWholeStreamKernel(int tapCount);
CDSPFracStreamKernel avx2FmaFracStreamKernel(int tapCount, bool hasFloatCoefficients);
CDSPFracStreamKernel avx512WholeStreamKernel(int tapCount);
CDSPFracStreamKernel avx512FracStreamKernel(int tapCount, bool hasFloatCoefficients);

} // namespace ztv
