#pragma once

// A block of doubles from the C heap whose usable start is aligned to 64 bytes by hand:
// the block is 64 bytes longer than asked and the used address is rounded up. Owns the
// block; any thread may use it, one at a time. Sized once at setup, never in a hot loop.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ztv {

inline constexpr std::size_t alignmentBytes = 64;

// Rounds an address up to the next multiple of 64.
inline void* alignUp64(void* block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((address + alignmentBytes - 1) & ~std::uintptr_t(alignmentBytes - 1));
}

class CDSPAlignedBuffer
{
public:
    CDSPAlignedBuffer() = default;
    explicit CDSPAlignedBuffer(std::size_t doubleCount) { allocate(doubleCount); }
    ~CDSPAlignedBuffer() { std::free(block_); }

    CDSPAlignedBuffer(const CDSPAlignedBuffer&) = delete;
    CDSPAlignedBuffer& operator=(const CDSPAlignedBuffer&) = delete;

    // Replaces the block by one of doubleCount doubles, all zero. Throws std::bad_alloc, as the
    // library's objects do, when the heap has no such block (the buffer is then empty).
    void allocate(std::size_t doubleCount)
    {
        std::free(block_);
        block_ = nullptr;
        data_ = nullptr;
        doubleCount_ = 0;
        if (doubleCount > (SIZE_MAX - alignmentBytes) / sizeof(double))
            throw std::bad_alloc();
        block_ = std::malloc(doubleCount * sizeof(double) + alignmentBytes);
        if (block_ == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<double*>(alignUp64(block_));
        doubleCount_ = doubleCount;
        std::memset(data_, 0, doubleCount * sizeof(double));
    }

    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t doubleCount() const { return doubleCount_; }

private:
    void* block_ = nullptr;
    double* data_ = nullptr;
    std::size_t doubleCount_ = 0;
};

} // namespace ztv
