#include "Core/DataSets/CXMLData.h"

#include "Core/Streams/CPosInputStream.h"

#include <cstring>
#include <string>
#include <vector>

namespace qlx {
namespace {

std::uint32_t readU32(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof(value)); // the format is little-endian, as the target
    return value;
}

// Decodes the text at [text, poolEnd) up to its NUL as the data sets store it: UTF-8 lead bytes
// take their continuation bytes as they come (a NUL among them too, only the low six bits count),
// stray continuation and invalid lead bytes are skipped, and a character beyond 16 bits keeps its
// low 16 bits. False when the text runs out of the pool.
bool decodeText(const std::uint8_t* text, const std::uint8_t* poolEnd, std::vector<char16_t>& units)
{
    units.clear();
    const std::uint8_t* at = text;
    while (at < poolEnd) {
        const std::uint8_t lead = *at++;
        if (lead == 0)
            return true;
        int continuationCount;
        unsigned code;
        if (lead < 0x80) {
            units.push_back(lead);
            continue;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            continuationCount = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuationCount = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            continuationCount = 3;
            code = lead & 0x07;
        } else {
            continue;
        }
        if (poolEnd - at < continuationCount)
            return false;
        for (int index = 0; index < continuationCount; ++index)
            code = (code << 6) | (*at++ & 0x3F);
        units.push_back(char16_t(code & 0xFFFF));
    }
    return false;
}

// 8-bit when every unit is below 256, else UTF-16.
CFlexString* makeString(const std::vector<char16_t>& units, std::string& narrow)
{
    narrow.clear();
    for (char16_t unit : units) {
        if (unit > 0xFF)
            return new CFlexString(units.data(), int(units.size()));
        narrow.push_back(char(unit));
    }
    return new CFlexString(narrow.data(), int(narrow.size()));
}

} // namespace

void CXMLData::releaseReference()
{
    if (--mRefCount == 0)
        delete this;
}

CErrorChain* CXMLData::usePoolInPlace(const std::uint8_t* pool, std::uint32_t stringCount, std::uint32_t poolByteCount)
{
    mPool = pool;
    mPoolInPlace = true;
    if (CErrorChain* error = decodeStrings(stringCount, poolByteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CXMLData::takePool(CInlineBuf<std::uint8_t>&& pool, std::uint32_t stringCount)
{
    mOwnedPool = std::move(pool);
    mPool = mOwnedPool.data();
    mPoolInPlace = false;
    if (CErrorChain* error = decodeStrings(stringCount, std::uint32_t(mOwnedPool.size())))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CXMLData::decodeStrings(std::uint32_t stringCount, std::uint32_t poolByteCount)
{
    if (std::uint64_t(stringCount) * 4 > poolByteCount)
        return QLX_XML_MALFORMED(getEmptyString(), "the offsets of " + std::to_string(stringCount) +
                                                       " strings exceed a pool of " + std::to_string(poolByteCount) +
                                                       " bytes");
    const std::uint8_t* poolEnd = mPool + poolByteCount;
    std::vector<char16_t> units;
    std::string narrow;
    mStrings.clear();
    mStrings.ensureCapacity(int(stringCount));
    for (std::uint32_t index = 0; index < stringCount; ++index) {
        const std::uint32_t offset = readU32(mPool + 4 * std::size_t(index));
        if (offset >= poolByteCount || !decodeText(mPool + offset, poolEnd, units))
            return QLX_XML_MALFORMED(getEmptyString(), "string " + std::to_string(index) + " leaves the pool");
        mStrings.append(makeString(units, narrow));
    }
    return nullptr;
}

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
    if (CErrorChain* error = stream.getPositionInt(position))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.getSizeInt(byteCount))
        return QLX_PASS(error);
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
