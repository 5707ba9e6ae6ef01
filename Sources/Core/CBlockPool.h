// The pooled allocator: every object, string buffer and container store of the framework comes from
// here. Requests of up to 4080 bytes are served from 255 size classes with lock-free free lists;
// larger ones go to the C heap with a small header. Any thread may allocate and free.
#pragma once

#include <cstddef>

namespace qlx {

// A block of at least byteCount bytes, 16-byte aligned. Never returns null.
void* poolAlloc(std::size_t byteCount);
// Returns a block of either kind; block must not be null.
void freeBlock(void* block);
// Resizes a block (null behaves as poolAlloc); keeps the block when its capacity is already byteCount.
void* reallocBlock(void* block, std::size_t byteCount);
// The large-block path (byteCount above 4080).
void* allocateBlock(std::size_t byteCount);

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
