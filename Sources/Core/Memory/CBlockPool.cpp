// The pooled allocator's out-of-line paths: refills, magazines, C-heap blocks, free, realloc and the
// exit teardown; and the slow paths of the thread caches, which move magazines to and from the
// shared lists (the cache itself knows nothing of the pools).
#include "Core/Memory/CBlockPool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qlx {

constinit CBlockPools gBlockPools;

namespace {

// A chunk starts with the link to the previous chunk; its first block lies at chunk + 25 rounded
// down to 16, which leaves at least 10 bytes for the link and the class byte.
constexpr std::size_t kChunkExtraBytes = 24;
// A C-heap block lies at area + 25 rounded down to 16. Before it: the 16 bytes 0, 1, ..., 15 at the
// area's start, then (overwriting some of them) the recorded size at block - 9 and the class byte
// at block - 1. The byte at block - 10 keeps its pattern value: its own distance from the area's
// start, which leads back to the area whatever alignment the C heap gave.
constexpr std::size_t kHeapExtraBytes = 25;
constexpr std::size_t kFirstBlockOffset = 25;
constexpr std::size_t kPatternBytes = 16;
constexpr std::ptrdiff_t kAreaDistanceOffset = -10;
constexpr std::ptrdiff_t kRecordedSizeOffset = -9;

std::uint8_t* alignDown16(std::uint8_t* address)
{
    return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(15));
}

// The allocator's callers cannot handle a missing block, so running out of memory ends the process
// with a message instead of handing out a null or a too-small block.
[[noreturn]] void reportOutOfMemory(std::size_t byteCount)
{
    std::fprintf(stderr, "Out of memory: a request for %zu bytes cannot be served.\n", byteCount);
    std::abort();
}

std::atomic<std::size_t> gHeapBytesInUse{0};
std::atomic<std::size_t> gPeakHeapBytes{0};

void countHeapBlock(std::size_t byteCount)
{
    const std::size_t inUse = gHeapBytesInUse.fetch_add(byteCount, std::memory_order_relaxed) + byteCount;
    std::size_t peak = gPeakHeapBytes.load(std::memory_order_relaxed);
    while (peak < inUse && !gPeakHeapBytes.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {
    }
}

#ifdef QLX_POOL_USES_MALLOC
bool isAligned16(const void* address) { return (reinterpret_cast<std::uintptr_t>(address) & 15) == 0; }
#endif

void* allocateFromHeap(std::size_t byteCount, std::uint8_t classByte)
{
    if (byteCount > SIZE_MAX - kHeapExtraBytes)
        reportOutOfMemory(byteCount);
#ifdef QLX_POOL_USES_MALLOC
    // In a 16-aligned area the block lies at area + 16 and ends where the area ends, so the memory
    // checker sees any write past the block's capacity.
    void* area = std::malloc(byteCount + 16);
    if (!area || !isAligned16(area)) {
        std::free(area);
        area = std::malloc(byteCount + kHeapExtraBytes);
    }
#else
    void* area = std::malloc(byteCount + kHeapExtraBytes);
#endif
    if (!area)
        reportOutOfMemory(byteCount);
    countHeapBlock(byteCount);
    return placeHeapBlock(area, byteCount, classByte);
}

// A magazine's first block carries the link between magazines in its second 8 bytes, since the
// first 8 bytes chain the magazine's own blocks.
constexpr std::size_t kMagazineLinkOffset = 8;

void freeChunks(void* newestChunk)
{
    while (newestChunk) {
        void* previous = nullptr;
        std::memcpy(&previous, newestChunk, sizeof(previous));
        std::free(newestChunk);
        newestChunk = previous;
    }
}

// Constructed before the static objects of any other file, so destroyed after all of them: the
// chunks go back to the C heap only when no static destructor can free a block any more.
struct CPoolTeardown {
    ~CPoolTeardown() { releasePools(); }
};
__attribute__((init_priority(101))) CPoolTeardown gPoolTeardown;

} // namespace

CLockFreeEntry* CBlockPool::popMagazine() noexcept
{
    auto* link = reinterpret_cast<std::uint8_t*>(mMagazineList.pop());
    return link ? reinterpret_cast<CLockFreeEntry*>(link - kMagazineLinkOffset) : nullptr;
}

