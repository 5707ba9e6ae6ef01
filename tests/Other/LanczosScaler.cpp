// The Lanczos rescaler: its edge cases, a double-precision evaluation of its filter, the two forms
// of its inner products, and vips's lanczos3 reduction on smooth pictures.
#include "Other/Image/CLanczosScaler.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qlx::CLanczosScaler;
using Bytes = std::vector<std::uint8_t>;

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and platform. Rows are packed without gaps.
Bytes noise(int width, int height, int channels, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(std::size_t(width) * height * channels);
    for (auto& byte : out)
        byte = std::uint8_t(random());
    return out;
}

// The two waves swing at most 90 + 30 around 127.5, so values stay between 7.5 and 247.5 and need
// no clamping. The phase of 0.7 per channel makes the channels differ, so a mix-up between them
// shows.
Bytes smooth(int width, int height, int channels)
{
    Bytes out(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out[(std::size_t(y) * width + x) * channels + c] = std::uint8_t(std::lround(
                    127.5 + 90 * std::sin(0.05 * x + 0.7 * c) * std::cos(0.037 * y) + 30 * std::sin(0.011 * (x + y))));
    return out;
}

// The filter's weights for one destination pixel of an axis, in double precision: taps from
// floor(p) - halfTaps + 1 to floor(p) + halfTaps at the sampling position's phase in thousandths,
// edges extended by their pixels, normalised.
std::vector<std::pair<int, double>> referenceTaps(double p, double step, int sourceSize)
{
    // When shrinking, the kernel is stretched by the step so that it also removes the detail the
    // smaller picture can't hold. Step 2 gives u = 0.5, a support of 6 and 12 taps; steps up to 1
    // keep the plain support of 3 and 6 taps.
    const double u = step <= 1 ? 1.0 : 1.0 / step;
    const double support = 3.0 / u;
    const int halfTaps = int(std::ceil(support));
    const double whole = std::floor(p);
    // The phase is rounded to thousandths, as the scaler's kernel table has it. For p = 2.5, whole
    // is 2 and d is 0.5: tap halfTaps - 1 lands on sample 2 at x = -0.5, the next on sample 3 at x
    // = 0.5.
    const double d = 1.0 - std::trunc((p - whole) * 1000 + 0.5) / 1000;
    std::vector<std::pair<int, double>> taps;
    double sum = 0;
    for (int t = 0; t < 2 * halfTaps; ++t) {
        const double x = t - halfTaps + d;
        double w = 0;
        // The formula below is 0 / 0 at the centre, so its limit 1 is put in by hand.
        if (std::fabs(x) < 1e-12)
            w = 1;
        else if (std::fabs(x) <= support)
            w = std::sin(std::numbers::pi * u * x) * std::sin(std::numbers::pi * u * x / 3) /
                (std::numbers::pi * u * x * std::numbers::pi * u * x / 3);
        // Near an edge several taps may name the same sample; each keeps its own entry and their
        // weights add up in the caller's sum.
        const int sample = std::clamp(int(whole) - halfTaps + 1 + t, 0, sourceSize - 1);
        taps.push_back({sample, w});
        sum += w;
    }
    // The cut-off, sampled kernel doesn't sum to exactly 1. Without this division a flat area
    // would change its level with the phase.
    for (auto& tap : taps)
        tap.second /= sum;
    return taps;
}

Bytes referenceRescale(const Bytes& source, int width, int height, int channels, int outWidth, int outHeight,
                       double step, double startX, double startY)
{
    // The vertical pass keeps unrounded, unclamped doubles, so the only rounding is the one at the
    // very end.
    std::vector<double> vertical(std::size_t(width) * outHeight * channels);
    for (int r = 0; r < outHeight; ++r)
        for (const auto& [row, weight] : referenceTaps(startY + r * step, step, height))
            for (int i = 0; i < width * channels; ++i)
                vertical[std::size_t(r) * width * channels + i] += weight * source[std::size_t(row) * width * channels + i];
    Bytes out(std::size_t(outWidth) * outHeight * channels);
    for (int j = 0; j < outWidth; ++j) {
        // The horizontal taps depend on the column alone, so one list serves all rows and
        // channels.
        const auto taps = referenceTaps(startX + j * step, step, width);
        for (int r = 0; r < outHeight; ++r)
            for (int c = 0; c < channels; ++c) {
                double sum = 0;
                for (const auto& [column, weight] : taps)
                    sum += weight * vertical[(std::size_t(r) * width + column) * channels + c];
                // The negative lobes can push a sum below 0 or above 255 beside a hard edge.
                // Clamping has to come before the narrowing to a byte, which would wrap.
                out[(std::size_t(r) * outWidth + j) * channels + c] = std::uint8_t(std::lround(std::clamp(sum, 0.0, 255.0)));
            }
    }
    return out;
}

// Expects two pictures of equal size, since the loop runs over the length of the first.
int largestDifference(const Bytes& a, const Bytes& b)
{
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

TEST(LanczosScaler, EmptyAndIdentity)
{
    CLanczosScaler scaler;
    Bytes out(12, 7);
    const Bytes in = noise(3, 2, 2, 1);
    // A destination of width 0 must leave the buffer as it was, hence the fill with 7.
    scaler.rescale(in.data(), 3, 2, 0, out.data(), 0, 2, 0, 2, 0, 0, 0, 0);
    EXPECT_EQ(out, Bytes(12, 7));
    // An empty source still has a destination to fill: all 3 x 2 x 2 = 12 bytes become 0.
    scaler.rescale(in.data(), 0, 2, 0, out.data(), 3, 2, 0, 2, 0, 0, 0, 0);
    EXPECT_EQ(out, Bytes(12, 0));
    for (int channels : {1, 2, 3, 4}) {
        const Bytes picture = noise(17, 9, channels, 3);
        Bytes same(picture.size());
        // At step 1 from position 0 each sample falls on a whole pixel, where the other taps hit
        // the zeros of the kernel. The copy must therefore be exact, and noise would reveal the
        // slightest blur.
        scaler.rescale(picture.data(), 17, 9, 0, same.data(), 17, 9, 0, channels, -1, -1, 0, 0);
        EXPECT_EQ(same, picture) << channels << " channels";
    }
}

TEST(LanczosScaler, PositionsOfAHalving)
{
    qlx::CLanczosFilter filter;
    filter.prepare(2.0, 1);
    qlx::CLanczosPositions positions;
    // Positions run 0.5, 2.5, 4.5 and so on, all with the phase 500 thousandths, so every entry
    // must point to the same kernel.
    CLanczosScaler::buildPositions(positions, 40, 20, 0.5, filter);
    EXPECT_EQ(filter.getTaps(), 12);
    const float* kernel = filter.getKernel(500);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(positions.entries.data()[i].kernel, kernel) << i;
    // The first position has floor 0 and 6 taps on each side, so its taps start at 0 - 6 + 1 = -5,
    // five samples before the picture.
    EXPECT_EQ(positions.marginBefore, 5);
}

TEST(LanczosScaler, UniformStaysUniformAndRingingIsClamped)
{
    CLanczosScaler scaler;
    const Bytes grey(30 * 20 * 4, 93);
    Bytes out(13 * 9 * 4);
    scaler.rescale(grey.data(), 30, 20, 0, out.data(), 13, 9, 0, 4, 0, 0, 0, 0);
    EXPECT_EQ(out, Bytes(out.size(), 93));
    Bytes edge(32 * 4);
    // Each row is black in columns 0 to 15 and white from 16 on, a step that makes the filter
    // overshoot on both sides.
    for (int i = 0; i < 32 * 4; ++i)
        edge[i] = (i % 32) < 16 ? 0 : 255;
    Bytes enlarged(77 * 4);
    scaler.rescale(edge.data(), 32, 4, 0, enlarged.data(), 77, 4, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(*std::min_element(enlarged.begin(), enlarged.end()), 0);
    EXPECT_EQ(*std::max_element(enlarged.begin(), enlarged.end()), 255);
}

TEST(LanczosScaler, WithinOneOfTheDoublePrecisionFilter)
{
    // The cases cover shrinking and enlarging, and starts left of the first pixel, where the taps
    // rely on the extended edge.
    const struct {
        double step, start;
        int width, height, outWidth, outHeight;
    } cases[] = {{2.0, 0.5, 40, 22, 20, 11},     {1.6, 0.3, 50, 31, 31, 19},  {1.25, -0.5, 41, 23, 33, 18},
                 {1.0 / 0.75, 0.1, 37, 19, 27, 14}, {0.8, -0.1, 21, 13, 26, 16}, {4.0, 1.5, 64, 33, 16, 8}};
    for (const auto& c : cases)
        for (int channels : {1, 2, 4})
            for (const Bytes& picture : {noise(c.width, c.height, channels, 5), smooth(c.width, c.height, channels)}) {
                // Each form is held against the reference by itself, so an error common to both
                // would still be found.
                for (auto dot : {qlx::lanczos::genericDot(), qlx::lanczos::avx2Dot()}) {
                    CLanczosScaler scaler(dot);
                    Bytes out(std::size_t(c.outWidth) * c.outHeight * channels);
                    // With the negated step the start is the exact position of the first pixel, as
                    // the reference takes it: step 2 and start 0.5 sample 0.5, 2.5, 4.5.
                    scaler.rescale(picture.data(), c.width, c.height, 0, out.data(), c.outWidth, c.outHeight, 0,
                                   channels, -c.step, -c.step, c.start, c.start);
                    // The scaler's kernels are floats, so a sum close to a half may round to the
                    // neighbouring value.
                    EXPECT_LE(largestDifference(out, referenceRescale(picture, c.width, c.height, channels, c.outWidth,
                                                                      c.outHeight, c.step, c.start, c.start)),
                              1)
                        << "step " << c.step << ", " << channels << " channels";
                }
            }
}

TEST(LanczosScaler, Avx2AgreesWithGenericOnStridedInput)
{
    // Odd widths and a source stride with a misaligned start: the forms differ at most by the
    // rounding of a fused multiply-add.
    const int width = 37, height = 21, stride = width * 4 + 3;
    // The extra byte makes room for reading from offset 1. The gaps between rows hold noise too,
    // so a wrong stride changes the result.
    Bytes padded(std::size_t(stride) * height + 1);
    std::mt19937 random(9);
    for (auto& byte : padded)
        byte = std::uint8_t(random());
    for (int channels : {1, 2, 4})
        for (double step : {1.0, 1.6, 2.0}) {
            const int outWidth = int(width / step), outHeight = int(height / step);
            Bytes generic(std::size_t(outWidth) * outHeight * channels), wide(generic.size());
            CLanczosScaler genericScaler(qlx::lanczos::genericDot()), wideScaler(qlx::lanczos::avx2Dot());
            genericScaler.rescale(padded.data() + 1, width, height, stride, generic.data(), outWidth, outHeight, 0,
                                  channels, step, step, 0, 0);
            wideScaler.rescale(padded.data() + 1, width, height, stride, wide.data(), outWidth, outHeight, 0, channels,
                               step, step, 0, 0);
            EXPECT_LE(largestDifference(generic, wide), 1) << channels << " channels, step " << step;
        }
}

TEST(LanczosScaler, WithinTwoOfVipsOnSmoothPictures)
{
    // The library must be initialised before any other vips call.
    ASSERT_EQ(VIPS_INIT("test_other"), 0);
    vips_concurrency_set(1);
    const int width = 120, height = 80;
    for (double shrink : {2.0, 1.6, 1.25})
        for (int channels : {1, 2, 4}) {
            const Bytes picture = smooth(width, height, channels);
            VipsImage* in = vips_image_new_from_memory_copy(picture.data(), picture.size(), width, height, channels,
                                                            VIPS_FORMAT_UCHAR);
            VipsImage* reduced = nullptr;
            // The null pointer ends the variable list of options; without it the call would read
            // on past its arguments.
            ASSERT_EQ(vips_reduce(in, &reduced, shrink, shrink, "kernel", VIPS_KERNEL_LANCZOS3, nullptr), 0);
            std::size_t size = 0;
            auto* theirs = static_cast<std::uint8_t*>(vips_image_write_to_memory(reduced, &size));
            // The size is taken from vips, so both results have the same packed layout and can be
            // compared byte by byte.
            const int outWidth = vips_image_get_width(reduced), outHeight = vips_image_get_height(reduced);
            Bytes ours(std::size_t(outWidth) * outHeight * channels);
            CLanczosScaler scaler;
            scaler.rescale(picture.data(), width, height, 0, ours.data(), outWidth, outHeight, 0, channels, shrink,
                           shrink, 0, 0);
            int most = 0;
            for (int y = 0; y < outHeight; ++y)
                for (int x = 0; x < outWidth * channels; ++x)
                    most = std::max(most, std::abs(int(ours[y * outWidth * channels + x]) -
                                                   int(theirs[y * outWidth * channels + x])));
            EXPECT_LE(most, 2) << "shrink " << shrink << ", " << channels << " channels";
            // vips hands over the memory block and a reference to each image, so the caller frees
            // all three.
            g_free(theirs);
            g_object_unref(reduced);
            g_object_unref(in);
        }
}

} // namespace
