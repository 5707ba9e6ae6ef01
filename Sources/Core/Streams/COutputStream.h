// The writing role of a stream, with the string form and the compressed records built on write().
// There are no typed writes: a writer of a fixed-width value passes its bytes to write(), which
// stores them little-endian as they lie in memory. A stream object is used by one thread at a time.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class COutputStream : public virtual CCheckedObject {
public:
    // Takes all byteCount bytes, or fails.
    [[nodiscard]] virtual CErrorChain* write(const void* buffer, std::int32_t byteCount) = 0;

    // One string as readString reads it: a 32-bit byte count, then the text in UTF-8 up to its
    // first NUL. Characters above U+FFFF are dropped. A text longer than
    // CInputStream::kMaxStringByteCount bytes in UTF-8 is refused, and nothing is written.
    [[nodiscard]] CErrorChain* writeString(const CFlexString& text);

    // The bytes of data as one compressed record with the given id, in the zlib form (level 5)
    // or the LZ4 form (high compression, level 12). Data beyond what the record kind holds
    // (maxRecordByteCountFor) is refused, and nothing is written.
    [[nodiscard]] CErrorChain* writeCompressedData(const CInlineBuf<std::uint8_t>& data, std::int32_t id);
    [[nodiscard]] CErrorChain* writeCompressedDataLZ4(const CInlineBuf<std::uint8_t>& data, std::int32_t id);
};

} // namespace qlx
