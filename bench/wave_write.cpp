// Writing stereo output files, 16-bit and 24-bit dithered integers and 32-bit float, through
// CWaveFile::writeSamples (one array per channel, as the conversion job delivers them) against
// libsndfile's sf_writef_double (interleaved) on the same samples in the same run. libsndfile
// rounds without dither; ours adds the Trellimix noise per sample. The file (4 M frames) lies in
// $ZENTROVA_TEST_TMP or /tmp, so both write into the page cache. Prints the median of each case
// in Mframes/s and the ratio ours / libsndfile in time.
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
constexpr std::int64_t fileFrames = 4 << 20;
// The block size in which the conversion job hands over its output.
constexpr int callFrames = 4096;

const std::string& benchFilePath()
{
    static const std::string path = [] {
        const char* root = std::getenv("ZENTROVA_TEST_TMP");
        return std::string(root && *root ? root : "/tmp") + "/zentrova-bench-wave-write.wav";
    }();
    return path;
}

// One call's worth of seeded noise at -1 dBFS, per channel and interleaved.
struct CSignal {
    CSignal()
    {
        std::mt19937 random(20240612u);
        std::uniform_real_distribution<double> uniform(-0.89, 0.89);
        for (auto& channel : channels) {
            channel.resize(callFrames);
            for (double& sample : channel)
                sample = uniform(random);
        }
        for (int frame = 0; frame < callFrames; ++frame)
            for (const auto& channel : channels)
                interleaved.push_back(channel[std::size_t(frame)]);
    }
    std::vector<double> channels[channelCount];
    std::vector<double> interleaved;
};

const CSignal& signal()
{
    static const CSignal instance;
    return instance;
}

void check(qlx::CErrorChain* error)
{
    if (error) {
        std::fprintf(stderr, "%s\n", qlx::takeErrorText(error).toUtf8().c_str());
        std::exit(1);
    }
}

void setThroughput(benchmark::State& state, const char* format)
{
    state.counters["Mframes"] =
        benchmark::Counter(double(fileFrames) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(format);
}

void writeOurs(benchmark::State& state)
{
    const int bitDepth = int(state.range(0));
    const double* channels[channelCount] = {signal().channels[0].data(), signal().channels[1].data()};
    for (auto _ : state) {
        qlx::CWaveFile file;
        file.sampleRate = 48000;
        file.channelCount = channelCount;
        file.channelMask = 3;
        file.isFloat = bitDepth == 32;
        file.validBits = bitDepth;
        file.containerBits = bitDepth;
        file.bytesPerFrame = bitDepth / 8 * channelCount;
        check(file.createFile(benchFilePath().c_str()));
        for (std::int64_t written = 0; written < fileFrames; written += callFrames)
            check(file.writeSamples(channels, callFrames));
        check(file.finishFile());
    }
    setThroughput(state, bitDepth == 32 ? "float32" : bitDepth == 24 ? "pcm24" : "pcm16");
}

void writeSndfile(benchmark::State& state)
{
    const int bitDepth = int(state.range(0));
    const int subFormat = bitDepth == 32 ? SF_FORMAT_FLOAT : bitDepth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channelCount;
        info.format = SF_FORMAT_WAV | subFormat;
        SNDFILE* file = sf_open(benchFilePath().c_str(), SFM_WRITE, &info);
        if (!file) {
            std::fprintf(stderr, "sf_open: %s\n", sf_strerror(nullptr));
            std::exit(1);
        }
        for (std::int64_t written = 0; written < fileFrames; written += callFrames)
            if (sf_writef_double(file, signal().interleaved.data(), callFrames) != callFrames) {
                std::fprintf(stderr, "sf_writef_double: %s\n", sf_strerror(file));
                std::exit(1);
            }
        sf_close(file);
    }
    setThroughput(state, bitDepth == 32 ? "float32" : bitDepth == 24 ? "pcm24" : "pcm16");
}

void formats(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(16)->Arg(24)->Arg(32)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(writeOurs)->Apply(formats);
BENCHMARK(writeSndfile)->Apply(formats);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Wave writing, %d channels, %lld frames per file in calls of %d frames, at %s, assertions %s\n",
                channelCount, static_cast<long long>(fileFrames), callFrames, benchFilePath().c_str(),
#ifdef NDEBUG
                "off"
#else
                "on"
#endif
    );
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::remove(benchFilePath().c_str());
    for (const char* bits : {"16", "24", "32"}) {
        const auto ours = reporter.medians.find(std::string("writeOurs/") + bits);
        const auto peer = reporter.medians.find(std::string("writeSndfile/") + bits);
        if (ours != reporter.medians.end() && peer != reporter.medians.end())
            std::printf("%s-bit: ours / libsndfile = %.3f (time)\n", bits, ours->second / peer->second);
    }
    benchmark::Shutdown();
    return 0;
}
