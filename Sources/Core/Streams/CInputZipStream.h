// An input stream that inflates the zlib stream read from a source stream. It reads its source in
// pieces of up to 32768 bytes, so it may read beyond the end of the zlib stream: the zlib data are
// the last thing read from that source. Owns its zlib state, not the source. Used by one thread at
// a time.
#pragma once

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/CZipStream.h"

namespace qlx {

class CInputZipStream : public virtual CInputStream, public CZipStream {
public:
    CInputZipStream() = default;
    // Closes; a failure goes to the debug log.
    ~CInputZipStream() override;

    // Closes first, fills the buffer once from source and starts inflating. After a failure the
    // stream is closed.
    [[nodiscard]] CErrorChain* open(CInputStream& source);
    // Ends inflating and lets go of the source; nothing when not open.
    [[nodiscard]] CErrorChain* close();

    // Delivers exactly byteCount inflated bytes. Fails when the source runs out or the zlib stream
    // ends first.
    [[nodiscard]] CErrorChain* read(void* buffer, std::int32_t byteCount) override;

private:
    [[nodiscard]] CErrorChain* fillBuffer();

    CInputStream* mSource = nullptr;
};

} // namespace qlx
