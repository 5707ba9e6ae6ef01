#include "resampler/CDSPBlockConvolver.h"
#include "resampler/CDSPLowPassKernel.h"

#include "KernelTaps.h"
#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ztv {
namespace {

struct Factors
{
    int up, down, phase;
    double previousFraction;
};

std::ostream& operator<<(std::ostream& out, const Factors& f)
{
    return out << "up " << f.up << " down " << f.down << " phase " << f.phase << " fraction " << f.previousFraction;
}

CDSPBlockConvolver* makeConvolver(const Factors& f, double band = 20.0)
{
    CDSPLowPassKernel* kernel =
        getLowPassKernel(1.0 / std::max(f.up, f.down), band, test::jobAttenuationDb, f.phase, double(f.up));
    return new CDSPBlockConvolver(kernel, f.up, f.down, f.previousFraction);
}

// Output m of the convolver by the definition: the input with up - 1 zeros after every sample,
// convolved with the kernel's taps, taken at every down-th position from the whole part of the
// delay the convolver cannot remove otherwise.
std::vector<double> directConvolution(const CDSPLowPassKernel& kernel, const Factors& f, const std::vector<double>& input, std::size_t outputCount)
{
    const std::vector<double> taps = test::kernelTaps(kernel);
    const int length = kernel.length();
    const int centre = kernel.isLinear() ? (length - 1) / 2 : 0;
    const double x = f.up * f.previousFraction + kernel.latencyFraction();
    const long start = long(x) + (kernel.isLinear() ? 0 : kernel.latency());
    std::vector<double> output(outputCount, 0.0);
    for (std::size_t m = 0; m < outputCount; ++m) {
        const long n = long(m) * f.down + start; // high-rate position
        long double sum = 0.0L;
        for (int j = 0; j < length; ++j) {
            const long position = n - (j - centre);
            if (position < 0 || position % f.up != 0 || position / f.up >= long(input.size()))
                continue;
            sum += (long double)taps[std::size_t(j)] * input[std::size_t(position / f.up)];
        }
        output[m] = double(sum);
    }
    return output;
}

// Fed the input in one piece, the convolver's largest difference from the definition; fed it
// anew in each of the cuts, it gives the same samples.
double worstDifferenceFedInAnyCuts(CDSPBlockConvolver& convolver, const Factors& f, const std::vector<double>& input,
                                   const std::vector<std::vector<int>>& cuts)
{
    const std::vector<double> produced = test::feed(convolver, input, {int(input.size())});
    EXPECT_GT(produced.size(), input.size() * f.up / f.down / 4); // less a block of delay
    const std::vector<double> expected = directConvolution(convolver.kernel(), f, input, produced.size());
    double worst = 0.0;
    for (std::size_t m = 0; m < produced.size(); ++m)
        worst = std::max(worst, std::fabs(produced[m] - expected[m]));
    for (const std::vector<int>& cut : cuts) {
        convolver.clear();
        EXPECT_EQ(test::feed(convolver, input, cut), produced) << "first block " << cut.front();
    }
    return worst;
}

TEST(BlockConvolver, EqualsDirectConvolutionForEveryFactorPair)
{
    const Factors cases[] = {
        {1, 1, 0, 0.0}, {2, 1, 0, 0.0}, {3, 1, 0, 0.0}, {4, 1, 0, 0.0}, {1, 2, 0, 0.0}, {1, 3, 0, 0.0},
        {1, 4, 0, 0.0}, {2, 3, 0, 0.0}, {3, 2, 0, 0.0}, {3, 4, 0, 0.0},
        // An inherited delay shifts the kept positions (and, with a power-of-two down factor,
        // the zeros the first block starts with).
        {1, 2, 0, 0.7}, {3, 2, 0, 0.7}, {3, 4, 0, 0.45}, {2, 3, 0, 0.6},
        // Minimum phase: a causal kernel with a fractional delay of its own.
        {1, 1, 1, 0.0}, {2, 1, 1, 0.0}, {1, 2, 1, 0.0}, {3, 2, 1, 0.3},
    };
    const std::vector<double> input = test::seededNoise(4000, 11);
    for (const Factors& f : cases) {
        SCOPED_TRACE(testing::Message() << f);
        CDSPBlockConvolver* convolver = makeConvolver(f);
        const std::vector<double> produced = test::feed(*convolver, input, {97, 1, 300, 13});
        ASSERT_GT(produced.size(), input.size() * f.up / f.down / 2);
        EXPECT_LE(produced.size(), input.size() * f.up / f.down);

        CDSPLowPassKernel* kernel =
            getLowPassKernel(1.0 / std::max(f.up, f.down), 20.0, test::jobAttenuationDb, f.phase, double(f.up));
        const std::vector<double> expected = directConvolution(*kernel, f, input, produced.size());
        releaseLowPassKernel(kernel);
        double worst = 0.0;
        for (std::size_t m = 0; m < produced.size(); ++m)
            worst = std::max(worst, std::fabs(produced[m] - expected[m]));
        // Decimating by a power of two truncates the spectrum: the aliases of the stop band,
        // 180 dB down, are dropped rather than folded in; so is the upper half of the band
        // where the kernel's stop band covers it (a cutoff of at most 1/2, the forward spectrum
        // not extended four times or more). Everything else is rounding.
        const bool isTruncated = (f.down > 1 && (f.down & (f.down - 1)) == 0) || (std::max(f.up, f.down) >= 2 && f.up != 4);
        EXPECT_LT(worst, isTruncated ? 1e-9 : 1e-11);
        delete convolver;
    }
}

// Halving with a narrow band on estimated plans: the forward transform (2^14 points, or 2^15
// where our own paired transforms serve 2^14, as they then do the halving there) runs as two real
// ones on the even and the odd samples, whatever parity the first block's zeros leave the input
// at. It filters as the definition does, fed in any cuts.
TEST(BlockConvolver, HalvingOnTwoHalfLengthTransforms)
{
    const bool hasOwnPairs = CDSPFFTObjectHolder(14)->hasOwnPairs();
    const Factors cases[] = {{1, 2, 0, 0.0}, {1, 2, 0, 0.7}, {1, 2, 1, 0.0}, {1, 2, 1, 0.3}};
    const std::vector<double> input = test::seededNoise(hasOwnPairs ? 72000 : 36000, 17);
    const std::vector<std::vector<int>> cuts = {{1}, {7}, {1, 7, 511, 3, 1000, 2}};
    for (const Factors& f : cases) {
        SCOPED_TRACE(testing::Message() << f);
        CDSPBlockConvolver* convolver = makeConvolver(f, hasOwnPairs ? 0.5 : 1.0);
        EXPECT_TRUE(convolver->isHalved());
        EXPECT_EQ(convolver->forwardLength(), hasOwnPairs ? 32768 : 16384);
        // The stop band's aliases are dropped, as in every halving.
        EXPECT_LT(worstDifferenceFedInAnyCuts(*convolver, f, input, cuts), 1e-9);
        delete convolver;
    }
}

// The wide bands' paired convolvers on our own transforms read a block's new samples where the
// caller has them when the block completes within a call, and take into the block only the
// quarters of it a call boundary or the history straddles: the cuts put a block's end, or its
// start, one sample on either side of a quarter's edge, or leave the block to one sample.
TEST(BlockConvolver, PairedBlocksReadWhereTheSamplesLieAsWhenGathered)
{
    // Halving, band-limiting at the input rate (cutoff below a half) and doubling.
    const struct
    {
        Factors f;
        double cutoff;
    } cases[] = {{{1, 2, 0, 0.0}, 0.5}, {{1, 1, 0, 0.0}, 0.45}, {{2, 1, 0, 0.0}, 0.5}};
    const std::vector<double> input = test::seededNoise(20000, 29);
    for (const auto& [f, cutoff] : cases) {
        SCOPED_TRACE(testing::Message() << f);
        CDSPLowPassKernel* kernel = getLowPassKernel(cutoff, 10.0, test::jobAttenuationDb, f.phase, double(f.up));
        CDSPBlockConvolver* convolver = new CDSPBlockConvolver(kernel, f.up, f.down, f.previousFraction);
        ASSERT_TRUE(convolver->isPaired());
        EXPECT_EQ(convolver->blockLength(), 2048);
        const int newSamples = convolver->step() / f.up, quarter = convolver->forwardLength() / 4;
        const std::vector<std::vector<int>> cuts = {{1},
                                                    {newSamples - 1, 1},
                                                    {quarter - 1, newSamples},
                                                    {quarter + 1, newSamples - 2},
                                                    {2 * quarter, 3 * quarter + 1},
                                                    {4096}};
        EXPECT_LT(worstDifferenceFedInAnyCuts(*convolver, f, input, cuts), 1e-9);
        delete convolver;
    }
}

// A narrow band on estimated plans: the transforms of 2^14 points and more run split into shorter
// ones (where our own paired transforms serve 2^14, the bands are halved, so that the convolvers
// reach 2^15 and stay real). The convolver filters as the definition does, every bin kept, fed in
// any cuts.
TEST(BlockConvolver, FiltersOnSplitTransforms)
{
    ASSERT_TRUE(CDSPFFTObjectHolder(14)->isSplit());
    const double bandScale = CDSPFFTObjectHolder(14)->hasOwnPairs() ? 0.5 : 1.0;
    const struct
    {
        Factors factors;
        double band, cutoff;
    } cases[] = {
        {{1, 1, 0, 0.0}, 1.0, 0.459375}, {{2, 1, 0, 0.0}, 1.0, 0.5},     {{3, 1, 0, 0.0}, 2.0, 1.0 / 3},
        {{2, 3, 0, 0.4}, 2.0, 1.0 / 3},  {{1, 3, 0, 0.0}, 2.0, 1.0 / 3}, {{2, 1, 1, 0.3}, 1.0, 0.5},
        {{1, 1, 1, 0.0}, 1.0, 0.459375},
    };
    const std::vector<double> input = test::seededNoise(bandScale < 1.0 ? 60000 : 30000, 19);
    const std::vector<std::vector<int>> cuts = {{1}, {7}, {1, 7, 511, 3, 1000, 2}};
    for (const auto& c : cases) {
        const Factors& f = c.factors;
        SCOPED_TRACE(testing::Message() << f);
        CDSPLowPassKernel* kernel =
            getLowPassKernel(c.cutoff, c.band * bandScale, test::jobAttenuationDb, f.phase, double(f.up));
        CDSPBlockConvolver* convolver = new CDSPBlockConvolver(kernel, f.up, f.down, f.previousFraction);
        EXPECT_GE(convolver->inverseLength(), 16384);
        EXPECT_FALSE(convolver->isPaired());
        EXPECT_LT(worstDifferenceFedInAnyCuts(*convolver, f, input, cuts), 1e-11);
        delete convolver;
    }
}

TEST(BlockConvolver, OutputDoesNotDependOnHowTheInputIsCut)
{
    const Factors cases[] = {{1, 1, 0, 0.0}, {2, 1, 0, 0.0}, {3, 1, 0, 0.0}, {1, 2, 0, 0.7}, {1, 3, 0, 0.0}, {3, 2, 0, 0.0}, {3, 4, 1, 0.2}};
    const std::vector<double> input = test::seededNoise(3000, 5);
    const std::vector<std::vector<int>> cuts = {{1}, {7}, {511}, {1, 7, 511, 3, 1000, 2}, {int(input.size())}};
    for (const Factors& f : cases) {
        SCOPED_TRACE(testing::Message() << f);
        CDSPBlockConvolver* convolver = makeConvolver(f);
        const std::vector<double> reference = test::feed(*convolver, input, {int(input.size())});
        ASSERT_FALSE(reference.empty());
        for (const std::vector<int>& cut : cuts) {
            convolver->clear();
            EXPECT_EQ(test::feed(*convolver, input, cut), reference) << "first block " << cut.front();
        }
        delete convolver;
    }
}

TEST(BlockConvolver, NeverExceedsItsMaximalOutputLength)
{
    const Factors f{3, 2, 0, 0.0};
    CDSPBlockConvolver* convolver = makeConvolver(f);
    const std::vector<double> input = test::seededNoise(5000, 3);
    std::vector<double> buffer(4096);
    std::size_t position = 0;
    for (int n : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597}) {
        double* output = buffer.data();
        EXPECT_LE(convolver->process(input.data() + position, n, output), convolver->getMaxOutputLength(n)) << n;
        EXPECT_EQ(output, buffer.data());
        position += std::size_t(n);
    }
    delete convolver;
}

