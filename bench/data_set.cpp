// Loading a compiled data set the size of the user interface's (about 450 kB, 100 000 attribute
// pairs, two thirds of them defaults that are never applied) into a fresh root: in place from
// memory that outlives the load, as an embedded set is, and from a stream that is not in memory,
// as a set read from a file is. The tree's destruction is not timed.
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Objects/CObject.h"
#include "Core/DataSets/XMLDataLoader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlx;

// Builds one synthetic data set in memory and times the loader as it turns the bytes into a tree
// under a new root. The writer emits the nodes first, with strings as numbers, then puts the
// string table in front of them. The set-up object is made once, registers the element class,
// installs the shared object and keeps the bytes for the whole run. Both benchmarks run the same
// loop and differ only in the reader laid over those bytes.
constexpr int kGroupCount = 50;
constexpr int kItemsPerGroup = 50;
// The root carries attributes too: 1 + 50 * (1 + 50) = 2551 elements with 40 pairs each give 102
// 040 pairs.
constexpr int kAttributesPerElement = 40;
constexpr int kAttributeNameCount = 140;
// Bounds the string table: with 140 attribute names and 50 names each for groups and items it
// stays far below the 65 536 strings a 16-bit number can tell apart.
constexpr int kValueCount = 2000;

// Writes the binary form directly (the loader reads only the offsets, so strings are stored in
// index order here rather than sorted).
class DataSetWriter {
public:
    // Call once per writer, since nodes, strings and attributeCount are added to and not reset.
    std::vector<std::uint8_t> build()
    {
        // A fixed seed, and % instead of a library distribution, give the same bytes with every
        // standard library.
        std::mt19937 random(20261215);
        index(""); // the root's tag prefix
        put32(0);
        putElement(random, kGroupCount, [&](int group) {
            putChild("group-" + std::to_string(group));
            putElement(random, kItemsPerGroup, [&](int item) {
                putChild("item-" + std::to_string(item));
                putElement(random, 0, [](int) {});
            });
        });
        std::vector<std::uint8_t> out;
        std::vector<std::uint8_t> texts;
        std::vector<std::uint32_t> offsets(mStrings.size());
        // The map runs in text order while offsets is addressed by number, so each text's place is
        // filed under the number the nodes use.
        for (const auto& [text, number] : mStrings) {
            // Counted from the start of the offset table: with 3 strings the first text has offset
            // 12, which is byte 20 of the output after the two header words.
            offsets[number] = std::uint32_t(4 * mStrings.size() + texts.size());
            texts.insert(texts.end(), text.begin(), text.end());
            texts.push_back(0);
        }
        append32(out, std::uint32_t(mStrings.size()));
        append32(out, std::uint32_t(4 * mStrings.size() + texts.size()));
        for (std::uint32_t offset : offsets)
            append32(out, offset);
        out.insert(out.end(), texts.begin(), texts.end());
        out.insert(out.end(), mNodes.begin(), mNodes.end());
        return out;
    }

    int attributeCount = 0;

private:
    // An element without children takes 1 + 2 + 40 * 4 + 2 = 165 bytes; children follow their
    // parent's count, depth first.
    template <class Children>
    void putElement(std::mt19937& random, int childCount, const Children& children)
    {
        mNodes.push_back(0);
        put16(kAttributesPerElement);
        for (int pair = 0; pair < kAttributesPerElement; ++pair) {
            put16(index("attr-" + std::to_string(random() % kAttributeNameCount)));
            const unsigned pick = random() % 3;
            // The last draw happens only when pick is 2, so a change here shifts all later draws.
            put16(index(pick == 0 ? "" : pick == 1 ? "false" : "v" + std::to_string(random() % kValueCount)));
        }
        attributeCount += kAttributesPerElement;
        put16(std::uint32_t(childCount));
        for (int child = 0; child < childCount; ++child)
            children(child);
    }
    void putChild(const std::string& name)
    {
        put16(index("core:object"));
        put16(index(name));
    }
    // emplace leaves a known text alone and returns its old number; a new one gets the count so
    // far, which keeps the numbers dense from 0.
    std::uint32_t index(const std::string& text)
    {
        return mStrings.emplace(text, std::uint32_t(mStrings.size())).first->second;
    }
    // Low byte first; bits above 16 are dropped, so numbers and counts must stay below 65 536.
    void put16(std::uint32_t value)
    {
        mNodes.push_back(std::uint8_t(value));
        mNodes.push_back(std::uint8_t(value >> 8));
    }
    void put32(std::uint32_t value)
    {
        put16(value & 0xFFFF);
        put16(value >> 16);
    }
    static void append32(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(std::uint8_t(value >> shift));
    }

    std::map<std::string, std::uint32_t> mStrings;
    std::vector<std::uint8_t> mNodes;
};

struct Fixture {
    Fixture()
    {
        CCreatorRegistry& registry = CCreatorRegistry::global();
        CObject::registerHandlers(registry.baseTable());
        if (CErrorChain* error = registry.registerCreator("core:object", CObject::create, CObject::registerHandlers))
            discardError(error);
        CObject* shared = new CObject; // trees completed while it exists stay writable, as in the program
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        DataSetWriter writer;
        bytes = writer.build();
        attributeCount = writer.attributeCount;
        std::printf("data set: %zu bytes, %d attribute pairs, %d elements; build %s\n", bytes.size(), attributeCount,
                    1 + kGroupCount * (1 + kItemsPerGroup),
#ifdef NDEBUG
                    "optimised without assertions"
#else
                    "optimised (-O2) with assertions"
#endif
        );
    }

    std::vector<std::uint8_t> bytes;
    int attributeCount = 0;
};

// Callers fetch it before their timed loop, so building the set is not measured.
const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

template <class Reader>
void loadDataSet(benchmark::State& state)
{
    const Fixture& set = fixture();
    for (auto _ : state) {
        CObject* root = new CObject;
        CObject::makeRoot(*root);
        Reader reader(set.bytes.data(), std::int32_t(set.bytes.size()));
        if (CErrorChain* error = loadXMLDataFromStream(*root, reader, true)) {
            state.SkipWithError(takeErrorText(error).toUtf8().c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        state.PauseTiming();
        CObject::destroyObject(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(set.bytes.size()));
    // This counter kind multiplies by the iterations itself, so it is given the pairs of one load.
    state.counters["attributes/s"] =
        benchmark::Counter(double(set.attributeCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadInPlace(benchmark::State& state)
{
    loadDataSet<CMemoryReaderStatic>(state);
}
void BM_LoadStreamed(benchmark::State& state)
{
    loadDataSet<CMemoryReader>(state);
}

BENCHMARK(BM_LoadInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStreamed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
