// The fractional-delay banks and the fractional interpolator: mode choice, accuracy against an
// exact sine at the output rate, block splitting, the filters of the banks and their cache.

#include "resampler/CDSPFracDelayBank.h"
#include "resampler/CDSPFracDelayBankCache.h"
#include "resampler/CDSPFracInterpolator.h"
#include "resampler/CDSPFracKernels.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace ztv {
namespace {

using namespace stagetest;

constexpr CDSPFracKernelFlavour allFlavours[] = {CDSPFracKernelFlavour::scalar, CDSPFracKernelFlavour::twoWide,
                                                 CDSPFracKernelFlavour::avx2Fma, CDSPFracKernelFlavour::avx512};

// Largest |produced[k] - sin(2 pi f t_k)| in dB, t_k = (k - latency) · source / target, the
// output's time in input samples; the first and last outputs (lead-in, tail) are skipped.
double peakResidualDb(const std::vector<double>& produced, double cyclesPerInputSample, double sourceRateHz,
                      double targetRateHz, double latency)
{
    double peak = 0.0;
    for (std::size_t k = 64; k + 64 < produced.size(); ++k) {
        const double time = (double(k) - latency) * sourceRateHz / targetRateHz;
        peak = std::max(peak, std::fabs(produced[k] - std::sin(2.0 * std::numbers::pi * cyclesPerInputSample * time)));
    }
    return decibels(peak);
}

TEST(FracInterpolatorMode, WholeRatioWhereTheRatesReduceToSmallFactors)
{
    const struct {
        double sourceRateHz, targetRateHz;
        bool isWholeRatio;
        int fractionCount; // L in whole-ratio mode, F of the fractional bank otherwise
    } cases[] = {
        {44100, 48000, true, 160},   // divisor 300 after 30 subtractions
        {8000, 44100, true, 441},    // divisor 100 after 44
        {88200, 96000, true, 160},
        {44100, 44100, true, 1},     // one step
        {22050, 23115, false, 864},  // divisor 15, but L = 1541 > 1500
        {44100, 44101, false, 864},  // no divisor within the step limit
        {44100.5, 48000, false, 864},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceRateHz << " to " << c.targetRateHz);
        const CDSPFracInterpolator stage(c.sourceRateHz, c.targetRateHz, jobAttenuationDb, false, 0.0);
        EXPECT_EQ(stage.isWholeRatio(), c.isWholeRatio);
        EXPECT_EQ(stage.getBank().getFractionCount(), c.fractionCount);
        EXPECT_EQ(stage.getBank().getFilterLength(), 24);
        EXPECT_EQ(stage.getLatency(), 0);
    }
}

// Output k is the input signal at input time delay + k · source / target; in whole-ratio mode
// the part of the delay below the phase grid is left, and reported, as the latency fraction.
// Tones up to a quarter of the input rate (the band the planner hands the interpolator; a sixth
// with the second table, which serves third-band plans) come out within the bank's attenuation.
TEST(FracInterpolatorAccuracy, MatchesTheExactSineAtTheOutputRate)
{
    const struct {
        double sourceRateHz, targetRateHz;
        bool isSecondTable;
        double initialDelay;
        double expectedLatencyFraction;
        double maxResidualDb;
    } cases[] = {
        {88200, 48000, false, 0.0, 0.0, -168},
        {88200, 96000, false, 0.25, 0.0, -168},               // phase 40 of 160 exactly
        {88200, 96000, false, 0.2537, 0.592 / 147.0, -168},   // phase 40, 0.592 phases left
        {64000, 44100, false, 0.6, 0.6 * 441 / 640 - 264.0 / 640, -168},
        {96000, 44100, false, 2.3, 0.3 * 147 / 320 - 44.0 / 320, -168}, // a whole sample skipped too
        {22050, 23115, false, 0.4, 0.0, -168},
        {44100, 44101, false, 0.0, 0.0, -168},
        {88200.5, 48000, false, 0.9, 0.0, -168},
        {100000, 32000, true, 0.0, 0.0, -160},                // a shorter filter for its band
        {100000.5, 32000, true, 0.1, 0.0, -160},
        {44100, 44100, false, 3.0, 0.0, -300},                // a delayed copy
    };
    for (const auto& c : cases) {
        CDSPFracInterpolator stage(c.sourceRateHz, c.targetRateHz, jobAttenuationDb, c.isSecondTable, c.initialDelay);
        EXPECT_NEAR(stage.getLatencyFraction(), c.expectedLatencyFraction, 1e-12)
            << c.sourceRateHz << " to " << c.targetRateHz;
        const double topTone = c.isSecondTable ? 1.0 / 6.0 : 0.25;
        for (const double tone : {0.01, 0.1, topTone}) {
            SCOPED_TRACE(testing::Message() << c.sourceRateHz << " to " << c.targetRateHz << ", tone " << tone);
            stage.clear();
            const std::vector<double> produced = runStage(stage, sine(12000, tone, c.initialDelay), {777});
            ASSERT_GT(produced.size(), 1000u);
            EXPECT_LE(peakResidualDb(produced, tone, c.sourceRateHz, c.targetRateHz, stage.getLatencyFraction()),
                      c.maxResidualDb);
        }
    }
}

