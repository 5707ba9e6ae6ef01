/*
 * Builds chunk data from chained field writes that share one error slot. Each write goes through
 * take, which stores its result, and later calls skip writing while an error is held. Bodies
 * collected in a buffer beforehand let chunk and list write the size ahead of the data without
 * seeking back.
 */
#include "Other/WaveFile/CChunkWriter.h"

#include "Other/WaveFile/RiffChunks.h"

#include <algorithm>
#include <cassert>

namespace qlx {

namespace {
template <int byteCount>
[[nodiscard]] CErrorChain* writeLittleEndian(COutputStream& stream, std::uint64_t value)
{
    std::uint8_t bytes[byteCount];
    // Shifting gives the same bytes on any host: 0x1234 in two bytes becomes 34 12.
    for (int index = 0; index < byteCount; ++index)
        bytes[index] = std::uint8_t(value >> (8 * index));
    return stream.write(bytes, byteCount);
}
} // namespace

CErrorChain* writeUInt32LE(COutputStream& stream, std::uint64_t value) { return writeLittleEndian<4>(stream, value); }

CErrorChain* writePadByte(COutputStream& stream, std::int64_t byteCount)
{
    if ((byteCount & 1) == 0)
        return nullptr;
    const std::uint8_t zero = 0;
    return stream.write(&zero, 1);
}

CChunkWriter::~CChunkWriter() { discardError(mError); }

CChunkWriter& CChunkWriter::take(CErrorChain* error)
{
    // This overwrites the slot, so callers must check that mError is null first or a held error
    // would be lost.
    mError = error;
    return *this;
}

CChunkWriter& CChunkWriter::u16(std::uint64_t value)
{
    return mError ? *this : take(writeLittleEndian<2>(mStream, value));
}

CChunkWriter& CChunkWriter::u32(std::uint64_t value) { return mError ? *this : take(writeUInt32LE(mStream, value)); }

CChunkWriter& CChunkWriter::u64(std::uint64_t value) { return u32(value).u32(value >> 32); }

CChunkWriter& CChunkWriter::bytes(const void* data, std::int32_t byteCount)
{
    return mError ? *this : take(mStream.write(data, byteCount));
}

CChunkWriter& CChunkWriter::zeros(std::int32_t byteCount)
{
    static constexpr std::uint8_t zeroBytes[256] = {};
    // 600 zeros go out as 256, 256 and 88; a count of zero or less writes nothing.
    while (byteCount > 0 && !mError) {
        const std::int32_t piece = std::min<std::int32_t>(byteCount, sizeof zeroBytes);
        bytes(zeroBytes, piece);
        byteCount -= piece;
    }
    return *this;
}

CChunkWriter& CChunkWriter::text(const CFlexString& text, std::int32_t characterCount)
{
    assert(characterCount >= 0 && characterCount <= text.length());
    if (!text.isWide())
        return bytes(text.textA(), characterCount);
    char piece[256];
    for (std::int32_t start = 0; start < characterCount && !mError; start += std::int32_t(sizeof piece)) {
        const std::int32_t pieceCount = std::min<std::int32_t>(characterCount - start, sizeof piece);
        for (std::int32_t index = 0; index < pieceCount; ++index) {
            const unsigned code = text.unitAt(start + index);
            piece[index] = code > 255 ? '?' : char(code);
        }
        bytes(piece, pieceCount);
    }
    return *this;
}

CChunkWriter& CChunkWriter::padByte(std::int64_t dataByteCount)
{
    return mError ? *this : take(writePadByte(mStream, dataByteCount));
}

CChunkWriter& CChunkWriter::chunk(std::uint32_t id, const CWriteSeqBuffer& body)
{
    // The size leaves out the pad byte: a 5-byte body is stored as size 5 but takes 14 bytes with
    // header and pad.
    fourCC(id).u32(std::uint32_t(body.getSize()));
    if (!mError)
        take(body.writeTo(mStream));
    return padByte(body.getSize());
}

CChunkWriter& CChunkWriter::list(std::uint32_t listType, const CWriteSeqBuffer& items)
{
    // The size includes the four bytes of the list type, so 20 bytes of items give 24. No pad is
    // added here; items written with chunk are already even in length.
    fourCC(kListChunkId).u32(std::uint32_t(items.getSize()) + 4).fourCC(listType);
    return mError ? *this : take(items.writeTo(mStream));
}

CErrorChain* CChunkWriter::takeError()
{
    CErrorChain* error = mError;
    // Clearing the slot passes ownership on, so the destructor does not discard the error the
    // caller now holds.
    mError = nullptr;
    return error;
}

} // namespace qlx
