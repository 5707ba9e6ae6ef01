// Reading stereo input files, 16-bit and 24-bit integers and 32-bit float, through
// CWaveFile::readSamples (one array per channel, as the conversion job takes them) against
// libsndfile's sf_readf_double (interleaved) on the same file in the same run. Each file (4 M
// frames of seeded noise, written once by libsndfile) lies in $ZENTROVA_TEST_TMP or /tmp, so both
// read from the page cache. Prints the median of each case in Mframes/s and the ratio ours /
// libsndfile in time.
#include "Core/Errors/CErrorChain.h"
#include "Other/WaveFile/CWaveFile.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int channelCount = 2;
// 4 << 20 is 4,194,304 frames, exactly 1024 blocks of 4096. Keep it a multiple of callFrames: the
// writer emits whole blocks only, and both readers compare their totals with this number.
constexpr std::int64_t fileFrames = 4 << 20;
// The block size in which the conversion job asks for its input.
constexpr int callFrames = 4096;

struct CFormatCase {
    const char* name;
    int sndfileFormat;
};
// The index into this table is also the benchmark argument, so it picks the file, the label and
// the key under which main looks up the median.
const CFormatCase formatCases[] = {
    {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"float32", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
};

// An unset or empty variable falls back to /tmp. Writer, readers and the final removal each build
// the path here, so they agree as long as the variable stays the same during the run.
std::string benchFilePath(int formatIndex)
{
    const char* root = std::getenv("ZENTROVA_TEST_TMP");
    return std::string(root && *root ? root : "/tmp") + "/zentrova-bench-wave-read-" + formatCases[formatIndex].name +
        ".wav";
}

// A null chain means success. Failures end the process with status 1, while a wrong frame count in
// the readers ends it with status 2.
void check(qlx::CErrorChain* error)
{
    if (error) {
        std::fprintf(stderr, "%s\n", qlx::takeErrorText(error).toUtf8().c_str());
        std::exit(1);
    }
}

void writeBenchFiles()
{
    // The fixed seed repeats the same noise on each run. The generator carries on from one format
    // to the next, so the three files hold different samples.
    std::mt19937 random(20240613u);
    // The range stays about 1 dB below full scale, so conversion to integers does not clip.
    std::uniform_real_distribution<double> uniform(-0.89, 0.89);
    std::vector<double> block(std::size_t(callFrames * channelCount));
    for (int formatIndex = 0; formatIndex < int(std::size(formatCases)); ++formatIndex) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channelCount;
        info.format = formatCases[formatIndex].sndfileFormat;
        SNDFILE* file = sf_open(benchFilePath(formatIndex).c_str(), SFM_WRITE, &info);
        if (!file) {
            std::fprintf(stderr, "%s\n", sf_strerror(nullptr));
            std::exit(1);
        }
        for (std::int64_t frame = 0; frame < fileFrames; frame += callFrames) {
            for (double& sample : block)
                sample = uniform(random);
            sf_writef_double(file, block.data(), callFrames);
        }
        sf_close(file);
    }
}

void setThroughput(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * fileFrames);
    state.SetLabel(formatCases[state.range(0)].name);
}

void readOurs(benchmark::State& state)
{
    const std::string path = benchFilePath(int(state.range(0)));
    // The vectors get their size once, before the timed loop, so the pointers stay valid and
    // allocating them is not measured. Opening and closing the file are measured, as in
    // readSndfile.
    std::vector<double> channels[channelCount];
    double* pointers[channelCount];
    for (int channel = 0; channel < channelCount; ++channel) {
        channels[channel].resize(callFrames);
        pointers[channel] = channels[channel].data();
    }
    for (auto _ : state) {
        qlx::CWaveFile file;
        check(file.openFile(path.c_str()));
        std::int64_t total = 0;
        // Only a negative framesRead ends the reading; zero would go round again. The break skips
        // the loop's increment, so the negative value never reaches total.
        for (std::int32_t framesRead = 0; framesRead >= 0; total += framesRead) {
            check(file.readSamples(pointers, callFrames, framesRead));
            benchmark::DoNotOptimize(pointers[0]);
            if (framesRead < 0)
                break;
        }
        if (total != fileFrames)
            std::exit(2);
        check(file.closeFile());
    }
    setThroughput(state);
}

void readSndfile(benchmark::State& state)
{
    const std::string path = benchFilePath(int(state.range(0)));
    std::vector<double> interleaved(std::size_t(callFrames * channelCount));
    for (auto _ : state) {
        // Cleared for each open, since libsndfile wants the format field zero when it opens an
        // ordinary file for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            std::exit(1);
        std::int64_t total = 0;
        // Here the end is a count of zero: 1024 full blocks, then one more call that returns 0.
        for (sf_count_t framesRead; (framesRead = sf_readf_double(file, interleaved.data(), callFrames)) > 0;) {
            benchmark::DoNotOptimize(interleaved.data());
            total += framesRead;
        }
        if (total != fileFrames)
            std::exit(2);
        sf_close(file);
    }
    setThroughput(state);
}

void formats(benchmark::internal::Benchmark* benchmark)
{
    // DenseRange includes both ends, hence the - 1: three formats give the arguments 0, 1 and 2.
    benchmark->DenseRange(0, int(std::size(formatCases)) - 1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(readOurs)->Apply(formats);
BENCHMARK(readSndfile)->Apply(formats);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Reading stereo WAV, %lld frames per file, %d frames per call, assertions %s\n",
                static_cast<long long>(fileFrames), callFrames,
#ifdef NDEBUG
                "off"
#else
                "on"
#endif
    );
    // Must come before the benchmarks run, as both readers only open existing files.
    writeBenchFiles();
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int formatIndex = 0; formatIndex < int(std::size(formatCases)); ++formatIndex) {
        std::remove(benchFilePath(formatIndex).c_str());
        const std::string args = std::to_string(formatIndex);
        const auto ours = reporter.medians.find("readOurs/" + args);
        const auto peer = reporter.medians.find("readSndfile/" + args);
        // A case left out, for instance by a benchmark filter, prints no line. The medians are in
        // milliseconds, so frames / ms / 1e3 gives Mframes/s: 20 ms would be 4,194,304 / 20 /
        // 1000, about 209.7. A time ratio below 1 means ours is faster.
        if (ours != reporter.medians.end() && peer != reporter.medians.end())
            std::printf("%-8s ours %7.1f Mframes/s, libsndfile %7.1f Mframes/s, time ours / libsndfile = %.3f\n",
                        formatCases[formatIndex].name, fileFrames / ours->second / 1e3,
                        fileFrames / peer->second / 1e3, ours->second / peer->second);
    }
    benchmark::Shutdown();
    return 0;
}