// The stream does not depend on how the input is cut into calls, across the ring's wrap, the
// skip of a whole-sample delay and the fractional mode's re-anchoring; clear starts it over. In
// every flavour: short calls leave runs too short for the kernels' grouped form.
TEST(FracInterpolatorSplits, SameStreamForAnyBlockSplitAndAfterClear)
{
    const std::vector<double> input = seededNoise(6000, 17);
    const std::vector<std::vector<int>> splits = {{1}, {7}, {511}, {255}, {1, 7, 511, 2, 3000, 4}};
    const struct {
        double sourceRateHz, targetRateHz;
        double initialDelay;
    } cases[] = {
        {44100, 48000, 0.3}, {96000, 44100, 1.7}, {22050, 23115, 2.4}, {48000, 44100.5, 0.0}, {44100, 44100, 0.0},
    };
    for (const CDSPFracKernelFlavour flavour : allFlavours) {
        if (!isFracKernelFlavourSupported(flavour))
            continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sourceRateHz << " to " << c.targetRateHz << ", flavour "
                                            << int(flavour));
            CDSPFracInterpolator stage(c.sourceRateHz, c.targetRateHz, jobAttenuationDb, false, c.initialDelay,
                                       flavour);
            const std::vector<double> whole = runStage(stage, input);
            ASSERT_GT(whole.size(), 2000u);
            for (const std::vector<int>& split : splits) {
                stage.clear();
                EXPECT_TRUE(isSameStream(runStage(stage, input, split), whole)) << "first block " << split[0];
            }
            stage.clear();
            EXPECT_TRUE(isSameStream(runStage(stage, input), whole)) << "after clear";
        }
    }
}

// A step longer than the window (a ratio above 2h), or than the ring, can take the next
// window's start past the end of a call's input; the stream still does not depend on the cut,
// in either mode.
TEST(FracInterpolatorSplits, StepsLongerThanTheWindowKeepTheStream)
{
    const std::vector<double> input = seededNoise(120000, 23);
    for (const auto& [sourceRateHz, targetRateHz] : {std::pair{192000.0, 4000.0}, {96000.0, 2000.5}, {192000.0, 500.0}}) {
        SCOPED_TRACE(testing::Message() << sourceRateHz << " to " << targetRateHz);
        CDSPFracInterpolator stage(sourceRateHz, targetRateHz, jobAttenuationDb, false, 0.6);
        const std::vector<double> whole = runStage(stage, input);
        ASSERT_GT(whole.size(), 300u);
        // Calls read in place (over 64 samples) and calls through the ring only, also in turn.
        std::vector<int> inPlaceThenRing(31, 13);
        inPlaceThenRing[0] = 100;
        for (const std::vector<int>& split : {std::vector<int>{1}, {100}, {65, 70, 4096}, inPlaceThenRing}) {
            stage.clear();
            EXPECT_TRUE(isSameStream(runStage(stage, input, split), whole)) << "first block " << split[0];
        }
    }
}

