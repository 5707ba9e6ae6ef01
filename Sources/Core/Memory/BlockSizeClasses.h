// The size classes of the pooled allocator: 255 classes of 16-byte steps, 16 to 4080 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qlx {

inline constexpr std::size_t kPoolClassCount = 255;
inline constexpr std::size_t kLargestPoolBlockBytes = 16 * kPoolClassCount; // 4080
inline constexpr std::uint8_t kLargeBlockClass = 255;
#ifdef QLX_POOL_USES_MALLOC
inline constexpr bool kPoolsUseMalloc = true;
#else
inline constexpr bool kPoolsUseMalloc = false;
#endif

// The size class serving a request of byteCount bytes: 0 for 0 to 16 bytes, 1 for 17 to 32, ...,
// 254 for 4065 to 4080; kLargeBlockClass above that.
constexpr std::size_t sizeClassOf(std::size_t byteCount)
{
    if (byteCount > kLargestPoolBlockBytes)
        return kLargeBlockClass;
    return ((byteCount + 15) >> 4) - (byteCount != 0);
}

constexpr std::size_t classBlockBytes(std::size_t classNumber) { return 16 * (classNumber + 1); }

// The blocks of a class that move between a thread's cache and the shared lists at once: about 4 KB,
// at least 4 and at most 32 blocks.
constexpr std::uint32_t magazineBlockCount(std::size_t classNumber)
{
    const std::size_t count = 4096 / classBlockBytes(classNumber);
    return std::uint32_t(count < 4 ? 4 : count > 32 ? 32 : count);
}

} // namespace qlx
