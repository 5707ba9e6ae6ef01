// The encodings built on a stream's raw reads and writes: the string form and the compressed
// records, read and written (apart from the stream classes, which know nothing of the zlib and LZ4
// streams and buffers used here).
#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/CInputZipStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CompressedRecord.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

namespace qlx {

namespace {

// An LZ4 block never decodes to more than 255 bytes per packed byte (a match-length byte of 255
// adds 255 bytes), so a larger size is a damaged header.
constexpr std::int64_t maxLZ4Expansion = 255;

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
    // Up to the first NUL, decoded as every text from outside is: a byte that is not UTF-8 comes
    // back as the escape it was stored from, so a stored file name names the same file.
    const void* nul = std::memchr(bytes.data(), 0, std::size_t(byteCount));
    const int textByteCount = nul ? int(static_cast<const std::uint8_t*>(nul) - bytes.data()) : byteCount;
    text.append(CFlexString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), textByteCount));
    return nullptr;
}

CErrorChain* CInputStream::readCompressedData(CInlineBuf<std::uint8_t>& out, std::int32_t expectedId,
                                              std::int64_t maxByteCount)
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
    const std::int64_t kindByteCount = maxRecordByteCountFor(expectedId);
    const auto allowedByteCount =
        static_cast<long long>(maxByteCount < 0 ? kindByteCount : std::min(maxByteCount, kindByteCount));
    if (byteCount < 0 || byteCount > allowedByteCount)
        return QLX_ERROR("@qlxstr_CInputStream_readCompressedData_InvalidSize Invalid size encountered when reading "
                         "compressed data (size %1, allowed 0 to %2).",
                         byteCount, allowedByteCount);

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
    // The string class's own UTF-8, up to the first NUL: surrogate pairs as four bytes and the
    // escapes of bytes that were not UTF-8 as those bytes, so that every name reads back the same.
    std::string encoded = text.toUtf8();
    encoded.resize(std::strlen(encoded.c_str()));
    const std::int32_t byteCount = std::int32_t(encoded.size());
    if (byteCount > CInputStream::kMaxStringByteCount)
        return QLX_ERROR("@qlxstr_COutputStream_writeString_StringDataTooLong String length %1 too long in "
                         "writeString().",
                         byteCount);
    if (CErrorChain* error = write(&byteCount, sizeof(byteCount)))
        return QLX_PASS(error);
    return write(encoded.data(), byteCount);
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