// Feeding getRequiredInputLength(n) + 1 inputs makes output n available; the first output
// needs h + 1 inputs (plus a whole-sample delay).
TEST(FracInterpolatorLatency, RequiredInputLengthReachesTheOutput)
{
    const std::vector<double> input = seededNoise(10000, 8);
    const struct {
        double sourceRateHz, targetRateHz, initialDelay;
    } cases[] = {{44100, 48000, 0.0}, {96000, 44100, 1.5}, {22050, 23115, 0.7}, {100000, 16000, 0.2}};
    for (const auto& c : cases) {
        for (const int n : {0, 1, 2, 100, 1001}) {
            CDSPFracInterpolator stage(c.sourceRateHz, c.targetRateHz, jobAttenuationDb, false, c.initialDelay);
            const int required = stage.getRequiredInputLength(n);
            if (n == 0) {
                EXPECT_EQ(required, stage.getBank().getFilterLength() / 2 + int(c.initialDelay));
                EXPECT_TRUE(runStage(stage, std::vector<double>(input.begin(), input.begin() + required)).empty());
                stage.clear();
            }
            const std::vector<double> fed(input.begin(), input.begin() + required + 1);
            EXPECT_GE(int(runStage(stage, fed).size()), n + 1) << c.sourceRateHz << " to " << c.targetRateHz << " n " << n;
        }
    }
}

// A bank row applied to a band-limited sine gives the sine at the row's fraction: the row for
// the fraction B, on the samples centre - h + 1 .. centre + h, stands for time centre + 1 - B.
TEST(FracDelayBank, RowsReproduceADelayedSine)
{
    const int centre = 30;
    for (const bool isSecondTable : {false, true}) {
        SCOPED_TRACE(isSecondTable ? "second table" : "first table");
        // The band each table serves: a quarter of the rate, a sixth for the second table.
        const double tone = isSecondTable ? 1.0 / 6.0 : 0.25;
        const std::vector<double> signal = sine(64, tone);
        const auto sineAt = [&](double time) { return std::sin(2.0 * std::numbers::pi * tone * time); };

        const CDSPFracDelayBank whole(7, 1, 2, jobAttenuationDb, isSecondTable);
        const int length = whole.getFilterLength();
        const double* window = signal.data() + centre - length / 2 + 1;
        for (int d = 0; d < 7; ++d) {
            double value = 0.0;
            for (int j = 0; j < length; ++j)
                value += whole.getRow(d)[j] * window[j];
            EXPECT_LE(decibels(std::fabs(value - sineAt(centre + d / 7.0))), -168.0) << "whole-ratio row " << d;
        }

        const CDSPFracDelayBank frac(-1, 3, 8, jobAttenuationDb, isSecondTable);
        const int fractionCount = frac.getFractionCount();
        for (const double position : {0.0, 0.123456, 0.5, 0.77, 0.999999}) {
            const double scaled = fractionCount * position;
            const int row = int(scaled);
            const double u = scaled - row;
            double value = 0.0;
            for (int j = 0; j < length; ++j)
                value += window[j] * (frac.getCoefficient(row, j, 0) + frac.getCoefficient(row, j, 1) * u +
                                      frac.getCoefficient(row, j, 2) * u * u);
            EXPECT_LE(decibels(std::fabs(value - sineAt(centre + position))), -168.0) << "fractional position " << position;
        }
    }
}

// The design row for an attenuation, and the fraction count a fractional bank derives from it.
TEST(FracDelayBank, DesignRowAndFractionCount)
{
    const struct {
        double attenuationDb;
        bool isSecondTable;
        int filterLength, fractionCount;
        bool hasFloatCoefficients;
    } cases[] = {
        {jobAttenuationDb, false, 24, 864, true},
        {jobAttenuationDb, true, 18, 831, true},
        {0.0, false, 8, 8, true},
        {55.5446, false, 8, 8, true},     // exactly a row's attenuation takes that row
        {55.5447, false, 10, 21, true},   // just above it the next
        {183.0, false, 26, 1424, false},  // the 195.6 dB row: floats would come within 20 dB
        {182.0, true, 20, 1634, false},
        {222.0, false, 30, 3869, false},
        {400.0, false, 30, 3869, false},  // above every row: the last
        {66.5701, true, 6, 12, true},
        {233.0, true, 24, 5911, false},
        {400.0, true, 24, 5911, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attenuationDb << (c.isSecondTable ? " second" : " first"));
        const CDSPFracDelayBank bank(-1, 3, 8, c.attenuationDb, c.isSecondTable);
        EXPECT_EQ(bank.getFilterLength(), c.filterLength);
        EXPECT_EQ(bank.getFractionCount(), c.fractionCount);
        EXPECT_EQ(bank.hasFloatCoefficients(), c.hasFloatCoefficients);
        EXPECT_EQ(bank.getRowSize(), (c.hasFloatCoefficients ? 2 : 3) * c.filterLength);
        EXPECT_EQ(bank.getAttenuation(), CDSPFracDelayBank::findDesignRow(c.attenuationDb, c.isSecondTable).attenuationDb);
    }
}