TEST(BlockConvolver, NarrowKernelGeometryAndFirstOutput)
{
    CDSPLowPassKernel* kernel = getLowPassKernel(1.0, 1.0, test::jobAttenuationDb, 0, 1.0);
    ASSERT_EQ(kernel->length(), 1417);
    CDSPBlockConvolver same(kernel, 1, 1, 0.0);
    EXPECT_EQ(same.blockLength(), 8192);
    EXPECT_EQ(same.overlap(), 1416);
    EXPECT_EQ(same.step(), 6776);
    EXPECT_EQ(same.droppedPositions(), 7484);

    // Nothing comes out until the 7485th input sample; from there one output per input.
    std::vector<double> ones(7484, 1.0), buffer(8);
    double* output = buffer.data();
    EXPECT_EQ(same.process(ones.data(), int(ones.size()), output), 0);
    for (int i = 0; i < 3; ++i) {
        output = buffer.data();
        EXPECT_EQ(same.process(ones.data(), 1, output), 1);
    }

    CDSPBlockConvolver doubling(getLowPassKernel(1.0, 1.0, test::jobAttenuationDb, 0, 1.0), 2, 1, 0.0);
    EXPECT_EQ(doubling.overlap(), 708);
    EXPECT_EQ(doubling.step(), 6776);
    EXPECT_EQ(doubling.forwardLength(), 4096);
    EXPECT_EQ(doubling.inverseLength(), 8192);
}

} // namespace
} // namespace ztv