void CBlockPool::pushMagazine(CLockFreeEntry* firstBlock) noexcept
{
    mMagazineList.push(reinterpret_cast<CLockFreeEntry*>(reinterpret_cast<std::uint8_t*>(firstBlock) + kMagazineLinkOffset));
}

void* refillPool(CBlockPool& pool)
{
    // While another thread refills this class, take the first block it pushes rather than wait.
    while (!pool.mRefillLock.tryEnter()) {
        if (void* block = pool.popBlock())
            return block;
    }

    const std::uint64_t blockCount = pool.mNextChunkBlockCount;
    const std::uint64_t chunkBytes = blockCount * pool.mStride + kChunkExtraBytes;
    auto* chunk = static_cast<std::uint8_t*>(std::malloc(chunkBytes));
    if (!chunk)
        reportOutOfMemory(chunkBytes);
    std::memcpy(chunk, &pool.mChunkList, sizeof(pool.mChunkList));
    pool.mChunkList = chunk;

    std::uint8_t* firstBlock = alignDown16(chunk + kFirstBlockOffset);
    firstBlock[-1] = pool.mClassByte;
    // Pushed in address order, so the highest block is the first one popped.
    for (std::uint64_t index = 1; index < blockCount; ++index) {
        std::uint8_t* block = firstBlock + index * pool.mStride;
        block[-1] = pool.mClassByte;
        pool.pushBlock(block);
    }

    // Growth by ten sixteenths; the test comes first, so the last step goes past the limit.
    if (blockCount < pool.mGrowthLimit)
        pool.mNextChunkBlockCount = blockCount + (blockCount * 10 >> 4);

    pool.mRefillLock.leave();
    return firstBlock;
}

std::uint8_t* placeHeapBlock(void* area, std::size_t byteCount, std::uint8_t classByte)
{
    auto* areaBytes = static_cast<std::uint8_t*>(area);
    for (std::size_t index = 0; index < kPatternBytes; ++index)
        areaBytes[index] = std::uint8_t(index);
    std::uint8_t* block = alignDown16(areaBytes + kFirstBlockOffset);
    const std::uint64_t recordedSize = byteCount;
    std::memcpy(block + kRecordedSizeOffset, &recordedSize, sizeof(recordedSize));
    block[-1] = classByte;
    return block;
}

void* heapAreaOf(const void* block)
{
    const std::uint8_t* distanceByte = static_cast<const std::uint8_t*>(block) + kAreaDistanceOffset;
    return const_cast<std::uint8_t*>(distanceByte - *distanceByte);
}

void* allocateBlock(std::size_t byteCount) { return allocateFromHeap(byteCount, kLargeBlockClass); }

#ifdef QLX_POOL_USES_MALLOC
void* allocateUnpooled(std::size_t byteCount)
{
    const std::size_t classNumber = sizeClassOf(byteCount);
    if (classNumber >= kPoolClassCount)
        return allocateBlock(byteCount);
    return allocateFromHeap(classBlockBytes(classNumber), std::uint8_t(classNumber));
}
#endif

void freeBlock(void* block)
{
    auto* bytes = static_cast<std::uint8_t*>(block);
    const std::uint8_t classByte = bytes[-1];
    if (!kPoolsUseMalloc && classByte != kLargeBlockClass) {
        if (!tBlockCache.tryPushBlock(classByte, block))
            tBlockCache.pushBlockSlow(classByte, block);
        return;
    }
    gHeapBytesInUse.fetch_sub(blockCapacity(block), std::memory_order_relaxed);
    std::free(heapAreaOf(block));
}

std::size_t heapBytesInUse() { return gHeapBytesInUse.load(std::memory_order_relaxed); }

std::size_t peakHeapBytes() { return gPeakHeapBytes.load(std::memory_order_relaxed); }

void resetPeakHeapBytes() { gPeakHeapBytes.store(heapBytesInUse(), std::memory_order_relaxed); }

