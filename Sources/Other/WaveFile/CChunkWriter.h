// Writing the fields of RIFF-family chunks: little-endian numbers, four-character codes, zero
// fill and pad bytes. One writer serves one sequence of writes on one thread.
#pragma once

#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <cstdint>

namespace qlx {

// The low 32 bits of value, least significant byte first, in one write; the write's own result.
[[nodiscard]] CErrorChain* writeUInt32LE(COutputStream& stream, std::uint64_t value);
// One zero byte when byteCount is odd (the pad byte behind odd chunk data), else nothing.
[[nodiscard]] CErrorChain* writePadByte(COutputStream& stream, std::int64_t byteCount);

// Writes a run of fields to a stream. After the first failure it writes nothing more and keeps
// that error, which the caller takes with takeError and passes on; so a run of fields needs one
// check at its end, and the bytes in the stream stop where the failure happened.
class CChunkWriter {
public:
    explicit CChunkWriter(COutputStream& stream) : mStream(stream) {}
    // An error left untaken is dropped.
    ~CChunkWriter();
    CChunkWriter(const CChunkWriter&) = delete;
    CChunkWriter& operator=(const CChunkWriter&) = delete;

    // Numbers are cut to their width; fourCC takes a code made by makeFourCC.
    CChunkWriter& u16(std::uint64_t value);
    CChunkWriter& u32(std::uint64_t value);
    CChunkWriter& u64(std::uint64_t value); // low half first
    CChunkWriter& fourCC(std::uint32_t code) { return u32(code); }
    CChunkWriter& bytes(const void* data, std::int32_t byteCount);
    CChunkWriter& zeros(std::int32_t byteCount);
    // The first characterCount characters of a text, one byte each; a UTF-16 character above 255,
    // which no byte can hold, becomes '?'.
    CChunkWriter& text(const CFlexString& text, std::int32_t characterCount);
    CChunkWriter& padByte(std::int64_t dataByteCount);
    // A chunk header ("id", size) then the collected body and its pad byte.
    CChunkWriter& chunk(std::uint32_t id, const CWriteSeqBuffer& body);
    // A LIST chunk of that type holding the collected items.
    CChunkWriter& list(std::uint32_t listType, const CWriteSeqBuffer& items);

    // The first failure (the caller owns it from here), or null.
    [[nodiscard]] CErrorChain* takeError();

private:
    CChunkWriter& take(CErrorChain* error);

    COutputStream& mStream;
    CErrorChain* mError = nullptr;
};

} // namespace qlx
