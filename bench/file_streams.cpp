// Sequential file reading and writing through CFileReader/CFileWriter against the plain system
// calls on the same file, with 64 KB to 1 MB blocks. The streams keep no buffer of their own, so
// they should cost no more than a few percent over the peer. The file (64 MB) lies in
// $ZENTROVA_TEST_TMP or /tmp; reads come from the page cache. Prints the median of each case and
// the ratio stream / peer.
#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CFileReader.h"
#include "Core/Streams/CFileWriter.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

// The peer is the raw system interface itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The block sizes set in blockSizes divide this size exactly: 1024 blocks of 64 KB, 256 of 256 KB
// or 64 of 1 MB. The loops below rely on that, because they count whole blocks and have no shorter
// last one.
constexpr std::int64_t kFileBytes = 64ll << 20;

const std::string& benchFilePath()
{
    // Built on the first call and kept until the process ends, so the c_str() pointers passed to
    // the open calls stay valid. A variable that is set but empty counts as unset and gives /tmp.
    static const std::string path = [] {
        const char* root = std::getenv("ZENTROVA_TEST_TMP");
        return std::string(root && *root ? root : "/tmp") + "/zentrova-bench-file-streams.bin";
    }();
    return path;
}

std::vector<char> seededBlock(std::size_t byteCount)
{
    // The fixed seed gives writeStreams and writePlain the same bytes for the same block size.
    std::mt19937 random(20240611u);
    std::vector<char> block(byteCount);
    for (char& byte : block)
        byte = char(random());
    return block;
}

void check(qlx::CErrorChain* error)
{
    // Null means success. On an error the process ends, so a failed run never reaches the ratios.
    if (error) {
        std::fprintf(stderr, "%s\n", qlx::takeErrorText(error).toUtf8().c_str());
        std::exit(1);
    }
}

void checkSystem(bool isOk, const char* call)
{
    // perror reads errno, so the checked system call must be the last one made before this
    // function.
    if (!isOk) {
        std::perror(call);
        std::exit(1);
    }
}

void setThroughput(benchmark::State& state)
{
    // Each iteration moves the whole file once, whatever the block size. The label turns the
    // argument into KB: 65536 >> 10 gives 64.
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    state.SetLabel(std::to_string(state.range(0) >> 10) + " KB blocks");
}

void writeStreams(benchmark::State& state)
{
    const std::vector<char> block = seededBlock(std::size_t(state.range(0)));
    const std::int32_t blockBytes = std::int32_t(block.size());
    for (auto _ : state) {
        // A new writer for each iteration puts open and close inside the timed part, just as
        // writePlain times its own pair.
        qlx::CFileWriter writer;
        check(writer.open(benchFilePath().c_str()));
        for (std::int64_t written = 0; written < kFileBytes; written += blockBytes)
            check(writer.write(block.data(), blockBytes));
        check(writer.close());
    }
    setThroughput(state);
}

void writePlain(benchmark::State& state)
{
    const std::vector<char> block = seededBlock(std::size_t(state.range(0)));
    for (auto _ : state) {
        // O_TRUNC makes each iteration write into an emptied file instead of over the blocks of
        // the one before.
        const int fd = ::open(benchFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        checkSystem(fd >= 0, "open");
        // A short count is treated as a failure and not continued, so each block costs exactly one
        // system call.
        for (std::int64_t written = 0; written < kFileBytes; written += std::int64_t(block.size()))
            checkSystem(::write(fd, block.data(), block.size()) == ssize_t(block.size()), "write");
        checkSystem(::close(fd) == 0, "close");
    }
    setThroughput(state);
}

void readStreams(benchmark::State& state)
{
    // The buffer is allocated once, outside the timed loop, and overwritten by each read.
    std::vector<char> block(std::size_t(state.range(0)));
    const std::int32_t blockBytes = std::int32_t(block.size());
    for (auto _ : state) {
        qlx::CFileReader reader;
        check(reader.open(benchFilePath().c_str()));
        for (std::int64_t read = 0; read < kFileBytes; read += blockBytes)
            check(reader.read(block.data(), blockBytes));
        benchmark::DoNotOptimize(block.data());
        check(reader.close());
    }
    setThroughput(state);
}

void readPlain(benchmark::State& state)
{
    std::vector<char> block(std::size_t(state.range(0)));
    for (auto _ : state) {
        const int fd = ::open(benchFilePath().c_str(), O_RDONLY | O_CLOEXEC);
        checkSystem(fd >= 0, "open");
        for (std::int64_t read = 0; read < kFileBytes; read += std::int64_t(block.size()))
            checkSystem(::read(fd, block.data(), block.size()) == ssize_t(block.size()), "read");
        benchmark::DoNotOptimize(block.data());
        checkSystem(::close(fd) == 0, "close");
    }
    setThroughput(state);
}

// The write cases run first and leave the file for the read cases.
void blockSizes(benchmark::internal::Benchmark* benchmark)
{
    // Real time is used because CPU time would leave out waiting for the file. The arguments
    // become part of the case names, so a size changed here must also change in the list in main.
    benchmark->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(writeStreams)->Apply(blockSizes);
BENCHMARK(writePlain)->Apply(blockSizes);
BENCHMARK(readStreams)->Apply(blockSizes);
BENCHMARK(readPlain)->Apply(blockSizes);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Sequential file I/O, %lld MB file at %s, assertions %s\n", static_cast<long long>(kFileBytes >> 20),
                benchFilePath().c_str(),
#ifdef NDEBUG
                "off"
#else
                "on"
#endif
    );
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only now may the file go, as the read cases work on what the write cases left.
    std::remove(benchFilePath().c_str());
    for (const char* direction : {"write", "read"})
        for (const char* blockBytes : {"65536", "262144", "1048576"}) {
            // The key joins direction, peer and block size, such as "writeStreams/65536".
            const auto streams = reporter.medians.find(std::string(direction) + "Streams/" + blockBytes);
            const auto plain = reporter.medians.find(std::string(direction) + "Plain/" + blockBytes);
            // A case left out by a filter has no median, and its pair is then skipped.
            if (streams != reporter.medians.end() && plain != reporter.medians.end())
                std::printf("%-5s %7s-byte blocks: streams / plain = %.3f\n", direction, blockBytes,
                            streams->second / plain->second);
        }
    benchmark::Shutdown();
    return 0;
}