std::size_t blockCapacity(const void* block)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::uint8_t classByte = bytes[-1];
    if (classByte != kLargeBlockClass)
        return classBlockBytes(classByte);
    std::uint64_t recordedSize = 0;
    std::memcpy(&recordedSize, bytes + kRecordedSizeOffset, sizeof(recordedSize));
    return std::size_t(recordedSize);
}

void* reallocBlock(void* block, std::size_t byteCount)
{
    if (!block)
        return poolAlloc(byteCount);
    const std::size_t capacity = blockCapacity(block);
    if (byteCount == capacity)
        return block;
    void* resized = poolAlloc(byteCount);
    std::memcpy(resized, block, capacity < byteCount ? capacity : byteCount);
    freeBlock(block);
    return resized;
}

void releasePools()
{
    for (std::size_t classNumber = kPoolClassCount; classNumber-- > 0;) {
        CBlockPool& pool = gBlockPools.byClass[classNumber];
        // The lists' blocks lie in the chunks; emptied first so that no later pop hands one out.
        pool.mFreeList.flush();
        pool.mMagazineList.flush();
        freeChunks(pool.mChunkList);
        pool.mChunkList = nullptr;
    }
}

// The thread caches' slow paths.

constinit thread_local CThreadBlockCache tBlockCache;

namespace {

// Constructed on a thread's first free, destroyed when the thread ends (the first thread's before
// the static objects): the thread's cached blocks then go back to the shared lists.
struct CThreadBlockCacheOwner {
    ~CThreadBlockCacheOwner() { tBlockCache.close(); }
    bool isActive = false;
};
thread_local CThreadBlockCacheOwner tBlockCacheOwner;

} // namespace

bool CThreadBlockCache::open()
{
    if (mIsOpen)
        return true;
    if (mIsClosed)
        return false;
    tBlockCacheOwner.isActive = true;
    for (std::size_t classNumber = 0; classNumber < kPoolClassCount; ++classNumber)
        mStocks[classNumber].loadedRoom = magazineBlockCount(classNumber);
    mIsOpen = true;
    return true;
}

void* CThreadBlockCache::allocateUncached(std::size_t classNumber)
{
    Stock& stock = mStocks[classNumber];
    CBlockPool& pool = gBlockPools.byClass[classNumber];
    if (stock.spare) {
        stock.loaded = stock.spare;
        stock.spare = nullptr;
        stock.loadedRoom = 0;
        return popBlock(classNumber);
    }
    if (open()) {
        if (CLockFreeEntry* magazine = pool.popMagazine()) {
            stock.loaded = magazine;
            stock.loadedRoom = 0;
            return popBlock(classNumber);
        }
    }
    if (void* block = pool.popBlock())
        return block;
    return refillPool(pool);
}

void CThreadBlockCache::pushBlockSlow(std::size_t classNumber, void* block)
{
    CBlockPool& pool = gBlockPools.byClass[classNumber];
    if (!open()) {
        pool.pushBlock(block);
        return;
    }
    Stock& stock = mStocks[classNumber];
    if (stock.loadedRoom == 0) {
        if (stock.spare)
            pool.pushMagazine(stock.spare);
        stock.spare = stock.loaded;
        stock.loaded = nullptr;
        stock.loadedRoom = magazineBlockCount(classNumber);
    }
    tryPushBlock(classNumber, block);
}

void CThreadBlockCache::flush()
{
    if (!mIsOpen)
        return;
    for (std::size_t classNumber = 0; classNumber < kPoolClassCount; ++classNumber) {
        Stock& stock = mStocks[classNumber];
        CBlockPool& pool = gBlockPools.byClass[classNumber];
        if (stock.spare)
            pool.pushMagazine(stock.spare);
        if (stock.loadedRoom == 0 && stock.loaded) {
            pool.pushMagazine(stock.loaded);
        } else {
            while (void* block = popBlock(classNumber))
                pool.pushBlock(block);
        }
        stock = {nullptr, nullptr, magazineBlockCount(classNumber)};
    }
}

void CThreadBlockCache::close()
{
    flush();
    for (Stock& stock : mStocks)
        stock.loadedRoom = 0;
    mIsOpen = false;
    mIsClosed = true;
}

} // namespace qlx
