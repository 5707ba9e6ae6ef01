/*
 * Resamples interleaved 8-bit pixels in two passes, first down the columns into a float buffer,
 * then along its rows into the destination bytes. Before that, rescale settles steps and starts,
 * prepares the filters and has buildPositions list, for each destination pixel, its first tap and
 * kernel. Filters, position lists and buffers stay in the object between calls, so repeated sizes
 * skip that work, and one object serves one thread at a time. The filters must be prepared before
 * the positions, which store kernel pointers.
 */
#include "Other/Image/CLanczosScaler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace qlx {
namespace {

constexpr double kBlockBytes = 5500000.0;
constexpr int kMinBlockRows = 16;
constexpr int kSlackFloats = 16; // kernels read their zero padding past a line's last tap

// Grows a buffer to hold at least floatCount floats, zeroed so that padding reads stay finite.
void reserveFloats(CInlineBuf<float>& buffer, std::int64_t floatCount)
{
    // Buffers only grow, so a smaller image after a larger one reuses the memory, with old but
    // finite values in it.
    if (buffer.size() >= floatCount)
        return;
    buffer.allocate(int(floatCount));
    std::memset(buffer.data(), 0, std::size_t(floatCount) * sizeof(float));
}

// Resolves a step and start as rescale's comment describes.
void resolveAxis(double& step, double& start, int sourceSize, int destinationSize)
{
    // A negative step means that start is already the sample position of destination pixel 0.
    // Otherwise start is shifted to pixel centres: 100 source pixels to 50 give step 2 and a shift
    // of 0.5, midway between source pixels 0 and 1.
    if (step < 0) {
        step = -step;
        return;
    }
    if (step == 0)
        step = double(sourceSize) / destinationSize;
    start += (step - 1.0) / 2.0;
}

std::uint8_t toByte(float value)
{
    // The filter's negative lobes can push a value past either end near sharp edges. Clamping
    // comes first, so that the largest sum is 255.5, which truncates to 255.
    const float clamped = std::clamp(value, 0.0f, 255.0f);
    return std::uint8_t(clamped + 0.5f);
}

void dotGeneric(const float* kernel, const float* line, int floatCount, int channels, float* out)
{
    // Three channels do not line up with four lanes, so they are summed in triples. The loop may
    // leave up to 2 floats unread; these are the kernel's zero padding, as with 20 floats for 18
    // weights.
    if (channels == 3) {
        float sums[3] = {0, 0, 0};
        for (int i = 0; i + 3 <= floatCount; i += 3)
            for (int c = 0; c < 3; ++c)
                sums[c] += kernel[i + c] * line[i + c];
        std::copy(sums, sums + 3, out);
        return;
    }
    float lanes[4] = {0, 0, 0, 0};
    for (int i = 0; i < floatCount; i += 4)
        for (int j = 0; j < 4; ++j)
            lanes[j] += kernel[i + j] * line[i + j];
    // The lane of a float is its index modulo 4, so one channel is spread over all four lanes, and
    // two channels alternate between even and odd ones.
    if (channels == 1) {
        out[0] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    } else if (channels == 2) {
        out[0] = lanes[0] + lanes[2];
        out[1] = lanes[1] + lanes[3];
    } else {
        std::copy(lanes, lanes + 4, out);
    }
}

} // namespace

namespace lanczos {

DotFunction genericDot() { return dotGeneric; }

DotFunction activeDot()
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call; the static keeps the answer.
    static const DotFunction active =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? avx2Dot() : genericDot();
    return active;
#else
    return genericDot();
#endif
}

} // namespace lanczos

