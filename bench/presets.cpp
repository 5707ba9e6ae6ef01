// A colour bank (32 presets of one 10 kB palette entry) loaded from and saved to a bank file in
// memory, against reading and writing the compressed record of the same unpacked bytes alone (the
// bank form's parsing and building is the difference). Also prints the peak heap a load adds, as a
// multiple of the unpacked size, measured by counting the C heap around one load (after a first
// load has set up the pools).
#include "Audio/CAudioPresetBank.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "HeapHooks.h"
#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

using namespace qlx;

namespace {

// Builds a fixed in-memory colour bank and times four operations on it in two pairs: a bank load
// beside a bare record read, and a bank save beside a bare record write. A fifth case times only
// the writing of the bank form. The benchmarks draw on the same lazily built bank, either directly
// or through the byte buffers made from it. Before running them, main measures the heap peak of
// one load, and afterwards it divides the medians the reporter collected.
constexpr int presetCount = 32;
constexpr int paletteByteCount = 10 * 1024;

// Palette-like bytes: runs of colour records (name, doubles, tones) with seeded variation.
CInlineBuf<std::uint8_t> paletteEntry(std::mt19937& random)
{
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(paletteByteCount);
    // Each 48-byte stretch holds 12 letters and then 36 random values of 0 to 63. Index 48, for
    // example, starts a new stretch and gives 'a' + 48 % 26 = 'w'. The generator advances only for
    // the 36 random bytes.
    for (int index = 0; index < paletteByteCount; ++index)
        bytes[index] = index % 48 < 12 ? std::uint8_t('a' + index % 26) : std::uint8_t(random() % 64);
    return bytes;
}

const CAudioPresetBank& colourBank()
{
    // Built once, on the first call. The static is a reference to a heap object that is not
    // deleted, so no bank destructor runs at program exit.
    static const CAudioPresetBank& bank = [] () -> const CAudioPresetBank& {
        auto* made = new CAudioPresetBank;
        made->setName("Colours");
        // The fixed seed gives the same bytes in every run, so timings and sizes stay comparable.
        // One generator serves all presets, so their random parts differ.
        std::mt19937 random(20261215);
        for (int index = 0; index < presetCount; ++index) {
            CAudioPreset* preset = made->appendPreset();
            preset->setName(("uicolor:Scheme " + std::to_string(index)).c_str());
            preset->getOrAddEntry("palette") = paletteEntry(random);
        }
        return *made;
    }();
    return bank;
}

CInlineBuf<std::uint8_t> unpackedBank()
{
    CWriteSeqBuffer content(32768);
    discardError(colourBank().write(content));
    CInlineBuf<std::uint8_t> bytes;
    content.takeData(bytes);
    return bytes;
}

CInlineBuf<std::uint8_t> bankFile()
{
    CWriteSeqBuffer file(32768);
    discardError(file.writeCompressedData(unpackedBank(), recordIdBank));
    CInlineBuf<std::uint8_t> bytes;
    file.takeData(bytes);
    return bytes;
}

// What a bank file load is: the record, then the bank form.
CErrorChain* loadBank(const CInlineBuf<std::uint8_t>& file, CAudioPresetBank& bank)
{
    CMemoryReader reader(file);
    CInlineBuf<std::uint8_t> content;
    if (CErrorChain* error = reader.readCompressedData(content, recordIdBank))
        return error;
    // This reader works on content, which therefore has to stay alive until bank.read returns.
    CMemoryReader contentReader(content);
    return bank.read(contentReader);
}

void bankLoad(benchmark::State& state)
{
    const CInlineBuf<std::uint8_t> file = bankFile();
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so each iteration loads into an empty bank
        // and its time includes the teardown.
        CAudioPresetBank bank;
        if (discardError(loadBank(file, bank)))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bank.getPresetCount());
    }
}

void recordRead(benchmark::State& state)
{
    const CInlineBuf<std::uint8_t> file = bankFile();
    for (auto _ : state) {
        // A new reader per iteration starts at the beginning of the record again.
        CMemoryReader reader(file);
        CInlineBuf<std::uint8_t> content;
        if (discardError(reader.readCompressedData(content, recordIdBank)))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(content.data());
    }
}

void bankSave(benchmark::State& state)
{
    for (auto _ : state) {
        CWriteSeqBuffer file(32768);
        if (discardError(colourBank().writeFile(file)))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(file.getSize());
    }
}

void bankFormOnly(benchmark::State& state)
{
    for (auto _ : state) {
        CWriteSeqBuffer content(32768);
        discardError(colourBank().write(content));
        CInlineBuf<std::uint8_t> bytes;
        content.takeData(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(bankFormOnly)->Unit(benchmark::kMicrosecond);

void recordWrite(benchmark::State& state)
{
    // Unpacked before the loop, so the time covers writing the record and not building the bank
    // form.
    const CInlineBuf<std::uint8_t> bytes = unpackedBank();
    for (auto _ : state) {
        CWriteSeqBuffer file(32768);
        if (discardError(file.writeCompressedData(bytes, recordIdBank)))
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(file.getSize());
    }
}

} // namespace

BENCHMARK(bankLoad)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(recordRead)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(bankSave)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(recordWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // This call also builds the static bank, which keeps that cost out of the first benchmark that
    // uses it.
    const int unpackedByteCount = unpackedBank().size();
    const CInlineBuf<std::uint8_t> file = bankFile();
    std::printf("Colour bank: %d presets of a %d-byte palette entry, %d bytes unpacked, %d in the file, %s build\n",
                presetCount, paletteByteCount, unpackedByteCount, file.size(),
#ifdef NDEBUG
                "release"
#else
                "release with assertions"
#endif
    );
    {
        // A first load sets up the pools' chunks, which later loads reuse.
        auto* warmUp = new CAudioPresetBank;
        discardError(loadBank(file, *warmUp));
        delete warmUp;
        const long long before = heaphooks::gLiveBytes.load();
        // Lowering the peak to the current live count makes the later difference cover this load
        // alone. With 1,000,000 bytes live and a peak of 1,600,000, it reports 600,000.
        heaphooks::gPeakBytes = before;
        auto* bank = new CAudioPresetBank;
        discardError(loadBank(file, *bank));
        const long long peak = heaphooks::gPeakBytes.load() - before;
        // Deleted only after the peak has been read; the bank object itself was allocated after
        // the baseline and so counts towards it.
        delete bank;
        std::printf("Peak heap added by one load: %lld bytes = %.2f x the unpacked size\n", peak,
                    double(peak) / unpackedByteCount);
    }
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives our median time over the peer's, so 1.2 means a fifth slower. If either median is
    // absent, the result is 0.0 instead of a lookup past the end of the map.
    auto ratio = [&](const char* ours, const char* peer) {
        const auto found = reporter.medians.find(std::string(ours) + "/");
        const auto peerFound = reporter.medians.find(std::string(peer) + "/");
        return found != reporter.medians.end() && peerFound != reporter.medians.end() ? found->second / peerFound->second
                                                                                      : 0.0;
    };
    std::printf("time bank load / record read = %.3f, bank save / record write = %.3f\n", ratio("bankLoad", "recordRead"),
                ratio("bankSave", "recordWrite"));
    benchmark::Shutdown();
    return 0;
}
