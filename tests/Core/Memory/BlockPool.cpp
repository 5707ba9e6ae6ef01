// The pooled allocator: size classes and class bytes, C-heap blocks, realloc, the chunk layout and
// its growth, and many threads allocating and freeing each other's blocks.
#include "Core/Memory/CBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace qlx {
namespace {

std::uint8_t classByteOf(const void* block) { return static_cast<const std::uint8_t*>(block)[-1]; }

bool isAligned16(const void* block) { return (reinterpret_cast<std::uintptr_t>(block) & 15) == 0; }

const std::uint8_t* alignDown16(const std::uint8_t* address)
{
    return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(15));
}

void fillPattern(void* block, std::size_t byteCount, std::uint8_t seed)
{
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (std::size_t index = 0; index < byteCount; ++index)
        bytes[index] = std::uint8_t(seed + index * 7);
}

bool hasPattern(const void* block, std::size_t byteCount, std::uint8_t seed)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (std::size_t index = 0; index < byteCount; ++index)
        if (bytes[index] != std::uint8_t(seed + index * 7))
            return false;
    return true;
}

TEST(BlockPoolClasses, RequestSizesMapToClassesAtTheBoundaries)
{
    const struct {
        std::size_t byteCount;
        std::uint8_t classByte;
    } cases[] = {{0, 0}, {1, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {4064, 253}, {4065, 254}, {4080, 254},
                 {4081, 255}, {4096, 255}, {100000, 255}};
    for (const auto& probe : cases) {
        SCOPED_TRACE(probe.byteCount);
        EXPECT_EQ(sizeClassOf(probe.byteCount), probe.classByte);
        void* block = poolAlloc(probe.byteCount);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(isAligned16(block));
        EXPECT_EQ(classByteOf(block), probe.classByte);
        const std::size_t expectedCapacity =
            probe.classByte == kLargeBlockClass ? probe.byteCount : 16 * (std::size_t(probe.classByte) + 1);
        EXPECT_EQ(blockCapacity(block), expectedCapacity);
        // The whole capacity is the caller's to use.
        fillPattern(block, blockCapacity(block), 3);
        EXPECT_TRUE(hasPattern(block, blockCapacity(block), 3));
        freeBlock(block);
    }
    // A request so large that adding the header would wrap around is a large block, not a small one.
    EXPECT_EQ(sizeClassOf(SIZE_MAX), kLargeBlockClass);
    EXPECT_EQ(sizeClassOf(SIZE_MAX - 10), kLargeBlockClass);
}

TEST(BlockPoolClasses, PooledObjectsComeFromTheirSizeClass)
{
    struct Sample : CPooled {
        char bytes[40];
    };
    Sample* sample = new Sample;
    EXPECT_TRUE(isAligned16(sample));
    EXPECT_EQ(classByteOf(sample), 2);
    delete sample;
}

TEST(BlockPoolClasses, RecordsAreSetUpBeforeAnyRefill)
{
    const struct {
        std::size_t classNumber;
        std::uint64_t stride;
        std::uint64_t growthLimit;
    } cases[] = {{0, 32, 256}, {29, 496, 256}, {30, 512, 128}, {125, 2032, 128}, {126, 2048, 64}, {254, 4096, 64}};
    for (const auto& probe : cases) {
        SCOPED_TRACE(probe.classNumber);
        const CBlockPool& pool = gBlockPools.byClass[probe.classNumber];
        EXPECT_EQ(pool.getClassByte(), probe.classNumber);
        EXPECT_EQ(pool.getStride(), probe.stride);
        EXPECT_EQ(pool.getGrowthLimit(), probe.growthLimit);
    }
}

// Every offset the C heap might return: the block is aligned, fits the area, and leads back to it.
TEST(BlockPoolLargeBlocks, AreaIsFoundAgainWhateverItsAlignment)
{
    constexpr std::size_t byteCount = 100;
    alignas(16) std::uint8_t buffer[16 + byteCount + 25 + 16];
    for (std::size_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE(offset);
        std::uint8_t* area = buffer + offset;
        std::memset(buffer, 0xEE, sizeof(buffer));
        std::uint8_t* block = placeHeapBlock(area, byteCount, kLargeBlockClass);
        EXPECT_TRUE(isAligned16(block));
        EXPECT_GE(block, area + 10);
        EXPECT_LE(block + byteCount, area + byteCount + 25);
        EXPECT_EQ(classByteOf(block), kLargeBlockClass);
        EXPECT_EQ(blockCapacity(block), byteCount);
        EXPECT_EQ(heapAreaOf(block), area);
    }
}

TEST(BlockPoolLargeBlocks, RealBlocksGoBackToTheHeap)
{
    // The sanitizer build checks that free receives exactly what malloc gave.
    for (std::size_t byteCount : {std::size_t(4081), std::size_t(5000), std::size_t(1) << 20}) {
        void* block = poolAlloc(byteCount);
        EXPECT_TRUE(isAligned16(block));
        fillPattern(block, byteCount, 9);
        EXPECT_EQ(blockCapacity(block), byteCount);
        freeBlock(block);
    }
}

TEST(BlockPoolLargeBlocks, HeapCountersFollowTheBlocksInUse)
{
    const std::size_t before = heapBytesInUse();
    resetPeakHeapBytes();
    void* first = poolAlloc(100000);
    void* second = reallocBlock(poolAlloc(5000), 300000);
    EXPECT_EQ(heapBytesInUse(), before + 400000);
    freeBlock(second);
    freeBlock(first);
    EXPECT_EQ(heapBytesInUse(), before);
    // The peak saw both blocks and, for a moment, the realloc's old block beside its new one.
    EXPECT_EQ(peakHeapBytes(), before + 405000);
    resetPeakHeapBytes();
    EXPECT_EQ(peakHeapBytes(), before);
}

TEST(BlockPoolRealloc, KeepsTheBlockOnlyAtItsCapacityAndCopiesTheSmallerSize)
{
    const struct {
        std::size_t initialBytes;
        std::size_t newBytes;
        bool keepsBlock;
        std::size_t copiedBytes;
    } cases[] = {
        {20, 32, true, 32},       // class 1: capacity 32
        {20, 24, false, 24},      // smaller but not the capacity: a new block
        {20, 33, false, 32},      // the next class
        {20, 0, false, 0},        // to class 0
        {5000, 5000, true, 5000}, // large: the recorded size
        {5000, 0, false, 0},      // large to a 16-byte block, nothing copied
        {5000, 6000, false, 5000},
        {5000, 4080, false, 4080}, // large to the largest pool class
        {4080, 4081, false, 4080}, // pool to large
    };
    for (const auto& probe : cases) {
        SCOPED_TRACE(testing::Message() << probe.initialBytes << " -> " << probe.newBytes);
        void* block = poolAlloc(probe.initialBytes);
        const std::size_t capacity = blockCapacity(block);
        fillPattern(block, capacity, 5);
        void* resized = reallocBlock(block, probe.newBytes);
        EXPECT_EQ(resized == block, probe.keepsBlock);
        EXPECT_EQ(classByteOf(resized), sizeClassOf(probe.newBytes));
        EXPECT_GE(blockCapacity(resized), probe.newBytes);
        EXPECT_TRUE(hasPattern(resized, probe.copiedBytes, 5));
        freeBlock(resized);
    }
}

TEST(BlockPoolRealloc, NullBlockIsAPlainAllocation)
{
    void* block = reallocBlock(nullptr, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(classByteOf(block), 6);
    freeBlock(block);
}

// Blocks of their own in the sanitizer build end exactly at their capacity.
TEST(BlockPoolUnpooled, WritesPastTheCapacityReachTheMemoryChecker)
{
    if (!kPoolsUseMalloc)
        GTEST_SKIP() << "pooled blocks lie side by side in their chunks";
    for (std::size_t byteCount : {std::size_t(20), std::size_t(5001)}) {
        SCOPED_TRACE(byteCount);
        EXPECT_DEATH(
            {
                auto* volatile block = static_cast<std::uint8_t*>(poolAlloc(byteCount));
                block[blockCapacity(block)] = 1;
                freeBlock(block);
            },
            "heap-buffer-overflow");
    }
}

// Every free block of the pool's class on its shared lists, taken off them, after the calling
// thread's cache has given its blocks back.
std::vector<void*> takeSharedFreeBlocks(CBlockPool& pool)
{
    flushThreadBlockCache();
    std::vector<void*> blocks;
    while (void* block = pool.popBlock())
        blocks.push_back(block);
    while (CLockFreeEntry* magazine = pool.popMagazine()) {
        std::uint32_t count = 0;
        for (CLockFreeEntry* block = magazine; block;) {
            CLockFreeEntry* next = block->next;
            blocks.push_back(block);
            block = next;
            ++count;
        }
        EXPECT_EQ(count, magazineBlockCount(pool.getClassByte()));
    }
    return blocks;
}

// The chunk sizes of a class in steps of ten sixteenths, up to the first one past its growth limit.
std::vector<std::uint64_t> expectedChunkCounts(std::uint64_t growthLimit)
{
    const std::uint64_t sequence[] = {4, 6, 9, 14, 22, 35, 56, 91, 147, 238, 386};
    std::vector<std::uint64_t> counts;
    for (std::uint64_t count : sequence) {
        counts.push_back(count);
        if (count >= growthLimit)
            break;
    }
    return counts;
}

std::uint64_t followingChunkCount(std::uint64_t count, std::uint64_t growthLimit)
{
    const std::vector<std::uint64_t> sequence = expectedChunkCounts(growthLimit);
    auto position = std::find(sequence.begin(), sequence.end(), count);
    return position == sequence.end() || position + 1 == sequence.end() ? count : *(position + 1);
}

// Allocates from the class until its chunks have reached their final size twice; checks that each
// chunk holds its count of blocks at their places, handed out first block first, then from the top.
TEST(BlockPoolChunks, GrowInTheSequenceUpToTheLimitAndKeepTheLayout)
{
    if (kPoolsUseMalloc)
        GTEST_SKIP() << "blocks come from malloc one by one";
    for (std::size_t classNumber : {std::size_t(20), std::size_t(100), std::size_t(200)}) {
        SCOPED_TRACE(classNumber);
        CBlockPool& pool = gBlockPools.byClass[classNumber];
        const std::size_t blockBytes = classBlockBytes(classNumber);
        const bool wasFresh = pool.getNewestChunk() == nullptr;
        // Blocks already free (from other users of the class) are taken out of the way, so that
        // every allocation below that finds the shared list empty refills.
        std::vector<void*> held = takeSharedFreeBlocks(pool);

        const std::vector<std::uint64_t> sequence = expectedChunkCounts(pool.getGrowthLimit());
        std::vector<std::uint64_t> observedCounts;
        // The sequence and its last size once more at most: a wrong step fails below at once
        // instead of growing chunks for ever.
        while (std::count(observedCounts.begin(), observedCounts.end(), sequence.back()) < 2 &&
               observedCounts.size() <= sequence.size()) {
            const std::uint64_t chunkCount = pool.getNextChunkBlockCount();
            const void* previousChunk = pool.getNewestChunk();
            void* firstBlock = poolAlloc(blockBytes);
            const auto* chunk = static_cast<const std::uint8_t*>(pool.getNewestChunk());
            ASSERT_NE(chunk, previousChunk);
            const void* link = nullptr;
            std::memcpy(&link, chunk, sizeof(link));
            EXPECT_EQ(link, previousChunk);
            EXPECT_EQ(firstBlock, alignDown16(chunk + 25));
            EXPECT_EQ(classByteOf(firstBlock), classNumber);
            held.push_back(firstBlock);
            for (std::uint64_t slot = chunkCount - 1; slot >= 1; --slot) {
                void* block = poolAlloc(blockBytes);
                ASSERT_EQ(pool.getNewestChunk(), chunk) << "chunk ran out early at slot " << slot;
                EXPECT_EQ(block, static_cast<std::uint8_t*>(firstBlock) + slot * pool.getStride());
                EXPECT_EQ(classByteOf(block), classNumber);
                held.push_back(block);
            }
            observedCounts.push_back(chunkCount);
        }

        std::vector<std::uint64_t> expected;
        if (wasFresh) {
            expected = sequence;
            expected.push_back(sequence.back());
        } else {
            // A class used before the test: its chunks go on from wherever it had got to.
            auto position = std::find(sequence.begin(), sequence.end(), observedCounts.front());
            ASSERT_NE(position, sequence.end());
            expected.assign(position, sequence.end());
            while (expected.size() < observedCounts.size())
                expected.push_back(sequence.back());
        }
        EXPECT_EQ(observedCounts, expected);

        for (void* block : held)
            freeBlock(block);
    }
}

// Threads that exhaust one class together: refills never overlap, so the new chunks follow the
// growth sequence one after the other, and every block of them is handed out once or is still free.
TEST(BlockPoolChunks, ConcurrentRefillsOfOneClassAreSerialised)
{
    if (kPoolsUseMalloc)
        GTEST_SKIP() << "blocks come from malloc one by one";
    constexpr std::size_t classNumber = 150;
    constexpr std::size_t blockBytes = classBlockBytes(classNumber);
    constexpr int threadCount = 8;
    constexpr int blocksPerThread = 300;
    CBlockPool& pool = gBlockPools.byClass[classNumber];

    std::vector<void*> setAside = takeSharedFreeBlocks(pool);
    const void* chunkBefore = pool.getNewestChunk();
    const std::uint64_t firstCount = pool.getNextChunkBlockCount();

    std::vector<std::vector<void*>> taken(threadCount);
    std::atomic<int> ready {0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            ready.fetch_add(1);
            while (ready.load() < threadCount) {
            }
            for (int index = 0; index < blocksPerThread; ++index)
                taken[thread].push_back(poolAlloc(blockBytes));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<const std::uint8_t*> newChunks; // oldest first
    for (const void* chunk = pool.getNewestChunk(); chunk != chunkBefore;) {
        newChunks.insert(newChunks.begin(), static_cast<const std::uint8_t*>(chunk));
        std::memcpy(&chunk, chunk, sizeof(chunk));
    }
    std::set<const void*> slots;
    std::uint64_t count = firstCount;
    for (const std::uint8_t* chunk : newChunks) {
        for (std::uint64_t slot = 0; slot < count; ++slot)
            slots.insert(alignDown16(chunk + 25) + slot * pool.getStride());
        count = followingChunkCount(count, pool.getGrowthLimit());
    }
    EXPECT_EQ(pool.getNextChunkBlockCount(), count);

    std::set<const void*> handedOut;
    for (const std::vector<void*>& blocks : taken)
        for (void* block : blocks) {
            EXPECT_TRUE(handedOut.insert(block).second) << "block handed out twice";
            EXPECT_TRUE(slots.count(block)) << "block outside the new chunks";
        }
    std::size_t stillFree = 0;
    while (void* block = pool.popBlock()) {
        EXPECT_TRUE(slots.count(block));
        EXPECT_TRUE(handedOut.insert(block).second);
        setAside.push_back(block);
        ++stillFree;
    }
    EXPECT_EQ(handedOut.size(), slots.size());
    EXPECT_EQ(stillFree + threadCount * blocksPerThread, slots.size());

    for (void* block : setAside)
        freeBlock(block);
    for (const std::vector<void*>& blocks : taken)
        for (void* block : blocks)
            freeBlock(block);
}

// A random walk of one thread's allocations and frees of one class, in runs long enough to fill
// and empty the loaded magazine, the spare and shared magazines: no live block is handed out
// again, and every block keeps what its owner wrote.
TEST(BlockPoolThreadCaches, LiveBlocksStayDistinctThroughEveryCachePath)
{
    for (std::size_t classNumber : {std::size_t(0), std::size_t(40), std::size_t(254)}) {
        SCOPED_TRACE(classNumber);
        const std::size_t blockBytes = classBlockBytes(classNumber);
        const int magazine = int(magazineBlockCount(classNumber));
        std::mt19937 random(77);
        std::vector<void*> live;
        std::set<void*> liveSet;
        for (int run = 0; run < 300; ++run) {
            const bool allocates = live.empty() || (random() % 2 == 0 && live.size() < std::size_t(8 * magazine));
            const int length = 1 + int(random() % (3 * magazine));
            for (int step = 0; step < length; ++step) {
                if (allocates) {
                    void* block = poolAlloc(blockBytes);
                    ASSERT_TRUE(liveSet.insert(block).second) << "a live block was handed out again";
                    fillPattern(block, blockBytes, std::uint8_t(reinterpret_cast<std::uintptr_t>(block) >> 4));
                    live.push_back(block);
                } else if (!live.empty()) {
                    // From either end: the thread frees its newest or its oldest blocks.
                    const bool newest = random() % 2 == 0;
                    void* block = newest ? live.back() : live.front();
                    live.erase(newest ? live.end() - 1 : live.begin());
                    EXPECT_TRUE(hasPattern(block, blockBytes, std::uint8_t(reinterpret_cast<std::uintptr_t>(block) >> 4)));
                    liveSet.erase(block);
                    freeBlock(block);
                }
            }
        }
        for (void* block : live)
            freeBlock(block);
    }
}

TEST(BlockPoolThreadCaches, BlocksCachedByAThreadThatEndsGoBackToTheSharedLists)
{
    if (kPoolsUseMalloc)
        GTEST_SKIP() << "blocks come from malloc one by one";
    constexpr std::size_t classNumber = 60;
    CBlockPool& pool = gBlockPools.byClass[classNumber];
    std::vector<void*> setAside = takeSharedFreeBlocks(pool);

    // More than the thread's two magazines hold, and not a whole number of magazines.
    std::vector<void*> made;
    std::thread([&] {
        for (int index = 0; index < 4 * int(magazineBlockCount(classNumber)) + 3; ++index)
            made.push_back(poolAlloc(classBlockBytes(classNumber)));
        for (void* block : made)
            freeBlock(block);
    }).join();

    const std::vector<void*> returned = takeSharedFreeBlocks(pool);
    const std::set<void*> returnedSet(returned.begin(), returned.end());
    EXPECT_EQ(returnedSet.size(), returned.size()) << "a block is on the shared lists twice";
    for (void* block : made)
        EXPECT_TRUE(returnedSet.count(block)) << "a block stayed with the ended thread";

    for (void* block : setAside)
        freeBlock(block);
    for (void* block : returned)
        freeBlock(block);
}

// Threads allocate blocks of mixed sizes, pass them on through shared slots, and check and free
// (or resize) the blocks that other threads made. A block handed out twice would be written by two
// owners and fail its check.
TEST(BlockPoolThreads, BlocksMadeAndFreedOnDifferentThreadsStayIntact)
{
    struct Stamp {
        std::uint64_t byteCount;
        std::uint64_t seed;
    };
    constexpr int threadCount = 8;
    constexpr int roundsPerThread = 20000;
    constexpr std::size_t slotCount = 64;
    std::array<std::atomic<void*>, slotCount> slots {};
    std::atomic<int> failures {0};

    auto stamp = [](void* block, std::size_t byteCount, std::uint64_t seed) {
        const Stamp header {byteCount, seed};
        std::memcpy(block, &header, sizeof(header));
        fillPattern(static_cast<std::uint8_t*>(block) + sizeof(header), byteCount - sizeof(header), std::uint8_t(seed));
    };
    auto isIntact = [](const void* block, std::size_t prefixBytes) {
        Stamp header;
        std::memcpy(&header, block, sizeof(header));
        const std::size_t checked = std::min<std::size_t>(header.byteCount, prefixBytes);
        return checked >= sizeof(header) && blockCapacity(block) >= checked &&
               hasPattern(static_cast<const std::uint8_t*>(block) + sizeof(header), checked - sizeof(header),
                          std::uint8_t(header.seed));
    };

    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            std::mt19937_64 random(1234 + thread);
            for (int round = 0; round < roundsPerThread; ++round) {
                const std::uint64_t draw = random();
                // Mostly small blocks, some of the upper classes, a few large ones.
                const std::size_t byteCount = sizeof(Stamp) + (draw % 100 < 90   ? draw % 300
                                                               : draw % 100 < 98 ? draw % 4100
                                                                                 : 4081 + draw % 6000);
                void* block = poolAlloc(byteCount);
                stamp(block, byteCount, draw >> 32);
                void* previous = slots[(draw >> 20) % slotCount].exchange(block);
                if (!previous)
                    continue;
                if (!isIntact(previous, SIZE_MAX))
                    failures.fetch_add(1);
                if (draw % 7 == 0) {
                    // Resized to a new size: the old content survives up to the smaller size.
                    const std::size_t newBytes = sizeof(Stamp) + (draw >> 40) % 5000;
                    void* resized = reallocBlock(previous, newBytes);
                    if (!isIntact(resized, newBytes))
                        failures.fetch_add(1);
                    previous = resized;
                }
                freeBlock(previous);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : slots)
        if (void* block = slot.load()) {
            EXPECT_TRUE(isIntact(block, SIZE_MAX));
            freeBlock(block);
        }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace qlx
