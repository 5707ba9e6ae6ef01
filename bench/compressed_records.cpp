// Compressed records of 1 MB written to and read from memory, zlib and LZ4 forms, against the bare
// library calls on the same bytes (the framing and stream overhead is the difference).
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace qlx;

namespace {

// Times each packed-record path beside the plain zlib or LZ4 call that does the same coding, so
// the gap between two neighbouring results is the cost of the record layer. The cases take their
// input from one shared sample buffer, and the reading cases first pack a record or block outside
// the timed loop. Each case ends in a common reporting step that gives throughput in unpacked
// bytes along with the packed size. Cases are registered in pairs, and main prints the settings
// before it runs them.
constexpr int recordByteCount = 1 << 20;

// Texture-like bytes: smooth gradients with a little seeded noise, so both coders have work.
const CInlineBuf<std::uint8_t>& sampleData()
{
    // Built on the first call and kept until exit, so each case codes the very same bytes and
    // callers may hold the reference.
    static const CInlineBuf<std::uint8_t> data = [] {
        CInlineBuf<std::uint8_t> bytes;
        bytes.allocate(recordByteCount);
        // The fixed seed gives the same noise in every run, which keeps packed sizes comparable
        // between runs.
        std::mt19937 random(20240611);
        // Each ramp value fills four bytes and the ramp restarts every 1024. About one byte in
        // eight draws a second number and gains 0 to 4; the cast wraps, so 255 + 4 = 259 is stored
        // as 3.
        for (int index = 0; index < recordByteCount; ++index)
            bytes[index] = std::uint8_t((index / 4 % 256) + (random() % 8 == 0 ? random() % 5 : 0));
        return bytes;
    }();
    return data;
}

CInlineBuf<std::uint8_t> record(bool isLZ4)
{
    CWriteSeqBuffer buffer(32768);
    // The record ids here pair with those the two reading cases ask for: recordIdTexture for LZ4,
    // recordIdAppData for zlib. Change them together.
    CErrorChain* error = isLZ4 ? buffer.writeCompressedDataLZ4(sampleData(), recordIdTexture)
                               : buffer.writeCompressedData(sampleData(), recordIdAppData);
    discardError(error);
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    return bytes;
}

void reportBytes(benchmark::State& state, std::int64_t packedByteCount)
{
    // The library wants the total over all iterations. Counting unpacked bytes puts packing and
    // unpacking on one scale: 100 iterations report 104,857,600 bytes whatever the packed size.
    state.SetBytesProcessed(state.iterations() * std::int64_t(recordByteCount));
    state.counters["packed_bytes"] = double(packedByteCount);
}

void recordWriteZlib(benchmark::State& state)
{
    std::int64_t packedByteCount = 0;
    for (auto _ : state) {
        // A new buffer per pass puts its construction and destruction in the measured time, and
        // makes getSize cover a single record.
        CWriteSeqBuffer buffer(32768);
        if (discardError(buffer.writeCompressedData(sampleData(), recordIdAppData)))
            state.SkipWithError("write failed");
        packedByteCount = buffer.getSize();
        benchmark::DoNotOptimize(packedByteCount);
    }
    reportBytes(state, packedByteCount);
}

void recordReadZlib(benchmark::State& state)
{
    // Packed before the loop, so only reading is timed.
    const CInlineBuf<std::uint8_t> bytes = record(false);
    CInlineBuf<std::uint8_t> out;
    for (auto _ : state) {
        // A new reader per pass starts again at the first byte of the record.
        CMemoryReader reader(bytes);
        if (discardError(reader.readCompressedData(out, recordIdAppData)))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    reportBytes(state, bytes.size());
}

void recordWriteLZ4(benchmark::State& state)
{
    std::int64_t packedByteCount = 0;
    for (auto _ : state) {
        CWriteSeqBuffer buffer(32768);
        if (discardError(buffer.writeCompressedDataLZ4(sampleData(), recordIdTexture)))
            state.SkipWithError("write failed");
        packedByteCount = buffer.getSize();
        benchmark::DoNotOptimize(packedByteCount);
    }
    reportBytes(state, packedByteCount);
}

// state.range(0): 0 reads through a copy of the packed block, 1 decodes in place.
void recordReadLZ4(benchmark::State& state)
{
    const CInlineBuf<std::uint8_t> bytes = record(true);
    CInlineBuf<std::uint8_t> out;
    for (auto _ : state) {
        // Both readers are built whichever one is used, so their construction weighs equally on
        // the two variants.
        CMemoryReader copying(bytes);
        CMemoryReaderStatic inPlace(bytes);
        CMemoryReader& reader = state.range(0) ? inPlace : copying;
        if (discardError(reader.readCompressedDataLZ4(out, recordIdTexture)))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    reportBytes(state, bytes.size());
}

// The peers: the bare library calls, no framing, no streams.
void bareDeflate(benchmark::State& state)
{
    // compressBound gives the worst-case packed size, so the output cannot run out of room.
    std::vector<Bytef> packed(compressBound(recordByteCount));
    uLongf packedByteCount = 0;
    for (auto _ : state) {
        // compress2 reads this as the capacity and overwrites it with the packed size, so the full
        // capacity is put back before each pass.
        packedByteCount = packed.size();
        compress2(packed.data(), &packedByteCount, sampleData().data(), recordByteCount, recordZlibLevel);
        benchmark::DoNotOptimize(packed.data());
    }
    reportBytes(state, std::int64_t(packedByteCount));
}

void bareInflate(benchmark::State& state)
{
    std::vector<Bytef> packed(compressBound(recordByteCount));
    uLongf packedByteCount = packed.size();
    compress2(packed.data(), &packedByteCount, sampleData().data(), recordByteCount, recordZlibLevel);
    std::vector<Bytef> out(recordByteCount);
    for (auto _ : state) {
        // Also capacity in and size out, hence set anew in each pass.
        uLongf outByteCount = out.size();
        uncompress(out.data(), &outByteCount, packed.data(), packedByteCount);
        benchmark::DoNotOptimize(out.data());
    }
    reportBytes(state, std::int64_t(packedByteCount));
}

void bareLZ4Compress(benchmark::State& state)
{
    std::vector<char> packed(LZ4_compressBound(recordByteCount));
    int packedByteCount = 0;
    for (auto _ : state) {
        packedByteCount = LZ4_compress_HC(reinterpret_cast<const char*>(sampleData().data()), packed.data(),
                                          recordByteCount, int(packed.size()), recordLZ4Level);
        benchmark::DoNotOptimize(packed.data());
    }
    reportBytes(state, packedByteCount);
}

void bareLZ4Decompress(benchmark::State& state)
{
    std::vector<char> packed(LZ4_compressBound(recordByteCount));
    const int packedByteCount = LZ4_compress_HC(reinterpret_cast<const char*>(sampleData().data()), packed.data(),
                                                recordByteCount, int(packed.size()), recordLZ4Level);
    std::vector<char> out(recordByteCount);
    for (auto _ : state) {
        // This decoder needs the exact packed size, not the capacity of the vector, so the size
        // returned by the compressor is passed on.
        LZ4_decompress_safe(packed.data(), out.data(), packedByteCount, recordByteCount);
        benchmark::DoNotOptimize(out.data());
    }
    reportBytes(state, packedByteCount);
}

} // namespace

BENCHMARK(recordWriteZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(bareDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(recordReadZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(bareInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(recordWriteLZ4)->Unit(benchmark::kMillisecond);
BENCHMARK(bareLZ4Compress)->Unit(benchmark::kMillisecond);
// Registers two runs, shown as in_place:0 and in_place:1, which share the one bare peer below.
BENCHMARK(recordReadLZ4)->Arg(0)->Arg(1)->ArgName("in_place")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLZ4Decompress)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::printf("compressed records: %d bytes of texture-like data, zlib level %d, LZ4 HC level %d, %s build\n",
                recordByteCount, recordZlibLevel, recordLZ4Level,
#ifdef NDEBUG
                "release"
#else
                "release with assertions"
#endif
    );
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
