// The reading role of a stream: exact reads, streamed reads and skips, plus the typed reads, the
// string form and the compressed records built on them. Values are little-endian, taken as the
// bytes of their in-memory form. A stream object is used by one thread at a time.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineBuf.h"

#include <cstdint>
#include <cstring>

namespace qlx {

class CInputStream : public virtual CCheckedObject {
public:
    // The unread bytes when the whole content lies in memory that stays valid and unchanged while
    // the stream lives, else null.
    virtual const std::uint8_t* getDataPtr();
    // Passes over byteCount bytes; the default reads and drops them. A count of 0 or less does
    // nothing.
    [[nodiscard]] virtual CErrorChain* skip(std::int32_t byteCount);
    // Delivers exactly byteCount bytes, or fails.
    [[nodiscard]] virtual CErrorChain* read(void* buffer, std::int32_t byteCount) = 0;
    // Delivers up to byteCount bytes and sets byteCount to the number delivered; the end of the
    // data is no failure. The default reads the whole count.
    [[nodiscard]] virtual CErrorChain* readStreamed(void* buffer, std::int32_t& byteCount);

    // Exactly byteCount bytes into out, which then has that size, for a count taken from the data:
    // out grows as the bytes arrive, so a count beyond the data reserves little more than the bytes
    // there. On failure out is empty.
    [[nodiscard]] CErrorChain* readGrowing(CInlineBuf<std::uint8_t>& out, std::int32_t byteCount);

    // One string: a 32-bit byte count, then UTF-8 bytes (at most kMaxStringByteCount). The output
    // is emptied first and keeps its width.
    [[nodiscard]] CErrorChain* readString(CFlexString& text);

    // One compressed record whose id must be expectedId; out receives exactly its stored size.
    // After a failure out is either untouched or empty. A size beyond what the record kind holds
    // (maxRecordByteCountFor), or beyond maxByteCount when that is given (not negative), is refused
    // before anything is reserved.
    // The zlib form may read up to 32768 bytes beyond its record, so it is the last thing read
    // from its source; the LZ4 form consumes exactly its record.
    [[nodiscard]] CErrorChain* readCompressedData(CInlineBuf<std::uint8_t>& out, std::int32_t expectedId,
                                                  std::int64_t maxByteCount = -1);
    [[nodiscard]] CErrorChain* readCompressedDataLZ4(CInlineBuf<std::uint8_t>& out, std::int32_t expectedId);

    // Typed reads, one read() of the value's width each; the target is untouched on failure.
    [[nodiscard]] CErrorChain* read8(std::uint8_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read8(std::int8_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read16(std::uint16_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read16(std::int16_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read16(std::uint32_t& value) { return readWidened<std::uint16_t>(value); }
    [[nodiscard]] CErrorChain* readInt16(std::int32_t& value) { return readWidened<std::int16_t>(value); }
    [[nodiscard]] CErrorChain* read32(std::uint32_t& value) { return readValue(value); } // also four-character tags
    [[nodiscard]] CErrorChain* read32(std::int32_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read32(std::uint64_t& value) { return readWidened<std::uint32_t>(value); }
    [[nodiscard]] CErrorChain* read32(std::int64_t& value) { return readWidened<std::uint32_t>(value); }
    [[nodiscard]] CErrorChain* read64(std::uint64_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read64(std::int64_t& value) { return readValue(value); }
    [[nodiscard]] CErrorChain* read64(double& value) { return readValue(value); }
    // An 80-bit extended float, kept as its raw bytes.
    [[nodiscard]] CErrorChain* read80(std::uint8_t (&extendedFloat)[10]) { return readValue(extendedFloat); }
    // A signed 32-bit byte count n, then skip(n): a length-prefixed block passed over.
    [[nodiscard]] CErrorChain* skipCounted()
    {
        std::int32_t byteCount = 0;
        if (CErrorChain* error = readValue(byteCount))
            return error;
        if (CErrorChain* error = skip(byteCount))
            return QLX_PASS(error);
        return nullptr;
    }

    // The longest string, in UTF-8 bytes, that readString accepts and writeString stores.
    static constexpr std::int32_t kMaxStringByteCount = 61440;

private:
    template <typename T>
    CErrorChain* readValue(T& value)
    {
        T bytes;
        if (CErrorChain* error = read(&bytes, sizeof(T)))
            return QLX_PASS(error);
        std::memcpy(&value, &bytes, sizeof(T));
        return nullptr;
    }
    // Reads a Stored and widens it into the target (with the sign only when Stored is signed).
    template <typename Stored, typename T>
    CErrorChain* readWidened(T& value)
    {
        Stored stored;
        if (CErrorChain* error = readValue(stored))
            return error;
        value = static_cast<T>(stored);
        return nullptr;
    }
};

} // namespace qlx