void CLanczosScaler::buildPositions(CLanczosPositions& positions, int sourceSize, int destinationSize, double start,
                                    CLanczosFilter& filter)
{
    // The step and channel count need no comparison of their own, because a change of either
    // raises the filter's generation. The filter's address counts too, since the horizontal list
    // may switch between the two filters.
    if (positions.cachedSourceSize == sourceSize && positions.cachedDestinationSize == destinationSize &&
        positions.cachedStart == start && positions.cachedFilter == &filter &&
        positions.cachedGeneration == filter.getGeneration())
        return;
    positions.cachedSourceSize = sourceSize;
    positions.cachedDestinationSize = destinationSize;
    positions.cachedStart = start;
    positions.cachedFilter = &filter;
    positions.cachedGeneration = filter.getGeneration();

    const double step = filter.getStep();
    const int halfTaps = filter.getHalfTaps();
    // Margins are the pixels that the taps reach beyond the source. With 10 pixels enlarged to 20,
    // step 0.5, start -0.25 and 3 half taps, the first position has floor -1, giving 2 + 1 = 3
    // before; the last is 9.25, giving 9 + 3 + 1 - 10 = 3 after.
    positions.marginBefore = std::max(0, halfTaps - 1 - int(std::floor(start)));
    positions.marginAfter =
        std::max(0, int(std::floor(start + (destinationSize - 1) * step)) + halfTaps + 1 - sourceSize);
    positions.entries.allocate(destinationSize);
    for (int i = 0; i < destinationSize; ++i) {
        const double p = start + i * step;
        const double whole = std::floor(p);
        CLanczosPositions::SEntry& entry = positions.entries.data()[i];
        // Counted from the start of the margin, so it is never negative. In the example above the
        // first entry is -1 + 3 - 2 = 0.
        entry.start = int(whole) + positions.marginBefore - (halfTaps - 1);
        entry.byteOffset = std::int64_t(entry.start) * filter.getChannels() * 4;
        // Rounding can reach 1000, which is why the filter has 1001 phases. Position -0.25 has the
        // fraction 0.75 above its floor -1 and so phase 750.
        const int phase = int((p - whole) * CLanczosFilter::kPhases + 0.5);
        entry.kernel = filter.getKernel(phase);
    }
}

void CLanczosScaler::rescale(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                             std::uint8_t* destination, int destinationWidth, int destinationHeight,
                             int destinationStride, int channels, double stepX, double stepY, double startX,
                             double startY)
{
    assert(channels >= 1 && channels <= 4);
    if (destinationWidth < 1 || destinationHeight < 1)
        return;
    if (destinationStride <= 0)
        destinationStride = destinationWidth * channels;
    if (sourceWidth < 1 || sourceHeight < 1) {
        // An empty source gives a cleared destination. This writes full strides, the last row
        // included, so the destination must hold height times stride bytes.
        std::memset(destination, 0, std::size_t(destinationHeight) * std::size_t(destinationStride));
        return;
    }
    if (sourceStride <= 0)
        sourceStride = sourceWidth * channels;
    resolveAxis(stepX, startX, sourceWidth, destinationWidth);
    resolveAxis(stepY, startY, sourceHeight, destinationHeight);
    mChannels = channels;

    mVerticalFilter.prepare(stepY, channels);
    // Equal steps share one filter and its kernels; the horizontal filter is then left as it was.
    mActiveHorizontal = stepX == stepY ? &mVerticalFilter : &mHorizontalFilter;
    if (mActiveHorizontal == &mHorizontalFilter)
        mHorizontalFilter.prepare(stepX, channels);
    buildPositions(mVerticalPositions, sourceHeight, destinationHeight, startY, mVerticalFilter);
    buildPositions(mHorizontalPositions, sourceWidth, destinationWidth, startX, *mActiveHorizontal);

    const CLanczosPositions& vertical = mVerticalPositions;
    const CLanczosPositions& horizontal = mHorizontalPositions;
    const int rowFloats = channels * (horizontal.marginBefore + sourceWidth + horizontal.marginAfter);
    const std::int64_t columnFloats =
        std::int64_t(channels) * (vertical.marginBefore + sourceHeight + vertical.marginAfter);
    // The line buffer serves both passes, first for a source column with its margins, later for a
    // destination row, so it takes the larger of the two.
    reserveFloats(mLine, std::max<std::int64_t>(columnFloats, std::int64_t(destinationWidth) * channels) + kSlackFloats);
    reserveFloats(mIntermediate, std::int64_t(destinationHeight) * rowFloats + kSlackFloats);

    verticalPass(source, sourceWidth, sourceHeight, sourceStride, destinationHeight, rowFloats);
    horizontalPass(sourceWidth, destination, destinationWidth, destinationHeight, destinationStride, rowFloats);
}