// The rows for the fractions 1 and 0 are unit impulses (up to rounding), with no division by
// a zero offset: whole-ratio row 0 and row L, fractional rows 0 and F.
TEST(FracDelayBank, WholeFractionsAreUnitImpulses)
{
    const CDSPFracDelayBank whole(4, 1, 2, jobAttenuationDb, false);
    const CDSPFracDelayBank frac(-1, 3, 8, jobAttenuationDb, false);
    const int h = whole.getFilterLength() / 2;
    const struct {
        const CDSPFracDelayBank& bank;
        int row;
        int unitTap;
    } rows[] = {{whole, 0, h - 1}, {whole, 4, h}, {frac, 0, h - 1}, {frac, frac.getFractionCount(), h}};
    for (const auto& r : rows)
        for (int j = 0; j < whole.getFilterLength(); ++j)
            EXPECT_NEAR(r.bank.getCoefficient(r.row, j, 0), j == r.unitTap ? 1.0 : 0.0, 1e-15) << "tap " << j;
}

// The outputs of a fractional bank's stream over input, 44100 -> 32000.5 from the bank's row 0,
// in the fastest flavour.
std::vector<double> runFracBank(const CDSPFracDelayBank& bank, const std::vector<double>& input)
{
    CDSPFracCursor cursor;
    cursor.halfLength = bank.getFilterLength() / 2;
    cursor.rowSize = bank.getRowSize();
    cursor.positionMask = -1; // no ring: the windows read input in place
    cursor.fractionCount = bank.getFractionCount();
    cursor.sourceRateHz = 44100.0;
    cursor.targetRateHz = 32000.5;
    cursor.buffered = int(input.size()) - (cursor.halfLength - 1);
    std::vector<double> produced(input.size());
    double* end = produced.data();
    selectFracStreamKernel(bank.getFilterLength(), fastestFracKernelFlavour(), bank.hasFloatCoefficients())(
        bank.getRow(0), input.data(), cursor, end);
    produced.resize(std::size_t(end - produced.data()));
    return produced;
}

// Whatever a bank keeps its coefficients as, its outputs stay within 20 dB below its attenuation
// of those of double coefficients, on unit noise over every fraction the stream passes.
TEST(FracDelayBank, CoefficientRoundingStaysBelowTheAttenuation)
{
    const std::vector<double> input = seededNoise(6000, 51);
    const struct {
        double attenuationDb;
        bool isSecondTable;
    } cases[] = {{100.0, false}, {jobAttenuationDb, false}, {jobAttenuationDb, true}, {195.0, false},
                 {199.0, true},  {200.0, false},            {220.0, false},          {220.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attenuationDb << (c.isSecondTable ? " second" : " first"));
        const CDSPFracDelayBank bank(-1, 3, 8, c.attenuationDb, c.isSecondTable);
        const CDSPFracDelayBank exact(-1, 3, 8, c.attenuationDb, c.isSecondTable,
                                      CDSPFracDelayBank::CCoefficientStorage::doubles);
        const std::vector<double> produced = runFracBank(bank, input);
        const std::vector<double> expected = runFracBank(exact, input);
        ASSERT_EQ(produced.size(), expected.size());
        ASSERT_GT(produced.size(), 4000u);
        double peak = 0.0;
        for (std::size_t k = 0; k < produced.size(); ++k)
            peak = std::max(peak, std::fabs(produced[k] - expected[k]));
        EXPECT_LE(decibels(peak), -(bank.getAttenuation() + 20.0));
    }
}

