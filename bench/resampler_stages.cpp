// The resampler's half-band stages and fractional interpolator alone, one channel, one thread,
// at the job's attenuation (180.15 dB), fed blocks of 4096 seeded noise samples. Counters give
// input and output samples per second. The whole conversions, with a peer resampler beside
// them, are in resampler.cpp; a stage has no peer of its own.
#include "resampler/CDSPFracDelayBank.h"
#include "resampler/CDSPFracInterpolator.h"
#include "resampler/CDSPFracKernels.h"
#include "resampler/CDSPHBDownsampler.h"
#include "resampler/CDSPHBUpsampler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr double attenuationDb = 180.15;
constexpr int blockLength = 4096;

std::vector<double> seededNoise(std::size_t count)
{
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> samples(count);
    for (double& sample : samples)
        sample = uniform(random);
    return samples;
}

void runStage(benchmark::State& state, ztv::CDSPProcessor& stage)
{
    const std::vector<double> input = seededNoise(blockLength);
    std::vector<double> buffer(std::size_t(stage.getMaxOutputLength(blockLength)));
    std::int64_t outputCount = 0;
    for (auto _ : state) {
        double* output = buffer.data();
        outputCount += stage.process(input.data(), blockLength, output);
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
    state.counters["in/s"] = benchmark::Counter(double(state.iterations()) * blockLength, benchmark::Counter::kIsRate);
    state.counters["out/s"] = benchmark::Counter(double(outputCount), benchmark::Counter::kIsRate);
}

// Arguments: stage index, third-band flag.
void halfBandUp(benchmark::State& state)
{
    ztv::CDSPHBUpsampler stage(attenuationDb, int(state.range(0)), state.range(1) != 0, 0.0);
    state.SetLabel("N = " + std::to_string(stage.getCoeffCount()));
    runStage(state, stage);
}

void halfBandDown(benchmark::State& state)
{
    ztv::CDSPHBDownsampler stage(attenuationDb, int(state.range(0)), state.range(1) != 0, 0.0);
    state.SetLabel("N = " + std::to_string(stage.getCoeffCount()));
    runStage(state, stage);
}

// Arguments: source and target rate in Hz; the rates of the interpolators the planner builds.
void fracInterpolator(benchmark::State& state)
{
    ztv::CDSPFracInterpolator stage(double(state.range(0)), double(state.range(1)), attenuationDb, false, 0.0);
    state.SetLabel(stage.isWholeRatio() ? "whole-ratio" : "fractional");
    runStage(state, stage);
}

// Arguments: source rate in Hz, target rate in tenths of a hertz: the interpolators of the
// fractional targets (both conversions double first: 44100 -> 48000.5 and 44100 -> 32000.5
// interpolate from 88200).
void fracInterpolatorTenths(benchmark::State& state)
{
    ztv::CDSPFracInterpolator stage(double(state.range(0)), double(state.range(1)) / 10.0, attenuationDb, false, 0.0);
    state.SetLabel(stage.isWholeRatio() ? "whole-ratio" : "fractional");
    runStage(state, stage);
}

// Arguments as fracInterpolatorTenths, the rows the outputs take: 0 for the bank's own
// fractions, which scatter the rows of successive outputs over the whole bank (0.33 MB), or a count
// of the bank's first rows, which stay in the first-level cache; and whether a megabyte is written
// before every call (not timed), which pushes the bank out of the second-level cache as the other
// stages' transforms do between the interpolator's calls in a conversion. The fractional stream
// kernel alone on a block read in place: the outputs placed and filtered, no ring. The difference
// between the rows is what reading them from the bank costs.
void fracKernelRows(benchmark::State& state)
{
    const bool isBankEvicted = state.range(3) != 0;
    std::vector<double> eviction(isBankEvicted ? (1 << 20) / sizeof(double) : 0);
    ztv::CDSPFracDelayBank* bank = ztv::CDSPFracDelayBank::acquireFrac(attenuationDb, false);
    const std::vector<double> input = seededNoise(blockLength);
    std::vector<double> buffer(2 * blockLength);
    ztv::CDSPFracCursor start;
    start.halfLength = bank->getFilterLength() / 2;
    start.rowSize = bank->getRowSize();
    start.positionMask = -1;
    start.fractionCount = state.range(2) == 0 ? bank->getFractionCount() : double(state.range(2));
    start.sourceRateHz = double(state.range(0));
    start.targetRateHz = double(state.range(1)) / 10.0;
    start.buffered = blockLength - (start.halfLength - 1);
    const ztv::CDSPFracStreamKernel kernel =
        ztv::selectFracStreamKernel(bank->getFilterLength(), ztv::fastestFracKernelFlavour(), bank->hasFloatCoefficients());
    std::int64_t outputCount = 0;
    for (auto _ : state) {
        for (double& value : eviction)
            value += 1.0;
        benchmark::ClobberMemory();
        // Timed by hand, so that only the kernel counts.
        const auto begin = std::chrono::steady_clock::now();
        ztv::CDSPFracCursor cursor = start;
        double* output = buffer.data();
        kernel(bank->getRow(0), input.data(), cursor, output);
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        outputCount += output - buffer.data();
    }
    state.counters["ns/out"] = benchmark::Counter(double(outputCount), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ztv::CDSPFracDelayBank::release(bank);
}

// Arguments: source and target rate in Hz (a whole ratio L/M in lowest terms), and the input
// block length. The whole-ratio stream kernel alone on a block read in place. Its outputs are
// made row by row, about block length / M of them per row, so the lengths set how much the start
// of each row weighs against the outputs themselves.
void wholeKernelRows(benchmark::State& state)
{
    const int source = int(state.range(0)), target = int(state.range(1)), length = int(state.range(2));
    const int divisor = std::gcd(source, target);
    const int sourceFactor = source / divisor, targetFactor = target / divisor;
    ztv::CDSPFracDelayBank* bank = ztv::CDSPFracDelayBank::acquireWhole(targetFactor, attenuationDb, false);
    const std::vector<double> input = seededNoise(std::size_t(length));
    std::vector<double> buffer(std::size_t(std::int64_t(length) * targetFactor / sourceFactor) + 1);
    ztv::CDSPFracCursor start;
    start.halfLength = bank->getFilterLength() / 2;
    start.rowSize = bank->getRowSize();
    start.positionMask = -1;
    start.wholeStep = sourceFactor / targetFactor;
    start.phaseStep = sourceFactor % targetFactor;
    start.targetFactor = targetFactor;
    start.buffered = length - (start.halfLength - 1);
    const ztv::CDSPFracStreamKernel kernel =
        ztv::selectWholeStreamKernel(bank->getFilterLength(), ztv::fastestFracKernelFlavour());
    std::int64_t outputCount = 0;
    for (auto _ : state) {
        ztv::CDSPFracCursor cursor = start;
        double* output = buffer.data();
        kernel(bank->getRow(0), input.data(), cursor, output);
        outputCount += output - buffer.data();
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
    state.counters["ns/out"] = benchmark::Counter(double(outputCount), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ztv::CDSPFracDelayBank::release(bank);
}

BENCHMARK(halfBandUp)->ArgNames({"index", "third"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({6, 0});
BENCHMARK(halfBandDown)->ArgNames({"index", "third"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({6, 0});
BENCHMARK(fracInterpolator)
    ->ArgNames({"from", "to"})
    ->Args({88200, 48000})
    ->Args({96000, 44100})
    ->Args({88200, 96000})
    ->Args({44100, 44101})
    ->Args({96000, 44101});
BENCHMARK(fracInterpolatorTenths)->ArgNames({"from", "to_tenths"})->Args({88200, 480005})->Args({88200, 320005});
BENCHMARK(wholeKernelRows)
    ->ArgNames({"from", "to", "length"})
    ->ArgsProduct({{96000}, {44100}, {1024, 4096, 8192, 16384}})
    ->Args({88200, 96000, 4096});
BENCHMARK(fracKernelRows)
    ->ArgNames({"from", "to_tenths", "rows", "evicted"})
    ->ArgsProduct({{88200}, {480005, 320005}, {0, 8}, {0, 1}})
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
