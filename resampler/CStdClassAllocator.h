#pragma once

// Objects of the resampler library come from the C run-time heap, never from the
// application's pooled allocator, so the library stands alone and its objects may be
// made and freed on any thread. Derive from this to get that behaviour.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace ztv {

class CStdClassAllocator
{
public:
    static void* operator new(std::size_t byteCount)
    {
        void* block = std::malloc(byteCount != 0 ? byteCount : 1);
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) noexcept { std::free(block); }

    // Placement forms stay available for callers that construct into their own memory.
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace ztv
