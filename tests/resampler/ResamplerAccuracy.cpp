#include "resampler/CDSPResampler24.h"

#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ztv {
namespace {

constexpr int blockLength = 2048;
constexpr double transitionBand = 1.0; // the narrowest the job asks for: 99 % bandwidth

struct RatePair
{
    double source, target;
};

std::ostream& operator<<(std::ostream& out, const RatePair& p)
{
    return out << p.source << " to " << p.target;
}

const RatePair ratePairs[] = {
    {44100, 48000}, {48000, 44100}, {44100, 96000}, {96000, 44100}, {192000, 44100}, {44100, 22050},
    {44100, 32000.5}, // a fractional target: the interpolator's fractional mode
    {44100, 192000},  // interpolation, a second doubling convolver and a half-band upsampler
};

// The outputs for this many input samples feel the abrupt start of the input: more than the
// half-length of every chain's filters at 99 % bandwidth.
constexpr double leadInInputSamples = 5000.0;

// Converts input; firstOutput is the first output sample past the lead-in.
struct Conversion
{
    std::vector<double> output;
    std::size_t firstOutput;
};

Conversion convert(CDSPResampler& resampler, const RatePair& p, const std::vector<double>& input)
{
    resampler.clear();
    Conversion conversion;
    conversion.output = test::feed(resampler, input, {blockLength, 1000, 3});
    conversion.firstOutput = std::size_t(leadInInputSamples * p.target / p.source);
    return conversion;
}

std::vector<double> tone(std::size_t count, double frequencyHz, double rateHz, double delay = 0.0)
{
    return test::sine(count, frequencyHz / rateHz, delay);
}

// Tones in the pass band come out as the exact sine at the output rate.
TEST(ResamplerAccuracy, PassBandTonesMatchTheExactSine)
{
    for (const RatePair& p : ratePairs) {
        SCOPED_TRACE(testing::Message() << p);
        CDSPResampler24 resampler(p.source, p.target, blockLength, transitionBand);
        const double nyquist = 0.5 * std::min(p.source, p.target);
        for (double frequencyHz : {1000.0, 0.975 * nyquist}) {
            SCOPED_TRACE(frequencyHz);
            const std::vector<double> input = tone(80000, frequencyHz, p.source);
            const Conversion c = convert(resampler, p, input);
            ASSERT_GT(c.output.size(), c.firstOutput + 4000);
            const std::vector<double> exact = tone(c.output.size(), frequencyHz, p.target, resampler.getLatencyFraction());
            EXPECT_LE(test::residualDb(c.output, exact, c.firstOutput, c.output.size()), -160.0);
        }
    }
}

// A tone above the new Nyquist frequency is filtered out rather than folded into the band.
TEST(ResamplerAccuracy, TonesAboveTheTargetNyquistAreRejected)
{
    for (const RatePair& p : ratePairs) {
        if (p.target >= p.source)
            continue;
        SCOPED_TRACE(testing::Message() << p);
        CDSPResampler24 resampler(p.source, p.target, blockLength, transitionBand);
        for (double share : {0.02, 0.5, 0.95}) {
            // From the stop-band edge (the target's Nyquist frequency) to the source's.
            const double frequencyHz = 0.5 * (p.target + share * (p.source - p.target));
            SCOPED_TRACE(frequencyHz);
            const std::vector<double> input = tone(80000, frequencyHz, p.source);
            const Conversion c = convert(resampler, p, input);
            const std::size_t count = c.output.size() - c.firstOutput;
            ASSERT_GT(count, 2000u);
            const double level = test::rms(c.output.data() + c.firstOutput, count) / std::sqrt(0.5);
            EXPECT_LE(test::decibels(level), -175.0);
        }
    }
}

// The gain at 0 Hz, the mean of the output of a constant input, is 1; what is left of the
// images of 0 Hz (at the stop-band level, folded onto the output) is all that varies.
TEST(ResamplerAccuracy, DirectCurrentKeepsUnitGain)
{
    for (const RatePair& p : ratePairs) {
        SCOPED_TRACE(testing::Message() << p);
        CDSPResampler24 resampler(p.source, p.target, blockLength, transitionBand);
        const Conversion c = convert(resampler, p, std::vector<double>(80000, 1.0));
        ASSERT_GT(c.output.size(), c.firstOutput + 1000);
        double sum = 0.0, worst = 0.0;
        for (std::size_t n = c.firstOutput; n < c.output.size(); ++n) {
            sum += c.output[n];
            worst = std::max(worst, std::fabs(c.output[n] - 1.0));
        }
        EXPECT_NEAR(sum / double(c.output.size() - c.firstOutput), 1.0, 1e-9);
        EXPECT_LT(worst, 3e-9);
    }
}

// Output sample 0 stands for input sample 0: an impulse at input k lands, as the centre of its
// symmetric response, at output k·target/source (less the chain's reported fraction).
TEST(ResamplerAccuracy, ImpulseLandsWhereTheRatioPutsIt)
{
    for (const RatePair& p : ratePairs) {
        SCOPED_TRACE(testing::Message() << p);
        CDSPResampler24 resampler(p.source, p.target, blockLength, transitionBand);
        const std::size_t impulseAt = 10007;
        std::vector<double> input(80000, 0.0);
        input[impulseAt] = 1.0;
        const Conversion c = convert(resampler, p, input);
        double sum = 0.0, moment = 0.0;
        for (std::size_t n = 0; n < c.output.size(); ++n) {
            sum += c.output[n];
            moment += double(n) * c.output[n];
        }
        // The sum of the output samples also catches the response at multiples of the output
        // rate, in the stop band.
        EXPECT_NEAR(sum, p.target / p.source, 1e-8);
        const double expected = double(impulseAt) * p.target / p.source + resampler.getLatencyFraction();
        EXPECT_NEAR(moment / sum, expected, 1e-6);
    }
}

// The same input cut differently, or fed again after clear, gives the same output bit for bit.
TEST(ResamplerAccuracy, OutputDoesNotDependOnHowTheInputIsCut)
{
    const std::vector<double> input = test::seededNoise(40000, 21);
    for (const RatePair& p : ratePairs) {
        SCOPED_TRACE(testing::Message() << p);
        CDSPResampler24 resampler(p.source, p.target, blockLength, transitionBand);
        const std::vector<double> reference = test::feed(resampler, input, {blockLength});
        ASSERT_FALSE(reference.empty());
        for (const std::vector<int>& cut : std::vector<std::vector<int>>{{1}, {7}, {511}, {1, 7, 511, 2048, 3}}) {
            resampler.clear();
            EXPECT_EQ(test::feed(resampler, input, cut), reference) << "first block " << cut.front();
        }
    }
}

} // namespace
} // namespace ztv
