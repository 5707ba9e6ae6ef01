// The half-band stages: block splitting, latency, a direct computation of the same filter, and
// the measured response of the stages the resampler builds.

#include "resampler/CDSPHBDownsampler.h"
#include "resampler/CDSPHBFilterTables.h"
#include "resampler/CDSPHBKernels.h"
#include "resampler/CDSPHBUpsampler.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ztv {
namespace {

using namespace stagetest;

struct CStageSetup
{
    bool isUp;
    double attenuationDb;
    int stageIndex;
    bool isThirdBand;
    double latencyFraction;
};

std::unique_ptr<CDSPProcessor> makeStage(const CStageSetup& setup)
{
    if (setup.isUp)
        return std::make_unique<CDSPHBUpsampler>(setup.attenuationDb, setup.stageIndex, setup.isThirdBand,
                                                 setup.latencyFraction);
    return std::make_unique<CDSPHBDownsampler>(setup.attenuationDb, setup.stageIndex, setup.isThirdBand,
                                               setup.latencyFraction);
}

CDSPHBFilter filterOf(const CStageSetup& setup)
{
    return selectStageFilter(setup.attenuationDb, setup.stageIndex, setup.isThirdBand);
}

// The attenuation the tables state for the filter a stage gets.
double tabledAttenuation(const CStageSetup& setup)
{
    const CDSPHBFilter filter = filterOf(setup);
    const CDSPHBFilterList* lists = setup.isThirdBand ? thirdBandFilterLists : halfBandFilterLists;
    const CDSPHBFilterList& list = lists[std::clamp(setup.stageIndex, 0, hbFilterStageCount - 1)];
    for (int i = 0; i < list.entryCount; ++i)
        if (list.entries[i].coeffs == filter.coeffs)
            return list.entries[i].attenuationDb;
    ADD_FAILURE() << "filter not in its list";
    return 0.0;
}

// The symmetric filter of 4N - 1 taps at the higher rate, centre at index 2N - 1.
std::vector<double> fullFilter(const CDSPHBFilter& filter)
{
    const int centre = 2 * filter.count - 1;
    std::vector<double> taps(std::size_t(2 * centre + 1), 0.0);
    taps[std::size_t(centre)] = 1.0;
    for (int k = 0; k < filter.count; ++k) {
        taps[std::size_t(centre - 2 * k - 1)] = filter.coeffs[k];
        taps[std::size_t(centre + 2 * k + 1)] = filter.coeffs[k];
    }
    return taps;
}

// The stream a stage must return for input (silence before it), computed the plain way:
// zero-stuffing and convolving, or convolving and decimating, then dropping what the stage drops.
std::vector<double> directStream(const CStageSetup& setup, const std::vector<double>& input)
{
    const CDSPHBFilter filter = filterOf(setup);
    const std::vector<double> taps = fullFilter(filter);
    const int centre = 2 * filter.count - 1;
    const int n = int(input.size());
    const int dropped = int(std::trunc(setup.isUp ? 2.0 * setup.latencyFraction : 0.5 * setup.latencyFraction));
    // Outputs need the whole filter on input that has arrived.
    const int available = setup.isUp ? 2 * (n - filter.count) - dropped : n / 2 - filter.count + 1 - dropped;

    std::vector<double> highRate; // the input at the higher rate
    if (setup.isUp) {
        highRate.assign(std::size_t(2 * n), 0.0);
        for (int i = 0; i < n; ++i)
            highRate[std::size_t(2 * i)] = input[std::size_t(i)];
    } else {
        highRate = input;
    }
    const int step = setup.isUp ? 1 : 2;
    std::vector<double> stream;
    for (int m = dropped; m < dropped + std::max(available, 0); ++m) {
        double sum = 0.0;
        for (int t = -centre; t <= centre; ++t) {
            const int index = step * m + t;
            if (index >= 0 && index < int(highRate.size()))
                sum += taps[std::size_t(t + centre)] * highRate[std::size_t(index)];
        }
        stream.push_back(sum);
    }
    return stream;
}

// Every filter of both families, in a stage of each direction, against the direct computation;
// with and without an inherited delay that makes the stage drop outputs.
TEST(HBStageDirect, MatchesZeroStuffingAndDecimatingConvolution)
{
    const std::vector<double> input = seededNoise(1500, 11);
    for (const bool isThirdBand : {false, true}) {
        const CDSPHBFilterList* lists = isThirdBand ? thirdBandFilterLists : halfBandFilterLists;
        for (int stageIndex = 0; stageIndex < hbFilterStageCount; ++stageIndex) {
            for (int e = 0; e < lists[stageIndex].entryCount; ++e) {
                const CDSPHBFilterEntry& entry = lists[stageIndex].entries[e];
                for (const CStageSetup setup : {CStageSetup{true, entry.attenuationDb, stageIndex, isThirdBand, 0.0},
                                                CStageSetup{true, entry.attenuationDb, stageIndex, isThirdBand, 0.7},
                                                CStageSetup{false, entry.attenuationDb, stageIndex, isThirdBand, 0.6},
                                                CStageSetup{false, entry.attenuationDb, stageIndex, isThirdBand, 2.5}}) {
                    SCOPED_TRACE(testing::Message() << (setup.isUp ? "up" : "down") << (isThirdBand ? " third" : " half")
                                                    << " index " << stageIndex << " N " << entry.count << " fraction "
                                                    << setup.latencyFraction);
                    ASSERT_EQ(filterOf(setup).coeffs, entry.coeffs);
                    const auto stage = makeStage(setup);
                    const std::vector<double> expected = directStream(setup, input);
                    const std::vector<double> produced = runStage(*stage, input, {97});
                    ASSERT_EQ(produced.size(), expected.size());
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_NEAR(produced[i], expected[i], 1e-14) << "output " << i;
                }
            }
        }
    }
}

// The stream does not depend on how the input is cut into calls, including cuts inside the
// rings' wrap and lone even samples before a downsampler; clear starts it over exactly.
TEST(HBStageSplits, SameStreamForAnyBlockSplitAndAfterClear)
{
    const std::vector<double> input = seededNoise(5000, 5);
    const std::vector<std::vector<int>> splits = {{1}, {7}, {511}, {700}, {1023}, {1500}, {3}, {1, 7, 511, 2, 1500, 4}};
    const CStageSetup setups[] = {
        {true, jobAttenuationDb, 0, false, 0.0},  {true, jobAttenuationDb, 2, true, 0.7},
        {true, 50.0, 6, false, 0.3},              {false, jobAttenuationDb, 0, false, 0.0},
        {false, jobAttenuationDb, 1, true, 0.9},  {false, 50.0, 6, false, 2.5},
    };
    for (const CStageSetup& setup : setups) {
        SCOPED_TRACE(testing::Message() << (setup.isUp ? "up" : "down") << " index " << setup.stageIndex << " N "
                                        << filterOf(setup).count);
        const auto stage = makeStage(setup);
        const std::vector<double> whole = runStage(*stage, input);
        ASSERT_FALSE(whole.empty());
        for (const std::vector<int>& split : splits) {
            stage->clear();
            EXPECT_TRUE(isSameStream(runStage(*stage, input, split), whole)) << "first block " << split[0];
        }
        stage->clear();
        EXPECT_TRUE(isSameStream(runStage(*stage, input), whole)) << "after clear";
    }
}

// The inherited delay: whole output samples are dropped at the start (moving the caller's
// output pointer in the call that drops them), the rest is reported.
TEST(HBStageLatency, DropsWholeOutputsOfTheInheritedDelay)
{
    const struct {
        bool isUp;
        double incoming;
        int dropped;
        double reported;
    } cases[] = {
        {true, 0.0, 0, 0.0}, {true, 0.3, 0, 0.6}, {true, 0.7, 1, 0.4},
        {false, 0.0, 0, 0.0}, {false, 0.6, 0, 0.3}, {false, 2.5, 1, 0.25},
    };
    const std::vector<double> input = seededNoise(200, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isUp ? "up" : "down") << " incoming " << c.incoming);
        const CStageSetup setup{c.isUp, jobAttenuationDb, 3, false, c.incoming};
        const auto stage = makeStage(setup);
        EXPECT_EQ(stage->getLatency(), 0);
        EXPECT_NEAR(stage->getLatencyFraction(), c.reported, 1e-12);

