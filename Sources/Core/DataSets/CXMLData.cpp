/*
 * Turns a pool of bytes into strings that are kept in index order. The pool begins with one 32-bit
 * offset per string, counted from the pool's start, and each offset leads to NUL-terminated UTF-8
 * text. readXMLStringPool copies a pool out of a stream and passes it to takePool, while
 * usePoolInPlace works on the caller's bytes. Both end in decodeStrings, which checks the table
 * and every text against the pool's size.
 */
#include "Core/DataSets/CXMLData.h"

#include "Core/Streams/CPosInputStream.h"

#include <cstring>
#include <string>

namespace qlx {
namespace {

std::uint32_t readU32(const std::uint8_t* bytes)
{
    std::uint32_t value;
    // Copied rather than read through a cast pointer, as the address need not be aligned.
    std::memcpy(&value, bytes, sizeof(value)); // the format is little-endian, as the target
    return value;
}

// The text at [text, poolEnd) up to its NUL, decoded as the string class decodes UTF-8 (characters
// beyond 16 bits as surrogate pairs); null when the text runs out of the pool.
CFlexString* decodeText(const std::uint8_t* text, const std::uint8_t* poolEnd)
{
    // The caller must pass text below poolEnd. A NUL at once gives an empty string, not null.
    const void* nul = std::memchr(text, 0, std::size_t(poolEnd - text));
    if (!nul)
        return nullptr;
    const int byteCount = int(static_cast<const std::uint8_t*>(nul) - text);
    return new CFlexString(CFlexString::fromUtf8(reinterpret_cast<const char*>(text), byteCount));
}

} // namespace

void CXMLData::releaseReference()
{
    // The last release deletes the object, so a caller must not touch it after giving up its
    // reference.
    if (--mRefCount == 0)
        delete this;
}

CErrorChain* CXMLData::usePoolInPlace(const std::uint8_t* pool, std::uint32_t stringCount, std::uint32_t poolByteCount)
{
    // The bytes are not copied and mPool keeps pointing at them, so they must outlive its use.
    mPool = pool;
    mPoolInPlace = true;
    if (CErrorChain* error = decodeStrings(stringCount, poolByteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CXMLData::takePool(CInlineBuf<std::uint8_t>&& pool, std::uint32_t stringCount)
{
    mOwnedPool = std::move(pool);
    // The address and the size are taken from the member after the move, when the argument no
    // longer holds the bytes.
    mPool = mOwnedPool.data();
    mPoolInPlace = false;
    if (CErrorChain* error = decodeStrings(stringCount, std::uint32_t(mOwnedPool.size())))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CXMLData::decodeStrings(std::uint32_t stringCount, std::uint32_t poolByteCount)
{
    // The product needs 64 bits: 0x40000001 strings times 4 would wrap to 4 in 32 bits and pass.
    // The check keeps the whole offset table inside the pool and the count within an int.
    if (std::uint64_t(stringCount) * 4 > poolByteCount)
        return QLX_XML_MALFORMED(getEmptyString(), "the offsets of " + std::to_string(stringCount) +
                                                       " strings exceed a pool of " + std::to_string(poolByteCount) +
                                                       " bytes");
    const std::uint8_t* poolEnd = mPool + poolByteCount;
    mStrings.clear();
    mStrings.ensureCapacity(int(stringCount));
    for (std::uint32_t index = 0; index < stringCount; ++index) {
        const std::uint32_t offset = readU32(mPool + 4 * std::size_t(index));
        // In a pool of 12 bytes with offsets 8 and 10, the texts "a" and "b" fill bytes 8 to 11
        // with their NULs; an offset of 12 is refused. Entries may share an offset, and each still
        // gets its own string.
        CFlexString* text = offset < poolByteCount ? decodeText(mPool + offset, poolEnd) : nullptr;
        if (!text)
            return QLX_XML_MALFORMED(getEmptyString(), "string " + std::to_string(index) + " leaves the pool");
        mStrings.append(text);
    }
    return nullptr;
}

// Expects the stream at the string count, followed by the pool's byte count and the pool itself;
// on success the stream stands just after the pool.
CErrorChain* readXMLStringPool(CXMLData& data, CPosInputStream& stream)
{
    std::uint32_t stringCount = 0;
    std::uint32_t poolByteCount = 0;
    if (CErrorChain* error = stream.read32(stringCount))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.read32(poolByteCount))
        return QLX_PASS(error);
    std::int32_t position = 0;
    std::int32_t byteCount = 0;
    // The position is taken after both counts were read, so the difference below covers only what
    // can belong to the pool.
    if (CErrorChain* error = stream.getPositionInt(position))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.getSizeInt(byteCount))
        return QLX_PASS(error);
    // Checked before the allocation, so that a size larger than the rest of the stream is refused
    // without reserving memory for it.
    if (poolByteCount > std::uint32_t(byteCount - position))
        return QLX_XML_MALFORMED(getEmptyString(), "a pool of " + std::to_string(poolByteCount) + " bytes exceeds the " +
                                                       std::to_string(byteCount - position) + " bytes left");
    CInlineBuf<std::uint8_t> pool;
    pool.allocate(std::int32_t(poolByteCount));
    if (CErrorChain* error = stream.read(pool.data(), std::int32_t(poolByteCount)))
        return QLX_PASS(error);
    if (CErrorChain* error = data.takePool(std::move(pool), stringCount))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
