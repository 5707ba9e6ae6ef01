// The dither generator: its fixed output sequence and the shape of its noise.
#include "Other/CTrellimix.h"

#include <gtest/gtest.h>

#include <cmath>

using qlx::CDitherState;
using qlx::CTrellimix;

namespace {

// Three separate EXPECTs, so that one run shows every field that differs.
void expectState(const CDitherState& state, std::uint64_t seed, std::uint64_t accumulator, std::uint64_t hash)
{
    EXPECT_EQ(state.seed, seed);
    EXPECT_EQ(state.accumulator, accumulator);
    EXPECT_EQ(state.hash, hash);
}

} // namespace

TEST(Trellimix, SeededStatesAndFirstOutputsAreFixed)
{
    CDitherState one = CTrellimix::makeState(1);
    expectState(one, 0xF8E5A4ED9648A4F3ull, 0x442A5B4034B2890Cull, 0xDF5D33BAEED505E5ull);
    const std::uint64_t outputs[] = {0x14A8E390E8213189ull, 0xC4A38B067C252E39ull, 0x5AE46140F7994327ull};
    const double noises[] = {0.826054452219978, -0.2831781387794763, 0.6121350468602031};
    for (int index = 0; index < 3; ++index) {
        // step advances the state in place, so each expected output depends on the calls before
        // it. The noise is computed from the output alone and leaves the state as it is.
        const std::uint64_t output = CTrellimix::step(one);
        EXPECT_EQ(output, outputs[index]) << index;
        EXPECT_DOUBLE_EQ(CTrellimix::noise(output), noises[index]) << index;
    }

    // The neighbouring seed leads to an unrelated state and first output.
    CDitherState two = CTrellimix::makeState(2);
    expectState(two, 0xBBCC9DD34BD7387Eull, 0x8B88671C635A1782ull, 0x0E04C231363311C1ull);
    EXPECT_EQ(CTrellimix::step(two), 0x09511965A246C1EFull);
}

TEST(Trellimix, NoiseIsTriangularWithinOneStep)
{
    // The difference of two uniform halves: mean 0, variance 1/6, |d| < 0.5 for three quarters.
    CDitherState state = CTrellimix::makeState(12345);
    // With 200000 values the standard error of the mean is about 0.0009, so the tolerance of 0.005
    // is more than five times that. The fixed seed makes the result repeatable.
    constexpr int count = 200000;
    double sum = 0, sumOfSquares = 0;
    int inner = 0;
    for (int index = 0; index < count; ++index) {
        const double noise = CTrellimix::nextNoise(state);
        ASSERT_GT(noise, -1.0);
        ASSERT_LT(noise, 1.0);
        sum += noise;
        sumOfSquares += noise * noise;
        // Adds 1 when the comparison holds. The two tails beyond 0.5 together hold 0.5 x 0.5 =
        // 0.25 of a triangular distribution, which leaves 0.75.
        inner += std::fabs(noise) < 0.5;
    }
    EXPECT_NEAR(sum / count, 0.0, 0.005);
    EXPECT_NEAR(sumOfSquares / count, 1.0 / 6, 0.003);
    EXPECT_NEAR(double(inner) / count, 0.75, 0.005);
}

TEST(Trellimix, CounterSeedsDifferFromStateToState)
{
    // No seed is passed in, so two calls in a row have to differ by themselves.
    const CDitherState first = CTrellimix::makeSeededState();
    const CDitherState second = CTrellimix::makeSeededState();
    EXPECT_NE(first.seed, second.seed);
}
