// CLanczosScaler: resamples a bitmap of 8-bit interleaved channels (1 to 4 per pixel) to another
// size with a separable three-lobe Lanczos filter, widened in proportion when reducing. Works in
// single precision on the stored values (no gamma, no premultiplication: alpha is filtered like any
// channel). Keeps its kernels, positions and buffers from call to call; pooled by its user (mNext).
// One thread at a time; no lock.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CInlineBuf.h"
#include "Other/Image/CLanczosFilter.h"

#include <cstdint>

namespace qlx {

// Where each destination pixel of one axis samples the source, with the extension of the source
// line by copies of its edge pixels that the taps reach beyond it.
struct CLanczosPositions {
    struct SEntry {
        std::int64_t byteOffset; // start x channels x 4
        const float* kernel;
        std::int32_t start;      // first tap's index in the extended line (source 0 at marginBefore)
    };
    std::int32_t marginBefore = 0;
    std::int32_t marginAfter = 0;
    CInlineBuf<SEntry> entries;
    std::int32_t cachedSourceSize = -1;
    std::int32_t cachedDestinationSize = -1;
    double cachedStart = 0.0;
    const CLanczosFilter* cachedFilter = nullptr;
    std::uint32_t cachedGeneration = 0;
};

namespace lanczos {

// out[c] = sum over the kernel's floats i with i mod channels = c of kernel[i] x line[i].
using DotFunction = void (*)(const float* kernel, const float* line, int floatCount, int channels, float* out);
DotFunction genericDot();
// The AVX2-and-FMA form, or the generic one on processors without it.
DotFunction avx2Dot();
// The form this processor runs, chosen on the first call.
DotFunction activeDot();

} // namespace lanczos

class CLanczosScaler : public CPooled {
public:
    // dot: the form of the inner products (the tests compare the forms).
    explicit CLanczosScaler(lanczos::DotFunction dot = lanczos::activeDot()) : mDot(dot) {}
    CLanczosScaler(const CLanczosScaler&) = delete;
    CLanczosScaler& operator=(const CLanczosScaler&) = delete;

    // Writes destinationWidth x destinationHeight pixels of channels (1..4) bytes. Strides of 0 or
    // less mean packed rows. Steps are source pixels per destination pixel: negative, its absolute
    // value with start the source position (pixel centres at whole numbers) of destination pixel 0;
    // 0, source size / destination size; 0 or more adds (step - 1) / 2 to a start given for pixel
    // corners. Nothing for an empty destination; zeros for an empty source.
    void rescale(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                 std::uint8_t* destination, int destinationWidth, int destinationHeight, int destinationStride,
                 int channels, double stepX, double stepY, double startX, double startY);

    // Fills the list for an axis of sourceSize samples to destinationSize, the first sampled at
    // start; nothing when it already serves these sizes, start and filter.
    static void buildPositions(CLanczosPositions& positions, int sourceSize, int destinationSize, double start,
                               CLanczosFilter& filter);

    CLanczosScaler* mNext = nullptr; // link of the owner's free list

private:
    void verticalPass(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                      int destinationHeight, int rowFloats);
    void horizontalPass(int sourceWidth, std::uint8_t* destination, int destinationWidth, int destinationHeight,
                        int destinationStride, int rowFloats);

    CInlineBuf<float> mIntermediate; // vertical pass result, one extended row per destination row
    CInlineBuf<float> mLine;         // one extended source column; one destination row
    CLanczosFilter mVerticalFilter;
    CLanczosFilter mHorizontalFilter;
    CLanczosFilter* mActiveHorizontal = &mVerticalFilter; // the horizontal filter of this call
    CLanczosPositions mVerticalPositions;
    CLanczosPositions mHorizontalPositions;
    int mChannels = 1;
    lanczos::DotFunction mDot;
};

} // namespace qlx
