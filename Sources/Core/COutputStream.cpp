#include "Core/COutputStream.h"

#include "Core/CErrorChain.h"
#include "Core/CInputStream.h"
#include "Core/COutputZipStream.h"
#include "Core/CWriteSeqBuffer.h"
#include "Core/CompressedRecord.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cassert>
#include <cstring>

namespace qlx {

namespace {

// UTF-8 bytes collect here before they go to the buffer; a unit needs at most 3 of them.
constexpr int stagingByteCount = 128;
constexpr int maxUnitByteCount = 3;

// Encodes 8-bit units (characters 0 to 255) or UTF-16 units up to the first NUL; surrogates are
// dropped, so characters above U+FFFF are not written.
template <typename Unit>
void encodeUtf8(const Unit* units, int unitCount, CWriteSeqBuffer& out)
{
    std::uint8_t staging[stagingByteCount];
    int stagedCount = 0;
    for (int index = 0; index < unitCount; ++index) {
        const unsigned unit = static_cast<std::make_unsigned_t<Unit>>(units[index]);
        if (unit == 0)
            break;
        if (stagedCount > stagingByteCount - maxUnitByteCount) {
            out.append(staging, stagedCount);
            stagedCount = 0;
        }
        if (unit < 0x80) {
            staging[stagedCount++] = static_cast<std::uint8_t>(unit);
        } else if (unit < 0x800) {
            staging[stagedCount++] = static_cast<std::uint8_t>(0xC0 | unit >> 6);
            staging[stagedCount++] = static_cast<std::uint8_t>(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            staging[stagedCount++] = static_cast<std::uint8_t>(0xE0 | unit >> 12);
            staging[stagedCount++] = static_cast<std::uint8_t>(0x80 | (unit >> 6 & 0x3F));
            staging[stagedCount++] = static_cast<std::uint8_t>(0x80 | (unit & 0x3F));
        }
    }
    out.append(staging, stagedCount);
}

void storeInt32(std::uint8_t* bytes, std::int32_t value) { std::memcpy(bytes, &value, sizeof(value)); }

// Records that the reader would refuse are not written. message: the writer's DataTooLarge text.
CErrorChain* checkRecordSize(const CInlineBuf<std::uint8_t>& data, std::int32_t id, const char* message)
{
    const std::int32_t maxByteCount = maxRecordByteCountFor(id);
    if (data.size() > maxByteCount)
        return QLX_ERROR(message, data.size(), maxByteCount);
    return nullptr;
}

} // namespace

CErrorChain* COutputStream::writeString(const CFlexString& text)
{
    // The length precedes the bytes, so the text is encoded in memory first.
    CWriteSeqBuffer encoded(2048);
    if (text.isWide())
        encodeUtf8(text.textW(), text.length(), encoded);
    else
        encodeUtf8(text.textA(), text.length(), encoded);
    const std::int32_t byteCount = encoded.getSize();
    if (byteCount > CInputStream::maxStringByteCount)
        return QLX_ERROR("@qlxstr_COutputStream_writeString_StringDataTooLong String length %1 too long in "
                         "writeString().",
                         byteCount);
    if (CErrorChain* error = write(&byteCount, sizeof(byteCount)))
        return QLX_PASS(error);
    return encoded.writeTo(*this);
}

CErrorChain* COutputStream::writeCompressedData(const CInlineBuf<std::uint8_t>& data, std::int32_t id)
{
    if (CErrorChain* error = checkRecordSize(data, id,
                                             "@qlxstr_COutputStream_writeCompressedData_DataTooLarge Data of %1 bytes "
                                             "too large for a compressed record (at most %2)."))
        return error;
    std::uint8_t header[12];
    storeInt32(header, id);
    storeInt32(header + 4, data.size());
    storeInt32(header + 8, computeRecordHeaderCheck(header + 4, 4));
    if (CErrorChain* error = write(header, sizeof(header)))
        return QLX_PASS(error);
    COutputZipStream deflater;
    if (CErrorChain* error = deflater.open(*this, recordZlibLevel))
        return QLX_PASS(error);
    if (CErrorChain* error = deflater.write(data.data(), data.size()))
        return QLX_PASS(error);
    if (CErrorChain* error = deflater.close())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* COutputStream::writeCompressedDataLZ4(const CInlineBuf<std::uint8_t>& data, std::int32_t id)
{
    if (CErrorChain* error = checkRecordSize(data, id,
                                             "@qlxstr_COutputStream_writeCompressedDataLZ4_DataTooLarge Data of %1 "
                                             "bytes too large for a compressed record (at most %2)."))
        return error;
    // An empty buffer may have no storage yet; the coder still wants a valid address.
    static const std::uint8_t noData = 0;
    const std::uint8_t* source = data.data() ? data.data() : &noData;
    const int boundByteCount = LZ4_compressBound(data.size());
    CInlineBuf<std::uint8_t> packed;
    packed.allocate(boundByteCount);
    const int packedByteCount = LZ4_compress_HC(reinterpret_cast<const char*>(source),
                                                reinterpret_cast<char*>(packed.data()), data.size(), boundByteCount,
                                                recordLZ4Level);
    // Cannot fail: the size is far below LZ4's input limit and the output has the bound's room.
    assert(packedByteCount > 0);
    std::uint8_t header[16];
    storeInt32(header, id);
    storeInt32(header + 4, data.size());
    storeInt32(header + 8, packedByteCount);
    storeInt32(header + 12, computeRecordHeaderCheck(header + 4, 8));
    if (CErrorChain* error = write(header, sizeof(header)))
        return QLX_PASS(error);
    if (CErrorChain* error = write(packed.data(), packedByteCount))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
