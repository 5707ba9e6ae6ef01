#pragma once

// The AVX2 + FMA batch kernels of the fractional interpolator, for x86 processors that have
// both (CDSPFracKernels.cpp checks before it hands them out). Each output is one planar row
// applied with fused multiply-adds, four taps per step.

#include "resampler/CDSPFracKernels.h"

namespace ztv {

#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool hasAvx2FmaKernels = true;
#else
inline constexpr bool hasAvx2FmaKernels = false;
#endif

// tapCount: 6 to 30, even. Null where hasAvx2FmaKernels is false.
CDSPFracBatchKernel avx2FmaWholeBatchKernel(int tapCount);
CDSPFracBatchKernel avx2FmaFracBatchKernel(int tapCount);

} // namespace ztv
