// The aligned buffers of the resampler: a request the heap cannot meet fails cleanly, as the
// library's objects do, instead of writing through a null block.

#include "resampler/CDSPAlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace ztv {
namespace {

TEST(AlignedBuffer, ExhaustedHeapThrowsAndLeavesTheBufferEmpty)
{
    CDSPAlignedBuffer buffer(16);
    ASSERT_NE(buffer.data(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % alignmentBytes, 0u);

    // A byte count that does not fit a size_t.
    EXPECT_THROW(buffer.allocate(SIZE_MAX / sizeof(double)), std::bad_alloc);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.doubleCount(), 0u);
#if !defined(__SANITIZE_ADDRESS__)
    // One the heap refuses (the sanitizer's heap aborts on such a request instead).
    EXPECT_THROW(buffer.allocate(std::size_t(1) << 58), std::bad_alloc);
    EXPECT_EQ(buffer.data(), nullptr);
#endif

    // The buffer is usable again afterwards.
    buffer.allocate(8);
    ASSERT_NE(buffer.data(), nullptr);
    EXPECT_EQ(buffer.data()[7], 0.0);
}

} // namespace
} // namespace ztv
