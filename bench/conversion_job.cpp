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
#include "Apps/zentrova/Job/CProcessor.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/WaveFile/CWaveFile.h"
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
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int channelCount = 2;
constexpr double inputRateHz = 44100;
constexpr int outputRateHz = 48000;
constexpr double audioSeconds = 60;
constexpr int outputBits = 16;

std::string benchPath(const char* name)
{
    const char* root = std::getenv("ZENTROVA_TEST_TMP");
    return std::string(root && *root ? root : "/tmp") + "/zentrova-bench-conversion-" + name;
}

qlx::CFlexString flex(const std::string& text)
{
    return qlx::CFlexString::fromUtf8(text.data(), int(text.size()));
}

bool report(qlx::CErrorChain* error)
{
    if (!error)
        return true;
    std::fprintf(stderr, "%s\n", qlx::takeErrorText(error).toUtf8().c_str());
    return false;
}

// Two sines at -6 dBFS plus seeded noise at -40 dBFS, one file per run.
bool writeInput(const std::string& path)
{
    qlx::CWaveFile file;
    file.sampleRate = inputRateHz;
    file.channelCount = channelCount;
    file.containerBits = file.validBits = 16;
    file.bytesPerFrame = 2 * channelCount;
    if (!report(file.createFile(flex(path))))
        return false;
    constexpr int blockFrames = 4096;
    std::vector<double> channels[channelCount];
    const double* pointers[channelCount];
    std::mt19937 random(20261215u);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    const auto totalFrames = std::int64_t(inputRateHz * audioSeconds);
    for (std::int64_t start = 0; start < totalFrames; start += blockFrames) {
        const int count = int(std::min<std::int64_t>(blockFrames, totalFrames - start));
        for (int channel = 0; channel < channelCount; ++channel) {
            channels[channel].resize(blockFrames);
            for (int frame = 0; frame < count; ++frame)
                channels[channel][std::size_t(frame)] =
                    0.5 * std::sin(2 * M_PI * 997.0 * (channel + 1) * double(start + frame) / inputRateHz) +
                    noise(random);
            pointers[channel] = channels[channel].data();
        }
        if (!report(file.writeSamples(pointers, count)))
            return false;
    }
    return report(file.finishFile());
}

const std::string& inputPath()
{
    static const std::string path = [] {
        const std::string made = benchPath("input.wav");
        if (!writeInput(made))
            std::fprintf(stderr, "cannot write the benchmark input %s\n", made.c_str());
        return made;
    }();
    return path;
}

// One conversion by a job; false when it failed.
bool runJob()
{
    qlx::CObject window; // no bridge above it: the job's events are dropped
    qlx::CProcessorParams task;
    task.inputFile = flex(inputPath());
    task.bitDepth = outputBits;
    task.bandwidth = 99;
    task.outSampleRate = outputRateHz;
    task.resampleFreq = outputRateHz;
    const std::string outputPath = benchPath("job.wav");
    task.writeFile = flex(outputPath + ".temporary_0000beef");
    task.outputFile = flex(outputPath);
    std::filesystem::remove(outputPath);
    qlx::CProcessor job(task, &window);
    if (!report(job.runThread(false)))
        return false;
    // The last block sets 100 %; the job then only finishes and moves the file. Polled once a
    // millisecond: more often, the waiting thread takes CPU time from the job on a loaded machine.
    while (job.getProgress() < 100 && !job.isCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.stopThread();
    return !job.isCancelled() && std::filesystem::exists(outputPath);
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

double secondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string loadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr)
        return "unknown";
    char text[64] = {};
    const bool isRead = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return isRead ? std::string(text, std::strcspn(text, "\n")) : "unknown";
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
