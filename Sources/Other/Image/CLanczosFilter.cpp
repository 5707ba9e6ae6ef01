/*
 * Computes normalised Lanczos weights for resampling and caches them by sub-pixel phase. A call to
 * prepare fixes the step and channel count; getKernel then serves a phase from the table or has
 * buildKernel fill the next free place in the blocks. Kernel pointers stay valid until prepare
 * returns true.
 */
#include "Other/Image/CLanczosFilter.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

namespace qlx {

bool CLanczosFilter::prepare(double step, int channels)
{
    assert(step > 0 && channels >= 1 && channels <= 4);
    if (step == mCachedStep && channels == mCachedChannels)
        return false;
    mCachedStep = step;
    mCachedChannels = channels;
    ++mGeneration;
    // Reducing widens the filter to cover the source pixels that merge: step 1.5 gives a support
    // of 4.5, so 5 taps on each side and 10 in all.
    mU = step <= 1.0 ? 1.0 : 1.0 / step;
    mPiU = std::numbers::pi * mU;
    mPiU3 = mPiU / kLobes;
    mSupport = kLobes / mU;
    mHalfTaps = int(std::ceil(mSupport));
    mTaps = 2 * mHalfTaps;
    mChannels = channels;
    // Rounded up to a multiple of 4 floats: 6 taps of 3 channels are 18 floats, stored as 20.
    mFloatsPerKernel = (mTaps * channels + 3) & ~3;
    mPhaseTable.allocate(kPhases + 1);
    std::memset(mPhaseTable.data(), 0, sizeof(float*) * (kPhases + 1));
    const int blockFloats = mFloatsPerKernel * kKernelsPerBlock + 16;
    if (mBlocks[0].size() < blockFloats)
        mBlocks[0].allocate(blockFloats);
    mCurrentBlock = 0;
    mUsedInBlock = 0;
    return true;
}

const float* CLanczosFilter::getKernel(int phase)
{
    assert(phase >= 0 && phase <= kPhases);
    if (float* kernel = mPhaseTable.data()[phase])
        return kernel;
    // A further block is opened instead of enlarging the current one, which would move kernels
    // already handed out.
    if (mUsedInBlock == kKernelsPerBlock) {
        ++mCurrentBlock;
        mUsedInBlock = 0;
        const int blockFloats = mFloatsPerKernel * kKernelsPerBlock + 16;
        if (mBlocks[mCurrentBlock].size() < blockFloats)
            mBlocks[mCurrentBlock].allocate(blockFloats);
    }
    float* kernel = mBlocks[mCurrentBlock].data() + std::int64_t(mUsedInBlock++) * mFloatsPerKernel;
    buildKernel(phase, kernel);
    mPhaseTable.data()[phase] = kernel;
    return kernel;
}

void CLanczosFilter::buildKernel(int phase, float* kernel) const
{
    // Tap t samples the source at distance x = t - halfTaps + d from the sampling position. The sines
    // of consecutive taps follow sin(a (x + 1)) = 2 cos(a) sin(a x) - sin(a (x - 1)).
    constexpr double kZeroDistance = 0x1p-42;
    // Phase 0 puts tap halfTaps - 1 at distance 0, phase 1000 puts tap halfTaps there.
    const double d = 1.0 - double(phase) / kPhases;
    const double x0 = -mHalfTaps + d;
    const double cosA = 2.0 * std::cos(mPiU);
    const double cosB = 2.0 * std::cos(mPiU3);
    double sinA = std::sin(mPiU * x0), sinAPrev = std::sin(mPiU * (x0 - 1.0));
    double sinB = std::sin(mPiU3 * x0), sinBPrev = std::sin(mPiU3 * (x0 - 1.0));
    double sum = 0.0;
    for (int t = 0; t < mTaps; ++t) {
        const double x = x0 + t;
        double weight;
        // The quotient below would be 0 / 0 here; its limit is the product of the two sine
        // factors.
        if (std::fabs(x) < kZeroDistance)
            weight = mPiU * mPiU3;
        else if ((t == 0 && x < -mSupport) || (t == mTaps - 1 && x > mSupport))
            weight = 0.0;
        else
            weight = sinA * sinB / (x * x);
        kernel[t] = float(weight);
        sum += kernel[t];
        const double nextA = cosA * sinA - sinAPrev;
        const double nextB = cosB * sinB - sinBPrev;
        sinAPrev = sinA;
        sinA = nextA;
        sinBPrev = sinB;
        sinB = nextB;
    }
    // With weights that sum to 1, an area of constant colour keeps its value.
    const float norm = float(1.0 / sum);
    for (int t = 0; t < mTaps; ++t)
        kernel[t] *= norm;
    // Runs backwards because it expands in place: going forwards would overwrite weights not yet
    // read.
    for (int t = mTaps - 1; t >= 0 && mChannels > 1; --t)
        for (int c = mChannels - 1; c >= 0; --c)
            kernel[t * mChannels + c] = kernel[t];
    for (int i = mTaps * mChannels; i < mFloatsPerKernel; ++i)
        kernel[i] = 0.0f;
}

} // namespace qlx
