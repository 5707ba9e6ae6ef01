// The zlib state shared by the inflating and the deflating stream: one 32768-byte work buffer and
// the z_stream, whose memory comes from the pooled allocator. A mix-in without virtual operations;
// a zip stream is used by one thread at a time.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <zlib.h>

#include <cstdint>

namespace qlx {

class CZipStream {
public:
    // The inflater fills the buffer from its source; the deflater hands it to its target when full.
    static constexpr std::int32_t kBufferByteCount = 32768;

    CZipStream(const CZipStream&) = delete;
    CZipStream& operator=(const CZipStream&) = delete;

protected:
    // Sets up the buffer and a z_stream whose allocation callbacks are zipAlloc and zipFree.
    CZipStream();
    ~CZipStream() = default;

    // The message zlib left with its last result, or the empty text when it left none.
    const char* zlibMessage() const;

    CInlineBuf<std::uint8_t> mBuffer;
    z_stream mZlib;
};

} // namespace qlx