// Banks are shared: the same key gives the same bank with one more reference.
TEST(FracDelayBankCache, SameKeySharesOneBank)
{
    const auto cache = std::make_shared<CDSPFracDelayBankCache>();
    CDSPFracDelayBank* first = cache->acquireWhole(160, jobAttenuationDb, false);
    CDSPFracDelayBank* second = cache->acquireWhole(160, 181.0, false); // the same design row
    CDSPFracDelayBank* other = cache->acquireWhole(160, jobAttenuationDb, true);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(first->getReferenceCount(), 2);
    CDSPFracDelayBank* frac = cache->acquireFrac(jobAttenuationDb, false);
    EXPECT_EQ(cache->acquireFrac(181.0, false), frac);
    EXPECT_EQ(frac->getReferenceCount(), 2);
    for (CDSPFracDelayBank* bank : {first, second, other, frac, frac})
        cache->release(bank);
    EXPECT_EQ(first->getReferenceCount(), 0);
    EXPECT_EQ(cache->getWholeCount(), 2);

    // Interpolators take their banks from the process-wide cache.
    const CDSPFracInterpolator a(44100, 48000, jobAttenuationDb, false, 0.0);
    const CDSPFracInterpolator b(88200, 96000, jobAttenuationDb, false, 0.5);
    EXPECT_EQ(&a.getBank(), &b.getBank());
    EXPECT_GE(a.getBank().getReferenceCount(), 2);
}

// At the soft limit a miss deals with the least recently used bank: deleted when nobody holds
// it, else moved to the front while the list grows.
TEST(FracDelayBankCache, WholeRatioListEvictsTheLeastRecentlyUnused)
{
    const auto cache = std::make_shared<CDSPFracDelayBankCache>();
    const int limit = CDSPFracDelayBankCache::wholeSoftLimit;
    std::vector<CDSPFracDelayBank*> banks;
    for (int l = 1; l <= limit; ++l) {
        banks.push_back(cache->acquireWhole(l, 50.0, false));
        cache->release(banks.back());
    }
    ASSERT_EQ(cache->getWholeCount(), limit);
    CDSPFracDelayBank* newest = cache->acquireWhole(limit + 1, 50.0, false);
    EXPECT_EQ(cache->getWholeCount(), limit);
    // Only the oldest went: every other bank is still the same object.
    for (int l = 2; l <= limit; ++l) {
        EXPECT_EQ(cache->acquireWhole(l, 50.0, false), banks[std::size_t(l - 1)]) << "L " << l;
        cache->release(banks[std::size_t(l - 1)]);
    }
    cache->release(newest);

    // All held: the list grows, and the oldest moves to the front.
    const auto held = std::make_shared<CDSPFracDelayBankCache>();
    banks.clear();
    for (int l = 1; l <= limit; ++l)
        banks.push_back(held->acquireWhole(l, 50.0, false));
    banks.push_back(held->acquireWhole(limit + 1, 50.0, false));
    EXPECT_EQ(held->getWholeCount(), limit + 1);
    // Now the bank of L = 2 is the oldest; released, it is the one the next miss deletes.
    held->release(banks[1]);
    banks.push_back(held->acquireWhole(limit + 2, 50.0, false));
    EXPECT_EQ(held->getWholeCount(), limit + 1);
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (i != 1)
            held->release(banks[i]);
}

// The bank's references keep a cache alive after its owner lets go of it.
TEST(FracDelayBankCache, HeldBanksOutliveTheCacheOwner)
{
    auto cache = std::make_shared<CDSPFracDelayBankCache>();
    CDSPFracDelayBank* bank = cache->acquireWhole(3, jobAttenuationDb, false);
    cache.reset();
    EXPECT_EQ(bank->getFilterLength(), 24);
    CDSPFracDelayBank::release(bank); // frees the cache and the bank; the sanitizer build checks it
}

