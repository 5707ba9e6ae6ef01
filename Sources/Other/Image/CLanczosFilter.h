// CLanczosFilter: the kernels of a three-lobe Lanczos filter for one step (source pixels per
// destination pixel) and channel count, widened by the step when reducing, kept for 1001 sub-pixel
// phases and built on first use. A kernel holds each tap's coefficient once per channel, so it lines
// up with interleaved pixels, padded with zeros to a multiple of 4 floats. Owned by one rescaler;
// one thread at a time.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class CLanczosFilter {
public:
    static constexpr double kLobes = 3.0;
    static constexpr int kPhases = 1000;

    CLanczosFilter() = default;
    CLanczosFilter(const CLanczosFilter&) = delete;
    CLanczosFilter& operator=(const CLanczosFilter&) = delete;

    // Makes the filter serve (step, channels), dropping its kernels when either changed; returns
    // whether it did. channels 1..4, step > 0.
    bool prepare(double step, int channels);
    // The kernel of phase 0..kPhases (the sampling position's fraction in thousandths, rounded).
    const float* getKernel(int phase);

    int getTaps() const { return mTaps; }
    int getHalfTaps() const { return mHalfTaps; }
    int getFloatsPerKernel() const { return mFloatsPerKernel; }
    int getChannels() const { return mChannels; }
    double getStep() const { return mCachedStep; }
    // Counts the rebuilds, so that position lists see that their kernels are gone.
    std::uint32_t getGeneration() const { return mGeneration; }

private:
    static constexpr int kKernelsPerBlock = 256;
    static constexpr int kBlockCount = 4; // 1024 places for 1001 phases

    void buildKernel(int phase, float* kernel) const;

    int mTaps = 0;
    double mU = 1.0;       // 1 when enlarging, else 1 / step
    double mPiU = 0.0;     // pi u
    double mPiU3 = 0.0;    // pi u / 3
    double mSupport = 0.0; // 3 / u source pixels
    int mHalfTaps = 0;     // ceil(support)
    int mFloatsPerKernel = 0;
    int mChannels = 0;
    CInlineBuf<float> mBlocks[kBlockCount];
    int mCurrentBlock = 0;
    int mUsedInBlock = 0;
    CInlineBuf<float*> mPhaseTable; // kPhases + 1 kernels, null until built
    double mCachedStep = -1.0;      // matches no step until the first prepare
    int mCachedChannels = 0;
    std::uint32_t mGeneration = 0;
};

} // namespace qlx
