// The pooled allocator: every object, string buffer and container store of the framework comes from
// here. Requests of up to 4080 bytes are served from 255 size classes; larger ones go to the C heap
// with a small header. Any thread may allocate and free, and a block may be freed on another thread
// than the one that allocated it.
//
// Every block is 16-byte aligned and the byte just before it holds its class: 0 to 254 for a pool
// block (capacity 16 x (class + 1) bytes), 255 for a large block. Freed pool blocks stay in their
// class (in the freeing thread's cache or on the class's shared lists) and are never returned to the
// C heap while the program runs.
//
// With QLX_POOL_USES_MALLOC defined (the sanitizer builds) every block is a C-heap block of its own,
// so that memory checkers see each one; class bytes, capacities and reallocBlock behave the same.
#pragma once

#include "Core/Memory/BlockSizeClasses.h"
#include "Core/Memory/CThreadBlockCache.h"
#include "Platform/CCriticalSection.h"
#include "Platform/CLockFreeList.h"

#include <cstddef>
#include <cstdint>

namespace qlx {

// The shared blocks of one size class: a lock-free list of single blocks, refilled from chunks of the
// C heap under a lock that one refilling thread holds at a time, and a lock-free list of the full
// magazines that thread caches pass on. Aligned to a pair of cache lines so that threads busy with
// different classes do not contend for one line.
class alignas(128) CBlockPool {
public:
    constexpr CBlockPool() = default;
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // Sets the pool up for blocks of blockSize bytes (a multiple of 16, at most 4080) of the class
    // classNumber: first chunk of 4 blocks, stride and growth limit from the block size.
    constexpr void init(std::size_t blockSize, std::uint8_t classNumber)
    {
        mClassByte = classNumber;
        mNextChunkBlockCount = 4;
        mStride = ((blockSize < 16 ? 16 : blockSize) + 16) & ~std::uint64_t(15);
        mGrowthLimit = mStride >= 2048 ? 64 : mStride >= 512 ? 128 : 256;
    }

    // A free single block of this class, or null when the list is empty.
    void* popBlock() noexcept { return mFreeList.pop(); }
    // Puts a single block of this class back; the block's first 8 bytes become the list's link.
    void pushBlock(void* block) noexcept { mFreeList.push(static_cast<CLockFreeEntry*>(block)); }
    // A full magazine: magazineBlockCount blocks of this class chained through their first 8 bytes
    // (the last link null). Its first block's second 8 bytes serve as the link between magazines.
    CLockFreeEntry* popMagazine() noexcept;
    void pushMagazine(CLockFreeEntry* firstBlock) noexcept;

    // For inspection of the chunk layout (tests, diagnostics).
    std::uint8_t getClassByte() const { return mClassByte; }
    std::uint64_t getStride() const { return mStride; }
    std::uint64_t getGrowthLimit() const { return mGrowthLimit; }
    std::uint64_t getNextChunkBlockCount() const { return mNextChunkBlockCount; }
    // The newest chunk (its first 8 bytes point to the one before it), null before the first refill.
    const void* getNewestChunk() const { return mChunkList; }

private:
    friend void* refillPool(CBlockPool& pool);
    friend void releasePools();

    CCriticalSection mRefillLock;
    std::uint64_t mGrowthLimit = 0;
    std::uint64_t mStride = 0; // block size + 16: the distance between blocks in a chunk
    std::uint64_t mNextChunkBlockCount = 0;
    void* mChunkList = nullptr;
    CLockFreeList mFreeList;
    CLockFreeList mMagazineList;
    std::uint8_t mClassByte = 0;
};

// Every size class's pool, set up while compiling: static objects anywhere may allocate before any
// static constructor has run.
struct CBlockPools {
    constexpr CBlockPools() { initPoolSizes(); }
    constexpr void initPoolSizes()
    {
        for (std::size_t classNumber = 0; classNumber < kPoolClassCount; ++classNumber)
            byClass[classNumber].init(classBlockBytes(classNumber), std::uint8_t(classNumber));
    }

    CBlockPool byClass[kPoolClassCount];
};
extern CBlockPools gBlockPools;

// One block of the pool's class; pushes the rest of a new chunk onto the pool's list of single
// blocks, unless another thread's refill provides a block first.
void* refillPool(CBlockPool& pool);
// The large-block path: byteCount bytes from the C heap behind a header (any byteCount).
void* allocateBlock(std::size_t byteCount);
#ifdef QLX_POOL_USES_MALLOC
// A C-heap block of the full capacity of byteCount's class, with the class byte of that class.
void* allocateUnpooled(std::size_t byteCount);
#endif

// Bytes of the C-heap blocks in use (large blocks; every block in the malloc mode), and the most
// that were in use at once since the last resetPeakHeapBytes: lets tests bound what an operation
// reserves, in either mode, whatever it frees again before returning.
std::size_t heapBytesInUse();
std::size_t peakHeapBytes();
// Starts a new peak at the bytes in use now.
void resetPeakHeapBytes();

// A block of at least byteCount bytes, 16-byte aligned. Never returns null.
inline void* poolAlloc(std::size_t byteCount)
{
#ifdef QLX_POOL_USES_MALLOC
    return allocateUnpooled(byteCount);
#else
    const std::size_t classNumber = sizeClassOf(byteCount);
    if (classNumber >= kPoolClassCount)
        return allocateBlock(byteCount);
    if (void* block = tBlockCache.popBlock(classNumber))
        return block;
    return tBlockCache.allocateUncached(classNumber);
#endif
}

// Returns a block of either kind; block must not be null.
void freeBlock(void* block);
// Resizes a block (null behaves as poolAlloc); keeps the block when its capacity is already
// byteCount, else moves the smaller of capacity and byteCount bytes into a new block.
void* reallocBlock(void* block, std::size_t byteCount);
// The bytes a block may hold: its class's block size, or the size a large block was made for.
std::size_t blockCapacity(const void* block);

// The layout of a C-heap block inside its area of byteCount + 25 bytes (any alignment): the block
// with its class byte and recorded size, and the way back from the block to the area.
std::uint8_t* placeHeapBlock(void* area, std::size_t byteCount, std::uint8_t classByte);
void* heapAreaOf(const void* block);

// Gives every chunk back to the C heap; runs at process exit, after every other static object and
// the first thread's cache are gone. Blocks still in use lose their memory; a later allocation
// starts new chunks.
void releasePools();

// Base of classes whose objects live in the pools.
struct CPooled {
    static void* operator new(std::size_t byteCount) { return poolAlloc(byteCount); }
    static void operator delete(void* block)
    {
        if (block)
            freeBlock(block);
    }
};

} // namespace qlx