// Jobs build and destroy interpolators on their own threads at once, past the whole-ratio
// list's limit; every stage keeps a bank that works (the sanitizer build checks the memory).
TEST(FracDelayBankCache, ThreadsAcquireAndReleaseAtOnce)
{
    const std::vector<double> input = sine(600, 0.1);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 16; ++i) {
                // Targets 44100 + 100 k give whole-ratio banks of many sizes, and some fractional ones.
                const double targetRateHz = 44100.0 + 100.0 * ((i * 5 + t * 3) % 17) + (i % 4 == 0 ? 0.5 : 0.0);
                CDSPFracInterpolator stage(44100.0, targetRateHz, i % 2 == 0 ? jobAttenuationDb : 100.0, false, 0.0);
                const std::vector<double> produced = runStage(stage, input);
                if (produced.size() < 500)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// rowCount noise rows of rowSize doubles laid out as fractional bank rows: tapCount values, then
// 2 · tapCount floats.
std::vector<double> fracTable(int tapCount, int rowSize, int rowCount)
{
    std::vector<double> table = seededNoise(std::size_t(rowSize * rowCount), 32);
    const std::vector<double> corrections = seededNoise(std::size_t(2 * tapCount * rowCount), 33);
    for (int row = 0; row < rowCount; ++row) {
        float* floats = reinterpret_cast<float*>(table.data() + row * rowSize + tapCount);
        for (int j = 0; j < 2 * tapCount; ++j)
            floats[j] = float(corrections[std::size_t(row * 2 * tapCount + j)]);
    }
    return table;
}

// Every flavour of the stream kernels this processor runs agrees with the scalar twin, for every
// tap count: the same outputs to rounding, as many, and the cursor left in the same place. The
// streams start off the vector grid, on rows that are not aligned either, at offsets u = 0 and
// just below 1, and the fractional one re-anchors on the way.
TEST(FracKernels, EveryFlavourAgreesWithTheScalarTwin)
{
    const std::vector<double> ring = seededNoise(300, 31);
    const std::vector<double> wholeTable = seededNoise((30 + 1) * 60, 32);
    const CDSPFracKernelFlavour flavours[] = {CDSPFracKernelFlavour::twoWide, CDSPFracKernelFlavour::avx2Fma,
                                               CDSPFracKernelFlavour::avx512};
    const struct {
        const char* name;
        bool isWhole;
        int rowSizePerTap;
        bool hasFloatCoefficients;
    } rowKinds[] = {{"whole", true, 1, false}, {"frac, float coefficients", false, 2, true},
                    {"frac, double coefficients", false, 3, false}};
    const auto sameCursor = [](const CDSPFracCursor& a, const CDSPFracCursor& b) {
        return a.readPosition == b.readPosition && a.buffered == b.buffered && a.phase == b.phase &&
               a.position == b.position && a.outputsSinceAnchor == b.outputsSinceAnchor &&
               a.wholeSinceAnchor == b.wholeSinceAnchor && a.anchor == b.anchor;
    };
    constexpr double fractionCount = 50.0;
    for (int tapCount = 6; tapCount <= 30; tapCount += 2) {
        for (const auto& kind : rowKinds) {
            for (const double firstOffset : {0.0, 1.0 - 1e-9}) {
                SCOPED_TRACE(testing::Message() << tapCount << " taps, " << kind.name << ", first offset " << firstOffset);
                const bool isWhole = kind.isWhole;
                CDSPFracCursor start;
                start.halfLength = tapCount / 2;
                start.rowSize = kind.rowSizePerTap * tapCount + 1;
                const std::vector<double> table = isWhole                    ? wholeTable
                                                  : kind.hasFloatCoefficients ? fracTable(tapCount, start.rowSize, 60)
                                                                              : seededNoise(std::size_t(start.rowSize * 60), 32);
                start.positionMask = 255;
                start.readPosition = 250; // the windows wrap at the mask
                start.buffered = 150;
                if (isWhole) {
                    start.wholeStep = 1; // M = 12, L = 7
                    start.phaseStep = 5;
                    start.targetFactor = 7;
                    start.phase = firstOffset == 0.0 ? 0 : 6;
                } else {
                    start.fractionCount = fractionCount;
                    start.sourceRateHz = 137000.0;
                    start.targetRateHz = 100000.0;
                    start.position = (7.0 + firstOffset) / fractionCount;
                    start.outputsSinceAnchor = fracReanchorOutputCount - 40;
                    start.wholeSinceAnchor = 1315; // trunc((960 + 0.25) · 1.37)
                    start.anchor = 0.25;
                }
                const auto select = [&](int taps, CDSPFracKernelFlavour flavour) {
                    return isWhole ? selectWholeStreamKernel(taps, flavour)
                                   : selectFracStreamKernel(taps, flavour, kind.hasFloatCoefficients);
                };
                std::vector<double> expected(200);
                CDSPFracCursor expectedCursor = start;
                double* end = expected.data();
                select(tapCount, CDSPFracKernelFlavour::scalar)(table.data(), ring.data(), expectedCursor, end);
                const std::size_t count = std::size_t(end - expected.data());
                ASSERT_GT(count, 60u);
                ASSERT_LE(expectedCursor.buffered, start.halfLength);
                for (const CDSPFracKernelFlavour flavour : flavours) {
                    if (!isFracKernelFlavourSupported(flavour))
                        continue;
                    std::vector<double> produced(count + 1, 7.0);
                    CDSPFracCursor cursor = start;
                    double* out = produced.data();
                    select(tapCount, flavour)(table.data(), ring.data(), cursor, out);
                    ASSERT_EQ(std::size_t(out - produced.data()), count) << "flavour " << int(flavour);
                    EXPECT_TRUE(sameCursor(cursor, expectedCursor)) << "flavour " << int(flavour);
                    for (std::size_t i = 0; i < count; ++i)
                        EXPECT_NEAR(produced[i], expected[i], 1e-13) << "flavour " << int(flavour) << ", output " << i;
                    EXPECT_EQ(produced.back(), 7.0) << "wrote past the stream";
                }
            }
        }
    }
    EXPECT_TRUE(isFracKernelFlavourSupported(fastestFracKernelFlavour()));
}

// An interpolator computes the same stream in every flavour, to rounding, with real banks, in
// short calls and in one long one: a fault in one flavour's glue shows here.
TEST(FracKernels, InterpolatorStreamIsTheSameInEveryFlavour)
{
    const std::vector<double> input = seededNoise(5000, 41);
    const struct {
        double sourceRateHz, targetRateHz;
        bool isSecondTable;
        double attenuationDb;
    } cases[] = {{96000, 44100, false, jobAttenuationDb},
                 {44100, 44101, false, jobAttenuationDb},
                 {88200, 32000.5, false, jobAttenuationDb},
                 {48000, 44100.5, true, jobAttenuationDb},
                 {88200, 32000.5, false, 220.0}, // a bank with double coefficients
                 {48000, 44100.5, true, 200.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceRateHz << " to " << c.targetRateHz << " at " << c.attenuationDb << " dB");
        CDSPFracInterpolator reference(c.sourceRateHz, c.targetRateHz, c.attenuationDb, c.isSecondTable, 0.4,
                                       CDSPFracKernelFlavour::scalar);
        const std::vector<double> expected = runStage(reference, input);
        for (const CDSPFracKernelFlavour flavour :
             {CDSPFracKernelFlavour::twoWide, CDSPFracKernelFlavour::avx2Fma, CDSPFracKernelFlavour::avx512}) {
            if (!isFracKernelFlavourSupported(flavour))
                continue;
            // Short calls and one long one: a long whole-ratio call makes its outputs row by row.
            for (const std::vector<int>& blockLengths : {std::vector<int>{333}, std::vector<int>{}}) {
                SCOPED_TRACE(blockLengths.empty() ? "one block" : "blocks of 333");
                CDSPFracInterpolator stage(c.sourceRateHz, c.targetRateHz, c.attenuationDb, c.isSecondTable, 0.4, flavour);
                const std::vector<double> produced = runStage(stage, input, blockLengths);
                ASSERT_EQ(produced.size(), expected.size()) << "flavour " << int(flavour);
                for (std::size_t k = 0; k < expected.size(); ++k)
                    ASSERT_NEAR(produced[k], expected[k], 1e-13) << "flavour " << int(flavour) << ", output " << k;
            }
        }
    }
}

} // namespace
} // namespace ztv
