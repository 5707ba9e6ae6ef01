// Process-wide values: the hash, the seed counter, the start-up clock and processor count.
#include "Core/System/ProcessValues.h"

#include "Platform/SystemClock.h"
#include "Platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace qlx {
namespace {

// Reference values from an independent implementation of the hash (arbitrary-precision integers).
TEST(ProcessValuesHash, MatchesReferenceValues)
{
    // The expected values are literals, so a change to the mixing steps or constants shows here
    // even if hash64 stays consistent with itself.
    const struct {
        std::uint64_t eightBytes;
        std::uint64_t seed;
        std::uint64_t hash;
    } cases[] = {
        {0x0000000000000000, 0x0000000000000000, 0x766DB629BDEDCF79},
        {0x0000000000000001, 0x0000000000000000, 0xA3DC11071E25FCFF},
        {0x0123456789ABCDEF, 0x0000000000000000, 0x91398BE4D05ACC05},
        {0x0123456789ABCDEF, 0xFEDCBA9876543210, 0x6322F161BB296EE0},
        // The top bit of the eighth byte flips bit 1 instead of bit 0 of the mixing value.
        {0x8000000000000000, 0x0000000000000000, 0x1562EFA569F42D02},
        {0x7FFFFFFFFFFFFFFF, 0x0000000000000000, 0x591453EE86B1F142},
        {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x1A8E7042792F8947},
        {0x00007F0012345670, 0x000000000000002A, 0xC6FD10AE2F84DBEF},
    };
    for (const auto& probe : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << probe.eightBytes << " seed " << probe.seed);
        EXPECT_EQ(hash64(probe.eightBytes, probe.seed), probe.hash);
        EXPECT_EQ(hash64(probe.eightBytes, probe.seed), probe.hash); // no hidden state
    }
}

// take() adds one before it masks to 31 bits, so the start value itself is not the first one
// handed out. A start of 0x80000005 becomes 0x80000006 and leaves as 6; after 0x7FFFFFFF comes 0.
TEST(ProcessValuesSeed, CounterHandsOutSuccessive31BitValues)
{
    const struct {
        std::uint32_t start;
        std::uint32_t first;
        std::uint32_t second;
    } cases[] = {
        {0, 1, 2},
        {0x7FFFFFFE, 0x7FFFFFFF, 0},
        {0x7FFFFFFF, 0, 1},
        {0xFFFFFFFF, 0, 1}, // bit 31 of the start never shows
        {0x80000005, 6, 7},
    };
    for (const auto& probe : cases) {
        SCOPED_TRACE(probe.start);
        CSeedCounter counter;
        counter.start(probe.start);
        EXPECT_EQ(counter.take(), probe.first);
        EXPECT_EQ(counter.take(), probe.second);
    }
}

TEST(ProcessValuesSeed, ThreadsTakingSeedsGetEachValueOnce)
{
    constexpr int threadCount = 8;
    constexpr int seedsPerThread = 2000;
    // This seed is the zero point for the distances below, so nothing else in the process may take
    // a seed while the test runs.
    const std::uint32_t before = takeRandomSeed();
    EXPECT_EQ(before & 0x80000000u, 0u);

    std::vector<std::vector<std::uint32_t>> taken(threadCount);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // The loop variable is captured by value because it changes while the threads run. The
        // outer vector has its full size already and each thread appends to its own inner one, so
        // no lock is needed.
        threads.emplace_back([&, thread] {
            for (int index = 0; index < seedsPerThread; ++index)
                taken[thread].push_back(takeRandomSeed());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::uint32_t> distances;
    for (const std::vector<std::uint32_t>& seeds : taken)
        for (std::uint32_t seed : seeds) {
            EXPECT_EQ(seed & 0x80000000u, 0u);
            // Masking the difference keeps it right across the wrap: with before = 0x7FFFFFFF and
            // seed = 0 the subtraction gives 0x80000001, which masks to 1.
            distances.push_back((seed - before) & 0x7FFFFFFF);
        }
    // Once sorted, the 8 * 2000 distances must read 1 to 16000. A gap or a duplicate shifts what
    // follows, so the check stops at the first mismatch.
    std::sort(distances.begin(), distances.end());
    for (std::size_t index = 0; index < distances.size(); ++index)
        ASSERT_EQ(distances[index], index + 1) << "a seed was skipped or given twice";
    EXPECT_EQ(takeRandomSeed(), (before + threadCount * seedsPerThread + 1) & 0x7FFFFFFF);
}

TEST(ProcessValuesClock, SecondsCountFromTheStartOfTheProcess)
{
    EXPECT_EQ(counterFrequency(), performanceCounterFrequency());
    EXPECT_LE(startCounter(), readPerformanceCounter());
    const double before = secondsSinceStart();
    EXPECT_GE(before, 0.0);
    // The sleep lasts at least the given time but may last longer, hence a lower bound and no
    // upper one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(secondsSinceStart() - before, 0.020);
}

TEST(ProcessValuesProcessors, CountIsTheLayersAffinityCount)
{
    EXPECT_GE(processorCount(), 1);
    EXPECT_EQ(processorCount(), queryProcessorCount());
}

} // namespace
} // namespace qlx
