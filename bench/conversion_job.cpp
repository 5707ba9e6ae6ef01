// A whole conversion job: 60 s of stereo 16-bit audio at 44100 Hz converted to 48000 Hz, 16-bit
// dithered output, through CProcessor on its own thread (open, resample both channels, write,
// finish, move from the temporary name), against sox converting the same file as a child process
// in the same run, with "rate -v 48000" (very high quality, 95 % bandwidth) and with
// "rate -v -b 99 48000" (our bandwidth). Files lie in $ZENTROVA_TEST_TMP or /tmp.
//
// By default the three run in turn, repetition by repetition (the order rotating), after a first
// job whose transforms are then measured, as a later job of the program finds them; the medians of
// wall time and of CPU time (the process's for the job, the child's for sox) and the job's time
// as a fraction of each sox setting's are printed. With any --benchmark_ option each runs alone as
// a Google Benchmark case instead.
#include "ConversionJobRun.h"
#include "LoadAverage.h"
#include "resampler/CDSPFFTObject.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::loadAverage;
using benchjob::median;
using benchjob::secondsOf;

constexpr int channelCount = benchjob::channelCount;
constexpr double inputRateHz = 44100;
constexpr int outputRateHz = 48000;
constexpr double audioSeconds = 60;
constexpr int outputBits = 16;

std::string benchPath(const char* name)
{
    return benchjob::benchPath(std::string("conversion-") + name);
}

const std::string& inputPath()
{
    static const std::string path = [] {
        const std::string made = benchPath("input.wav");
        if (!benchjob::writeInput(made, inputRateHz, audioSeconds))
            std::fprintf(stderr, "cannot write the benchmark input %s\n", made.c_str());
        return made;
    }();
    return path;
}

// One conversion by a job; false when it failed.
bool runJob()
{
    return benchjob::runJob(inputPath(), benchPath("job.wav"), outputRateHz, outputBits);
}

std::string soxCommand(const char* rateOptions)
{
    return "sox '" + inputPath() + "' -b 16 '" + benchPath("sox.wav") + "' rate " + rateOptions + " 48000 2>/dev/null";
}

const char* const soxVeryHigh = "-v";
const char* const soxVeryHighWide = "-v -b 99";

void convertWithJob(benchmark::State& state)
{
    for (auto _ : state) {
        if (!runJob()) {
            state.SkipWithError("the job failed");
            return;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void convertWithSox(benchmark::State& state, const char* rateOptions)
{
    const std::string command = soxCommand(rateOptions);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed or is missing");
            return;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Wall and CPU seconds of each repetition of one contender.
struct Times
{
    std::vector<double> wall, cpu;
};

// The job, sox -v and sox -v -b 99 in turn; false when one of them failed.
bool compareInterleaved(int repetitionCount, Times times[3])
{
    const std::string commands[2] = {soxCommand(soxVeryHigh), soxCommand(soxVeryHighWide)};
    for (int repetition = 0; repetition < repetitionCount; ++repetition) {
        for (int turn = 0; turn < 3; ++turn) {
            const int contender = (repetition + turn) % 3;
            const double wallStart = secondsOf(CLOCK_MONOTONIC);
            const double cpuStart = contender == 0 ? secondsOf(CLOCK_PROCESS_CPUTIME_ID) : childCpuSeconds();
            const bool isDone = contender == 0 ? runJob() : std::system(commands[contender - 1].c_str()) == 0;
            if (!isDone)
                return false;
            times[contender].wall.push_back(secondsOf(CLOCK_MONOTONIC) - wallStart);
            times[contender].cpu.push_back((contender == 0 ? secondsOf(CLOCK_PROCESS_CPUTIME_ID) : childCpuSeconds()) - cpuStart);
        }
    }
    return true;
}

constexpr const char* repetitionsOption = "--repetitions=";

} // namespace

int main(int argc, char** argv)
{
    std::printf("Conversion job, %d channels, 16-bit %.0f Hz -> %d Hz, %.0f s of audio, bandwidth 99 %%, "
                "at %s, assertions %s; peer: sox rate -v (very high quality) and rate -v -b 99\n",
                channelCount, inputRateHz, outputRateHz, audioSeconds,
#ifdef __OPTIMIZE__
                "-O2 or higher",
#else
                "-O0",
#endif
#ifdef NDEBUG
                "off"
#else
                "on"
#endif
    );
    inputPath();
    bool hasBenchmarkOption = false;
    int repetitionCount = 7;
    for (int i = 1; i < argc; ++i) {
        hasBenchmarkOption = hasBenchmarkOption || std::strncmp(argv[i], "--benchmark_", 12) == 0;
        if (std::strncmp(argv[i], repetitionsOption, std::strlen(repetitionsOption)) == 0)
            repetitionCount = std::max(1, std::atoi(argv[i] + std::strlen(repetitionsOption)));
    }

    // The first job asks for its transforms to be measured; the later ones take them.
    const double measuringStart = secondsOf(CLOCK_MONOTONIC);
    if (!runJob())
        std::fprintf(stderr, "the first job failed\n");
    ztv::CDSPFFTObject::waitForMeasuredPlans();
    std::printf("FFT plans measured (generation %d) %.1f s after the first job started\n",
                ztv::CDSPFFTObject::planGeneration(), secondsOf(CLOCK_MONOTONIC) - measuringStart);

    int result = 0;
    if (hasBenchmarkOption) {
        benchmark::RegisterBenchmark("convertWithJob", convertWithJob)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("convertWithSox/rate -v", convertWithSox, soxVeryHigh)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("convertWithSox/rate -v -b 99", convertWithSox, soxVeryHighWide)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        std::printf("medians of %d repetitions, the three in turn (the order rotating); load average at the start %s\n",
                    repetitionCount, loadAverage().c_str());
        Times times[3];
        if (!compareInterleaved(repetitionCount, times)) {
            std::fprintf(stderr, "a conversion failed (is sox installed?)\n");
            result = 1;
        } else {
            const char* const names[3] = {"job", "sox rate -v", "sox rate -v -b 99"};
            for (int contender = 0; contender < 3; ++contender) {
                const double wall = median(times[contender].wall), cpu = median(times[contender].cpu);
                std::printf("%-18s wall %7.1f ms (%6.1f s of audio per second)  cpu %7.1f ms\n", names[contender],
                            wall * 1e3, audioSeconds / wall, cpu * 1e3);
            }
            for (int contender = 1; contender < 3; ++contender)
                std::printf("job / %-18s = %.3f (wall time), %.3f (cpu time)\n", names[contender],
                            median(times[0].wall) / median(times[contender].wall),
                            median(times[0].cpu) / median(times[contender].cpu));
        }
        std::printf("load average at the end %s\n", loadAverage().c_str());
    }
    std::filesystem::remove(inputPath());
    std::filesystem::remove(benchPath("job.wav"));
    std::filesystem::remove(benchPath("sox.wav"));
    return result;
}
