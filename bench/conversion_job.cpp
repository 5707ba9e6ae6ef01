// A whole conversion job: 60 s of stereo 16-bit audio at 44100 Hz converted to 48000 Hz, 16-bit
// dithered output, through CProcessor on its own thread (open, resample both channels, write,
// finish, move from the temporary name), against sox converting the same file with "rate -v
// 48000" (very high quality) as a child process in the same run. Files lie in $ZENTROVA_TEST_TMP
// or /tmp. Prints seconds of audio per second of wall time for each and the ratio.
#include "Apps/zentrova/Job/CProcessor.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/WaveFile/CWaveFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

void convertWithJob(benchmark::State& state)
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
    for (auto _ : state) {
        std::filesystem::remove(outputPath);
        qlx::CProcessor job(task, &window);
        if (!report(job.runThread(false))) {
            state.SkipWithError("the job did not start");
            return;
        }
        // The last block sets 100 %; the job then only finishes and moves the file.
        while (job.getProgress() < 100 && !job.isCancelled())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        job.stopThread();
        if (job.isCancelled() || !std::filesystem::exists(outputPath)) {
            state.SkipWithError("the job failed");
            return;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void convertWithSox(benchmark::State& state)
{
    const std::string command =
        "sox '" + inputPath() + "' -b 16 '" + benchPath("sox.wav") + "' rate -v 48000 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed or is missing");
            return;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(convertWithJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(convertWithSox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each case's wall time per iteration for the ratio line.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1000.0;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Conversion job, %d channels, 16-bit %.0f Hz -> %d Hz, %.0f s of audio, bandwidth 99 %%, "
                "at %s, assertions %s; peer: sox rate -v (very high quality)\n",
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
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, seconds] : reporter.seconds)
        std::printf("%s: %.1f s of audio per second\n", name.c_str(), audioSeconds / seconds);
    const auto job = reporter.seconds.find("convertWithJob/iterations:5/real_time");
    const auto sox = reporter.seconds.find("convertWithSox/iterations:5/real_time");
    if (job != reporter.seconds.end() && sox != reporter.seconds.end())
        std::printf("job / sox = %.3f (time)\n", job->second / sox->second);
    std::filesystem::remove(inputPath());
    std::filesystem::remove(benchPath("job.wav"));
    std::filesystem::remove(benchPath("sox.wav"));
    benchmark::Shutdown();
    return 0;
}
