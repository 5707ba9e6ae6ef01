/*
 * Checks which chain of stages planResampler picks for a pair of rates, then how a CDSPResampler24
 * behaves when it is built and run. Each plan is turned into one string, so a table row compares
 * the kind, order and parameters of all its stages at once. The remaining tests cover the empty
 * chain, the output pointer and length bound, and the sharing of kernels between two resamplers.
 * The sharing test depends on the table's 44100 to 192000 chain, which has convolvers at positions
 * 0 and 2, so a change to that plan affects both.
 */
#include "resampler/CDSPResampler24.h"
#include "resampler/CDSPResamplerPlan.h"

#include "resampler/CDSPBlockConvolver.h"
#include "resampler/CDSPLowPassKernel.h"

#include "ResamplerTestSignals.h"
#include "StageTestSupport.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ztv {
namespace {

std::string describe(const std::vector<CDSPStagePlan>& plan)
{
    std::string text;
    char item[128];
    for (const CDSPStagePlan& stage : plan) {
        switch (stage.kind) {
        case CDSPStagePlan::Kind::blockConvolver:
            // Seven significant digits decide what the table can tell apart: a cutoff of
            // 47999/96000 prints as 0.4999896, distinct from 0.5, and one third prints as
            // 0.3333333.
            std::snprintf(item, sizeof item, "BC %.7g T%.7g g%.7g x%d/%d", stage.cutoff, stage.transitionBand, stage.gain,
                          stage.up, stage.down);
            break;
        case CDSPStagePlan::Kind::halfBandUpsampler:
        case CDSPStagePlan::Kind::halfBandDownsampler:
            std::snprintf(item, sizeof item, "HB %s %d%s", stage.kind == CDSPStagePlan::Kind::halfBandUpsampler ? "up" : "down",
                          stage.stageIndex, stage.isThirdBand ? " third" : "");
            break;
        case CDSPStagePlan::Kind::fracInterpolator:
            std::snprintf(item, sizeof item, "FI %.9g>%.9g%s", stage.sourceRateHz, stage.targetRateHz,
                          stage.isSecondTable ? " second" : "");
            break;
        }
        // The separator goes in only once text holds something, so an empty plan yields the empty
        // string that the equal-rates row expects.
        text += (text.empty() ? "" : "; ") + std::string(item);
    }
    return text;
}

TEST(ResamplerPlan, ChainsForOnePercentTransitionBand)
{
    // In these rows the FI rates matter by their ratio and need not be the actual rates at that
    // point. For 44100 to 192000 the first convolver gives 88200, and 352800>192000 is the same
    // ratio as 88200 to 48000; the last two doublings then reach 192000. Each halving stage also
    // halves the convolver's gain: two of them give g0.25 in the 5512.5 row.
    const struct { double source, target; const char* chain; } cases[] = {
        {44100, 44100, ""},
        {44100, 88200, "BC 0.5 T1 g2 x2/1"},
        {88200, 44100, "BC 0.5 T1 g1 x1/2"},
        {48000, 32000, "BC 0.3333333 T1 g2 x2/3"},
        {32000, 48000, "BC 0.3333333 T1 g3 x3/2"},
        {44100, 176400, "BC 0.5 T1 g2 x2/1; HB up 0"},
        {44100, 264600, "BC 0.3333333 T1 g3 x3/1; HB up 0 third"},
        {44100, 48000, "BC 0.5 T1 g2 x2/1; FI 88200>48000"},
        {48000, 44100, "BC 0.459375 T1 g2 x2/1; FI 96000>44100"},
        {44100, 96000, "BC 0.5 T1 g2 x2/1; FI 88200>96000"},
        {44100, 192000, "BC 0.5 T1 g2 x2/1; FI 352800>192000; BC 0.5 T4.642857 g2 x2/1; HB up 0"},
        {8000, 44100, "BC 0.5 T1 g2 x2/1; FI 64000>44100; BC 0.5 T15.67865 g2 x2/1; HB up 0"},
        {96000, 44100, "BC 0.459375 T1 g1 x1/1; FI 96000>44100"},
        {192000, 44100, "HB down 0; BC 0.459375 T1 g0.5 x1/1; FI 192000>88200"},
        {44100, 11025, "HB down 0; BC 0.5 T1 g0.5 x1/2"},
        {48000, 8000, "HB down 0 third; BC 0.3333333 T1 g0.5 x1/3"},
        {100000, 16000, "HB down 0 third; BC 0.32 T1 g0.5 x1/1; FI 100000>32000 second"},
        {44100, 5512.5, "HB down 1; HB down 0; BC 0.5 T1 g0.25 x1/2"},
        // Just below the source: the doubling convolver still comes first.
        {48000, 47999, "BC 0.4999896 T1 g2 x2/1; FI 96000>47999"},
        // j = 1 without a small whole ratio (no common divisor; found only at the 50th
        // subtraction) falls back to V = 2; one at the 49th still counts.
        {44100, 96001, "BC 0.5 T1 g2 x2/1; FI 176400>96001; BC 0.5 T4.643404 g2 x2/1"},
        {44100, 91287, "BC 0.5 T1 g2 x2/1; FI 176400>91287; BC 0.5 T1.932367 g2 x2/1"},
        {44100, 92280, "BC 0.5 T1 g2 x2/1; FI 88200>92280"},
        // Three cascades of halvings: indices run downward.
        {705600, 44100, "HB down 2; HB down 1; HB down 0; BC 0.5 T1 g0.125 x1/2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(planResampler(c.source, c.target, 1.0)), c.chain) << c.source << " to " << c.target;
}

TEST(Resampler, EqualRatesCopyTheInputIntoTheCallersBuffer)
{
    CDSPResampler24 resampler(48000, 48000, 1024, 1.0);
    EXPECT_EQ(resampler.getStageCount(), 0);
    // The bound follows the block length given to the constructor, not the argument, so asking
    // about 1 sample still gives 1024.
    EXPECT_EQ(resampler.getMaxOutputLength(1), 1024);
    EXPECT_EQ(resampler.getLatencyFraction(), 0.0);
    const double input[3] = {1.0, 2.0, 3.0};
    double buffer[3] = {};
    double* output = buffer;
    EXPECT_EQ(resampler.process(input, 3, output), 3);
    EXPECT_EQ(output, buffer);
    EXPECT_EQ(std::vector<double>(buffer, buffer + 3), std::vector<double>(input, input + 3));
}

// The chain's last stage writes into the caller's buffer, within getMaxOutputLength of it.
TEST(Resampler, OutputLiesInTheCallersBuffer)
{
    for (const double target : {48000.0, 22050.0, 192000.0, 11025.0}) {
        CDSPResampler24 resampler(44100, target, 2048, 1.0);
        const std::vector<double> input = test::seededNoise(80000, 11u);
        // runStage checks the pointer and count of each call; this line makes sure that some
        // output came out, since those checks would also pass on calls that produce nothing.
        EXPECT_FALSE(stagetest::runStage(resampler, input, {2048, 1000, 3}).empty()) << target;
    }
}

TEST(Resampler, ChainBoundsAndSharedKernels)
{
    CDSPResampler24 first(44100, 192000, 2048, 1.0);
    CDSPResampler24 second(44100, 192000, 2048, 1.0);
    // An assertion that stops the test, because the loop below fetches stages by index.
    ASSERT_EQ(first.getStageCount(), 4);
    EXPECT_EQ(first.getMaxOutputLength(1), first.getMaxOutputLength(2048));
    // Integer arithmetic rounds the quotient down to 8916, the whole samples that a 2048-sample
    // block amounts to at the higher rate.
    EXPECT_GE(first.getMaxOutputLength(1), 2048 * 192000 / 44100);
    EXPECT_EQ(first.getLatency(), 0);

    for (int index : {0, 2}) {
        const auto& a = dynamic_cast<const CDSPBlockConvolver&>(first.getStage(index));
        const auto& b = dynamic_cast<const CDSPBlockConvolver&>(second.getStage(index));
        EXPECT_EQ(&a.kernel(), &b.kernel());
        // One reference per resampler, so both must still be alive here. The two convolvers of a
        // chain differ in transition band (1 and about 4.64), hence they have separate kernels and
        // the count is 2, not 4.
        EXPECT_EQ(a.kernel().referenceCount(), 2);
    }
}

} // namespace
} // namespace ztv
