/*
 * Prepares the z_stream and work buffer, routing zlib's allocations to the block pool.
 */
#include "Core/Streams/CZipStream.h"

#include "Core/Memory/CBlockPool.h"

#include <cstring>

namespace qlx {

namespace {

voidpf zipAlloc(voidpf, uInt itemCount, uInt itemByteCount)
{
    // Multiplied in 64 bits, as the product of two 32-bit counts could wrap.
    const std::uint64_t byteCount = std::uint64_t(itemCount) * itemByteCount;
    return poolAlloc(byteCount);
}

void zipFree(voidpf, voidpf block)
{
    if (block)
        freeBlock(block);
}

} // namespace

CZipStream::CZipStream()
{
    mBuffer.allocate(kBufferByteCount);
    // Must precede the callbacks, which it would erase; it also leaves msg null for zlibMessage().
    std::memset(&mZlib, 0, sizeof(mZlib));
    mZlib.zalloc = zipAlloc;
    mZlib.zfree = zipFree;
    mZlib.opaque = Z_NULL;
}

const char* CZipStream::zlibMessage() const { return mZlib.msg ? mZlib.msg : ""; }

} // namespace qlx
