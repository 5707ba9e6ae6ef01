// The slow paths of the thread caches: magazines to and from the shared lists, and the thread's end.
#include "Core/CThreadBlockCache.h"

#include "Core/CBlockPool.h"

namespace qlx {

// Moves blocks between a thread's own cache and the shared pools when the cache's fast path can't
// serve a call. For each size class a thread holds a loaded magazine, which it pops from and
// pushes to, and at most one full spare; loadedRoom counts the free places in the loaded one. Full
// magazines travel to and from the pool whole, other blocks singly. After close, the thread works
// on the shared pools alone.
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
    if (isOpen)
        return true;
    if (isClosed)
        return false;
    // This first use of the owner object makes its destructor run at the thread's end, which calls
    // close.
    tBlockCacheOwner.isActive = true;
    for (std::size_t classNumber = 0; classNumber < kPoolClassCount; ++classNumber)
        stocks[classNumber].loadedRoom = magazineBlockCount(classNumber);
    isOpen = true;
    return true;
}

void* CThreadBlockCache::allocateUncached(std::size_t classNumber)
{
    Stock& stock = stocks[classNumber];
    CBlockPool& pool = gBlockPools.byClass[classNumber];
    // The loaded magazine must be empty here, since its pointer is overwritten. The spare was full
    // when pushBlockSlow set it aside, hence room 0.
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
    // Single blocks come next, and are the first source for a closed thread; only then does the
    // pool grow.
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
    Stock& stock = stocks[classNumber];
    // With magazines of 32 blocks and no allocations between, the 33rd free makes the full one the
    // spare, and the 65th sends that spare to the pool.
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
    if (!isOpen)
        return;
    for (std::size_t classNumber = 0; classNumber < kPoolClassCount; ++classNumber) {
        Stock& stock = stocks[classNumber];
        CBlockPool& pool = gBlockPools.byClass[classNumber];
        if (stock.spare)
            pool.pushMagazine(stock.spare);
        if (stock.loadedRoom == 0 && stock.loaded) {
            pool.pushMagazine(stock.loaded);
        } else {
            // A partly filled magazine is emptied block by block, because allocateUncached takes a
            // shared magazine for a full one.
            while (void* block = popBlock(classNumber))
                pool.pushBlock(block);
        }
        stock = {nullptr, nullptr, magazineBlockCount(classNumber)};
    }
}

void CThreadBlockCache::close()
{
    flush();
    // flush left room for a whole magazine; taking it away keeps later frees out of the cache, and
    // isClosed stops open from restoring it.
    for (Stock& stock : stocks)
        stock.loadedRoom = 0;
    isOpen = false;
    isClosed = true;
}

} // namespace qlx
