// The encodings built on a stream's raw reads and writes: the string form and the compressed
// records, read and written (apart from the stream classes, which know nothing of the zlib and LZ4
// streams and buffers used here).
#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/CInputZipStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qlx {

namespace {

// An LZ4 block never decodes to more than 255 bytes per packed byte (a match-length byte of 255
// adds 255 bytes), so a larger size is a damaged header.
constexpr std::int64_t maxLZ4Expansion = 255;

// Appends the characters of a UTF-8 byte run: sequences of one to four bytes (continuation bytes
// untested, only the low 16 bits of a four-byte code kept); a stray byte is passed over; a cut
// sequence or a NUL ends the text.
void appendUtf8(const std::uint8_t* bytes, std::int32_t byteCount, CFlexString& text)
{
    const std::uint8_t* const end = bytes + byteCount;
    while (bytes < end) {
        const unsigned lead = *bytes;
        int followCount = 0;
        unsigned code = lead;
        if ((lead & 0xE0) == 0xC0) {
            followCount = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            followCount = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            followCount = 3;
            code = lead & 0x07;
        } else if (lead >= 0x80) {
            ++bytes;
            continue;
        }
        if (end - bytes <= followCount)
            break;
        for (int index = 1; index <= followCount; ++index)
            code = code << 6 | (bytes[index] & 0x3F);
        bytes += 1 + followCount;
        // A unit of 0 would end the NUL-terminated text anyway (also the low half of U+10000).
        code &= 0xFFFF;
        if (code == 0)
            break;
        text.appendChar(code);
    }
}

std::int32_t loadInt32(const std::uint8_t* bytes)
{
    std::int32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

void logAndDiscard(CErrorChain* error)
{
    logError(error);
    discardError(error);
}

// The id, the size bytes and the header check that open both record forms; the messages carry the
// reading operation's own identifiers.
struct CRecordHeaderMessages {
    const char* invalidId;
    const char* headCheck;
};

CErrorChain* readRecordHeader(CInputStream& source, std::int32_t expectedId, std::uint8_t* sizeBytes,
                              std::int32_t sizeByteCount, const CRecordHeaderMessages& messages)
{
    std::int32_t storedId = 0;
    if (CErrorChain* error = source.read(&storedId, sizeof(storedId)))
        return QLX_PASS(error);
    if (storedId != expectedId)
        return QLX_ERROR(messages.invalidId, expectedId, storedId);
    std::int32_t storedCheck = 0;
    if (CErrorChain* error = source.read(sizeBytes, sizeByteCount))
        return QLX_PASS(error);
    if (CErrorChain* error = source.read(&storedCheck, sizeof(storedCheck)))
        return QLX_PASS(error);
    const std::int32_t computedCheck = computeRecordHeaderCheck(sizeBytes, sizeByteCount);
    if (storedCheck != computedCheck)
        return QLX_ERROR(messages.headCheck, storedCheck, computedCheck);
    return nullptr;
}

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

CErrorChain* CInputStream::readString(CFlexString& text)
{
    text.setLength(0, false);
    std::int32_t byteCount = 0;
    if (CErrorChain* error = read(&byteCount, sizeof(byteCount)))
        return QLX_PASS(error);
    if (byteCount > kMaxStringByteCount)
        return QLX_ERROR("@qlxstr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().",
                         byteCount);
    if (byteCount <= 0)
        return nullptr;
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(byteCount);
    if (CErrorChain* error = read(bytes.data(), byteCount))
        return QLX_PASS(error);
    appendUtf8(bytes.data(), byteCount, text);
    return nullptr;
}

CErrorChain* CInputStream::readCompressedData(CInlineBuf<std::uint8_t>& out, std::int32_t expectedId)
{
    std::uint8_t sizeBytes[4];
    if (CErrorChain* error = readRecordHeader(
            *this, expectedId, sizeBytes, sizeof(sizeBytes),
            {"@qlxstr_CInputStream_readCompressedData_InvalidData Invalid ID encountered when reading "
             "compressed data (expected %1, read %2).",
             "@qlxstr_CInputStream_readCompressedData_HeadCRC Invalid CRC encountered when reading "
             "compressed data (expected %1, read %2)."}))
        return QLX_PASS(error);
    const std::int32_t byteCount = loadInt32(sizeBytes);
    const std::int32_t maxByteCount = maxRecordByteCountFor(expectedId);
    if (byteCount < 0 || byteCount > maxByteCount)
        return QLX_ERROR("@qlxstr_CInputStream_readCompressedData_InvalidSize Invalid size encountered when reading "
                         "compressed data (size %1, allowed 0 to %2).",
                         byteCount, maxByteCount);

    CInputZipStream inflater;
    if (CErrorChain* error = inflater.open(*this)) {
        out.allocate(0);
        return QLX_PASS(error);
    }
    if (CErrorChain* error = inflater.readGrowing(out, byteCount)) {
        logAndDiscard(inflater.close());
        return QLX_PASS(error);
    }
    if (CErrorChain* error = inflater.close())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CInputStream::readCompressedDataLZ4(CInlineBuf<std::uint8_t>& out, std::int32_t expectedId)
{
    std::uint8_t sizeBytes[8];
    if (CErrorChain* error = readRecordHeader(
            *this, expectedId, sizeBytes, sizeof(sizeBytes),
            {"@qlxstr_CInputStream_readCompressedDataLZ4_InvalidData Invalid ID encountered when reading "
             "compressed data (expected %1, read %2).",
             "@qlxstr_CInputStream_readCompressedDataLZ4_HeadCRC Invalid CRC encountered when reading "
             "compressed data (expected %1, read %2)."}))
        return QLX_PASS(error);
    const std::int32_t byteCount = loadInt32(sizeBytes);
    const std::int32_t packedByteCount = loadInt32(sizeBytes + 4);
    if (byteCount < 0 || packedByteCount < 0 || byteCount > maxRecordByteCountFor(expectedId)
        || byteCount > maxLZ4Expansion * packedByteCount)
        return QLX_ERROR("@qlxstr_CInputStream_readCompressedDataLZ4_InvalidSize Invalid size encountered when "
                         "reading compressed data (size %1, packed size %2).",
                         byteCount, packedByteCount);

    // Bytes that lie in memory are decoded in place; the packed bytes are checked to be there
    // before the output is reserved.
    const std::uint8_t* packed = getDataPtr();
    CInlineBuf<std::uint8_t> packedCopy;
    if (packed) {
        if (CErrorChain* error = skip(packedByteCount))
            return QLX_PASS(error);
    } else {
        if (CErrorChain* error = readGrowing(packedCopy, packedByteCount))
            return QLX_PASS(error);
        packed = packedCopy.data();
    }
    out.allocate(byteCount);
    const int decodedCount = LZ4_decompress_safe(reinterpret_cast<const char*>(packed),
                                                 reinterpret_cast<char*>(out.data()), packedByteCount, byteCount);
    if (decodedCount != byteCount) {
        out.allocate(0);
        return QLX_ERROR("@qlxstr_CInputStream_readCompressedDataLZ4_InvalidData2 Invalid uncompressed data (expected "
                         "%1 bytes, read %2).",
                         packedByteCount, byteCount);
    }
    return nullptr;
}

CErrorChain* COutputStream::writeString(const CFlexString& text)
{
    // The length precedes the bytes, so the text is encoded in memory first.
    CWriteSeqBuffer encoded(2048);
    if (text.isWide())
        encodeUtf8(text.textW(), text.length(), encoded);
    else
        encodeUtf8(text.textA(), text.length(), encoded);
    const std::int32_t byteCount = encoded.getSize();
    if (byteCount > CInputStream::kMaxStringByteCount)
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