        const CStageSetup undelayed{c.isUp, jobAttenuationDb, 3, false, 0.0};
        const std::vector<double> reference = runStage(*makeStage(undelayed), input);
        const int n = int(input.size());
        std::vector<double> buffer(std::size_t(stage->getMaxOutputLength(n)));
        double* output = buffer.data();
        const int count = stage->process(input.data(), n, output);
        EXPECT_EQ(output - buffer.data(), c.dropped);
        ASSERT_EQ(count + c.dropped, int(reference.size()));
        EXPECT_TRUE(isSameStream(std::vector<double>(output, output + count),
                                 std::vector<double>(reference.begin() + c.dropped, reference.end())));
    }
}

// The first output waits for the whole filter; a call that gives less than is still to be
// dropped returns nothing and leaves the pointer alone; an empty call changes nothing.
TEST(HBStageLatency, FirstOutputsAndEmptyCalls)
{
    for (const bool isUp : {true, false}) {
        SCOPED_TRACE(isUp ? "up" : "down");
        const CStageSetup setup{isUp, jobAttenuationDb, 0, false, isUp ? 0.7 : 2.5};
        const auto stage = makeStage(setup);
        const int n = filterOf(setup).count;
        // Inputs until the first output: N + 1 up (one pair, one dropped), 2N + 2 down (one
        // output past the one dropped).
        const std::vector<double> input = seededNoise(std::size_t(isUp ? n + 1 : 2 * n + 2), 9);
        double buffer[64];
        double* output = buffer;
        EXPECT_EQ(stage->process(input.data(), 0, output), 0);
        EXPECT_EQ(stage->process(input.data(), int(input.size()) - 1, output), 0);
        EXPECT_EQ(output, buffer);
        EXPECT_EQ(stage->process(input.data() + input.size() - 1, 1, output), 1);
        EXPECT_EQ(output, buffer + (isUp ? 1 : 0));
    }
}

