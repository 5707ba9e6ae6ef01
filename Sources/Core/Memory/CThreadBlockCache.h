// A thread's own stock of free pool blocks in front of the shared free lists of the size classes.
// Most allocations and frees of a thread touch only its stock, so threads busy with the same class
// do not fight over one cache line. Blocks move between a thread and the shared lists in magazines
// (chains of magazineBlockCount blocks), one compare-and-swap per magazine.
#pragma once

#include "Core/Memory/BlockSizeClasses.h"
#include "Platform/CLockFreeList.h"

namespace qlx {

// Used only by its own thread. Zero-initialised: until its first free the stock holds nothing and
// every free takes the slow path, which arranges for the blocks to go back when the thread ends.
class CThreadBlockCache {
public:
    constexpr CThreadBlockCache() = default;
    CThreadBlockCache(const CThreadBlockCache&) = delete;
    CThreadBlockCache& operator=(const CThreadBlockCache&) = delete;

    // A cached block of the class, or null (allocateUncached then finds one).
    void* popBlock(std::size_t classNumber) noexcept
    {
        Stock& stock = mStocks[classNumber];
        CLockFreeEntry* block = stock.loaded;
        if (block) {
            stock.loaded = block->next;
            ++stock.loadedRoom;
        }
        return block;
    }
    // Keeps a freed block of the class; false when the loaded magazine is full (pushBlockSlow).
    bool tryPushBlock(std::size_t classNumber, void* block) noexcept
    {
        Stock& stock = mStocks[classNumber];
        if (stock.loadedRoom == 0)
            return false;
        auto* entry = static_cast<CLockFreeEntry*>(block);
        entry->next = stock.loaded;
        stock.loaded = entry;
        --stock.loadedRoom;
        return true;
    }

    // A block of the class when the loaded magazine is empty: from the spare magazine, a shared
    // magazine, the shared list of single blocks, or a refill.
    void* allocateUncached(std::size_t classNumber);
    // Keeps a freed block when the loaded magazine is full, passing a full magazine on to the shared lists.
    void pushBlockSlow(std::size_t classNumber, void* block);
    // Gives every cached block back to the shared lists.
    void flush();
    // Flushes for good when the thread ends; later frees of the thread go to the shared lists directly.
    void close();

private:
    // The loaded magazine (popped and pushed; loadedRoom is magazineBlockCount minus its blocks)
    // and a spare, which is either empty or full.
    struct Stock {
        CLockFreeEntry* loaded;
        CLockFreeEntry* spare;
        std::uint32_t loadedRoom;
    };

    bool open();

    Stock mStocks[kPoolClassCount] = {};
    bool mIsOpen = false;
    bool mIsClosed = false;
};

extern constinit thread_local CThreadBlockCache tBlockCache;

// Gives the calling thread's cached blocks back to the shared lists (for a thread that will not
// allocate for a long time, and for tests that inspect the shared lists).
inline void flushThreadBlockCache() { tBlockCache.flush(); }

} // namespace qlx
