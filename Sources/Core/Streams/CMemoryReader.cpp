/*
 * Serves reads from a block of memory by copying from the current position and moving it forward.
 * Exact reads and skips first check that the count fits and otherwise change nothing, while
 * streamed reads cut the count down to what is left. The position stays between 0 and the size,
 * and the other calculations rely on that.
 */
#include "Core/Streams/CMemoryReader.h"

#include <algorithm>
#include <cstring>

namespace qlx {

CMemoryReader::CMemoryReader(const void* data, std::int32_t byteCount)
    : mData(static_cast<const std::uint8_t*>(data)), mSize(byteCount)
{
}

CMemoryReader::CMemoryReader(const CInlineBuf<std::uint8_t>& bytes) : CMemoryReader(bytes.data(), bytes.size()) {}

bool CMemoryReader::hasRoomFor(std::int32_t byteCount) const
{
    // The sum is taken in 64 bits: position 2000000000 plus a count of 2000000000 would overflow
    // 32 bits and could pass as small.
    return byteCount >= 0 && std::int64_t(mPosition) + byteCount <= mSize;
}

CErrorChain* CMemoryReader::skip(std::int32_t byteCount)
{
    if (!hasRoomFor(byteCount))
        return QLX_ERROR("@qlxstr_CMemoryReader_skip_EOF Premature end of memory resource while skipping (pos %1, "
                         "count %2, size %3).",
                         mPosition, byteCount, mSize);
    mPosition += byteCount;
    return nullptr;
}

CErrorChain* CMemoryReader::read(void* buffer, std::int32_t byteCount)
{
    if (!hasRoomFor(byteCount))
        return QLX_ERROR("@qlxstr_CMemoryReader_read_EOF Premature end of memory resource while reading (pos %1, "
                         "count %2, size %3).",
                         mPosition, byteCount, mSize);
    // With a count of 0 the pointers may be null, which memcpy does not allow even for no bytes.
    if (byteCount > 0)
        std::memcpy(buffer, mData + mPosition, static_cast<std::size_t>(byteCount));
    mPosition += byteCount;
    return nullptr;
}

CErrorChain* CMemoryReader::readStreamed(void* buffer, std::int32_t& byteCount)
{
    // With size 10 and position 7, a count of 5 becomes 3 and a negative one becomes 0. The upper
    // bound cannot fall below 0, as the position never passes the size.
    byteCount = std::clamp(byteCount, 0, mSize - mPosition);
    if (byteCount > 0)
        std::memcpy(buffer, mData + mPosition, static_cast<std::size_t>(byteCount));
    mPosition += byteCount;
    return nullptr;
}

CErrorChain* CMemoryReader::getPosition(std::int64_t& position)
{
    position = mPosition;
    return nullptr;
}

CErrorChain* CMemoryReader::setPosition(std::int64_t position)
{
    // The size itself is accepted and means the end. Checking the 64-bit value before narrowing
    // keeps a large position from wrapping into range.
    if (position < 0 || position > mSize)
        return QLX_ERROR("@qlxstr_CMemoryReader_setPosition_seek Positioning beyond memory resource end (newpos %1, "
                         "size %2).",
                         position, mSize);
    mPosition = static_cast<std::int32_t>(position);
    return nullptr;
}

CErrorChain* CMemoryReader::getSize(std::int64_t& byteCount)
{
    // The whole size, whatever has been read already.
    byteCount = mSize;
    return nullptr;
}

} // namespace qlx