// Feeding getRequiredInputLength(n) + 1 inputs makes output n available, as the planner assumes.
TEST(HBStageLatency, RequiredInputLengthReachesTheOutput)
{
    const std::vector<double> input = seededNoise(3000, 4);
    for (const CStageSetup& setup : {CStageSetup{true, jobAttenuationDb, 0, false, 0.0},
                                     CStageSetup{true, jobAttenuationDb, 1, true, 0.7},
                                     CStageSetup{false, jobAttenuationDb, 0, false, 0.0},
                                     CStageSetup{false, jobAttenuationDb, 2, true, 0.9}}) {
        for (const int n : {0, 1, 2, 5, 100, 1001}) {
            const auto stage = makeStage(setup);
            const int required = stage->getRequiredInputLength(n);
            const std::vector<double> fed(input.begin(), input.begin() + required + 1);
            EXPECT_GE(int(runStage(*stage, fed).size()), n + 1) << (setup.isUp ? "up" : "down") << " n " << n;
        }
    }
}

// The vector kernels give the very bits of their scalar twins, for odd counts and unaligned windows.
TEST(HBKernels, VectorEqualsScalar)
{
    const std::vector<double> samples = seededNoise(200, 21);
    const std::vector<double> coeffs = seededNoise(maxHBCoeffCount, 22);
    for (int n = 1; n <= maxHBCoeffCount; ++n) {
        for (const int count : {0, 1, 2, 3, 8, 33}) {
            for (const int offset : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "N " << n << " count " << count << " offset " << offset);
                std::vector<double> vector(2 * std::size_t(count) + 1), scalar(2 * std::size_t(count) + 1);
                const double* window = samples.data() + offset;
                selectHBUpKernel(n, CDSPKernelFlavour::vector)(window, coeffs.data(), vector.data() + offset % 2, count);
                selectHBUpKernel(n, CDSPKernelFlavour::scalar)(window, coeffs.data(), scalar.data() + offset % 2, count);
                EXPECT_TRUE(isSameStream(vector, scalar)) << "up";
                selectHBDownKernel(n, CDSPKernelFlavour::vector)(window + 50, window, coeffs.data(), vector.data(), count);
                selectHBDownKernel(n, CDSPKernelFlavour::scalar)(window + 50, window, coeffs.data(), scalar.data(), count);
                EXPECT_TRUE(isSameStream(vector, scalar)) << "down";
            }
        }
    }
}

// The stages the resampler builds at the job's attenuation: a tone at the edge of the pass band
// keeps its level within the ripple, and its image (up) or the tone that would alias onto it
// (down) is rejected by the table's attenuation (down to what rounding lets us measure). The
// pass band and image band follow from the band the signal fills at the stage's rates.
TEST(HBStageResponse, PassBandEdgeKeptAndImageRejected)
{
    const double measurementFloorDb = 250.0;
    const std::size_t inputCount = 6000;
    for (const bool isThirdBand : {false, true}) {
        for (int stageIndex = 0; stageIndex < hbFilterStageCount; ++stageIndex) {
            const double band = (isThirdBand ? 1.0 / 3.0 : 0.5) / double(1 << stageIndex); // B
            const double passEdge = band / 4.0; // cycles per sample at the higher rate
            for (const bool isUp : {true, false}) {
                const CStageSetup setup{isUp, jobAttenuationDb, stageIndex, isThirdBand, 0.0};
                SCOPED_TRACE(testing::Message() << (isUp ? "up" : "down") << (isThirdBand ? " third" : " half")
                                                << " index " << stageIndex << " N " << filterOf(setup).count);
                const double tabled = tabledAttenuation(setup);
                const double ripple = std::pow(10.0, -tabled / 20.0);
                const std::size_t skip = 8 * maxHBCoeffCount;
                double gain, rejection;
                if (isUp) {
                    // Output at the higher rate: the tone at the pass-band edge and its image.
                    const std::vector<double> out = runStage(*makeStage(setup), sine(inputCount, 2.0 * passEdge));
                    const std::vector<double> levels = measureTones(out, skip, out.size() - 2 * skip, {passEdge, 0.5 - passEdge});
                    gain = levels[0];
                    rejection = -decibels(levels[1]);
                } else {
                    // Output at the lower rate, where both tones land at 2 * passEdge; DC gain 2.
                    const auto measure = [&](double inputTone) {
                        const std::vector<double> out = runStage(*makeStage(setup), sine(inputCount, inputTone));
                        return measureTones(out, skip, out.size() - 2 * skip, {2.0 * passEdge})[0] / 2.0;
                    };
                    gain = measure(passEdge);
                    rejection = -decibels(measure(0.5 - passEdge));
                }
                EXPECT_NEAR(gain, 1.0, ripple * 1.01 + 1e-13);
                EXPECT_GE(rejection, std::min(tabled, measurementFloorDb) - 0.05);
            }
        }
    }
}

} // namespace
} // namespace ztv