void CLanczosScaler::verticalPass(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                                  int destinationHeight, int rowFloats)
{
    // Blocks of destination rows whose source and intermediate bytes stay near the cache's size.
    const CLanczosPositions& vertical = mVerticalPositions;
    const int channels = mChannels;
    const int taps = mVerticalFilter.getTaps();
    const int floatsPerKernel = mVerticalFilter.getFloatsPerKernel();
    const int columnOffset = mHorizontalPositions.marginBefore * channels;
    // Estimates how many destination rows fit the byte budget with their share of source and
    // intermediate. For 4000000 source bytes, 500 rows and 4000 floats per row, the total is about
    // 12000000 bytes, which gives 229 rows.
    const double blockRows = kBlockBytes * destinationHeight /
                             (1.0 + double(sourceHeight) * sourceStride + 4.0 * destinationHeight * rowFloats);
    // The cap keeps the conversion to int in range when the images are tiny.
    const int rowsPerBlock = std::max(kMinBlockRows, int(std::min(blockRows, 1e9)));
    float* line = mLine.data();
    const CLanczosPositions::SEntry* entries = vertical.entries.data();
    for (int r0 = 0; r0 < destinationHeight; r0 += rowsPerBlock) {
        const int r1 = std::min(destinationHeight, r0 + rowsPerBlock);
        // Starts rise with the row because steps are positive, so the block's first and last
        // entries bound the taps it needs.
        const int firstTap = entries[r0].start;
        const int lastTap = entries[r1 - 1].start + taps - 1;
        for (int column = 0; column < sourceWidth; ++column) {
            const std::uint8_t* sample = source + std::int64_t(column) * channels;
            for (int p = firstTap; p <= lastTap; ++p) {
                // Taps in the margins repeat the nearest edge row, so the border does not fade
                // towards black.
                const int row = std::clamp(p - vertical.marginBefore, 0, sourceHeight - 1);
                const std::uint8_t* at = sample + std::int64_t(row) * sourceStride;
                for (int c = 0; c < channels; ++c)
                    line[p * channels + c] = at[c];
            }
            float* out = mIntermediate.data() + columnOffset + std::int64_t(column) * channels;
            // The results stay unrounded and unclamped floats, so the second pass works on the
            // full values.
            for (int r = r0; r < r1; ++r)
                mDot(entries[r].kernel, line + std::int64_t(entries[r].start) * channels, floatsPerKernel,
                     channels, out + std::int64_t(r) * rowFloats);
        }
    }
}

void CLanczosScaler::horizontalPass(int sourceWidth, std::uint8_t* destination, int destinationWidth,
                                    int destinationHeight, int destinationStride, int rowFloats)
{
    const CLanczosPositions& horizontal = mHorizontalPositions;
    const int channels = mChannels;
    const int floatsPerKernel = mActiveHorizontal->getFloatsPerKernel();
    const int before = horizontal.marginBefore;
    const int lastPixel = before + sourceWidth - 1;
    const CLanczosPositions::SEntry* entries = horizontal.entries.data();
    float* line = mLine.data();
    for (int r = 0; r < destinationHeight; ++r) {
        float* row = mIntermediate.data() + std::int64_t(r) * rowFloats;
        // The vertical pass fills only the real pixels of each row. The margins are filled here
        // with copies of the edge pixels, before the kernels read them.
        for (int p = 0; p < before; ++p)
            std::memcpy(row + p * channels, row + before * channels, sizeof(float) * channels);
        for (int p = lastPixel + 1; p <= lastPixel + horizontal.marginAfter; ++p)
            std::memcpy(row + p * channels, row + lastPixel * channels, sizeof(float) * channels);
        for (int j = 0; j < destinationWidth; ++j)
            mDot(entries[j].kernel, row + std::int64_t(entries[j].start) * channels, floatsPerKernel, channels,
                 line + j * channels);
        std::uint8_t* out = destination + std::int64_t(r) * destinationStride;
        // The row is collected in the line buffer first, then rounded to bytes; destination
        // padding beyond the width is left untouched.
        for (int i = 0; i < destinationWidth * channels; ++i)
            out[i] = toByte(line[i]);
    }
}

} // namespace qlx
