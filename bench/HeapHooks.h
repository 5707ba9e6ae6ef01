// The C heap's entry points of a benchmark program, counted: calls, live and peak bytes. The pools
// take their chunks and large blocks from the C heap, so no call over a pass means that every block
// of that pass was a pool hit. Include it in the program's one source only: it defines malloc.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>

namespace heaphooks {

inline std::atomic<long long> gCallCount{0}; // malloc, calloc, realloc and the aligned forms
inline std::atomic<long long> gLiveBytes{0};
inline std::atomic<long long> gPeakBytes{0};

inline void countAllocated(void* block)
{
    ++gCallCount;
    if (!block)
        return;
    const long long live = gLiveBytes += (long long)malloc_usable_size(block);
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}

inline void countFreed(void* block)
{
    if (block)
        gLiveBytes -= (long long)malloc_usable_size(block);
}

} // namespace heaphooks

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    heaphooks::countAllocated(block);
    return block;
}
void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    heaphooks::countAllocated(block);
    return block;
}
void* realloc(void* old, size_t size)
{
    heaphooks::countFreed(old);
    void* block = __libc_realloc(old, size);
    heaphooks::countAllocated(block);
    return block;
}
void free(void* block)
{
    heaphooks::countFreed(block);
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    heaphooks::countAllocated(block);
    return block;
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    *out = memalign(alignment, size);
    return *out ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
}
