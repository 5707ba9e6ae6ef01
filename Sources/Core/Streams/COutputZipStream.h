// An output stream that deflates what it is given into a target stream. The target receives the
// zlib stream in pieces of exactly 32768 bytes and one last piece of at most 32768 bytes, handed
// over by close(). Owns its zlib state, not the target. Used by one thread at a time.
#pragma once

#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CZipStream.h"

namespace qlx {

class COutputZipStream : public virtual COutputStream, public CZipStream {
public:
    COutputZipStream() = default;
    // Closes, which finishes the zlib stream; a failure goes to the debug log.
    ~COutputZipStream() override;

    // Closes first, then starts deflating at compressionLevel (0 to 9, or Z_DEFAULT_COMPRESSION)
    // with zlib's default window, memory level and strategy.
    [[nodiscard]] CErrorChain* open(COutputStream& target, int compressionLevel);
    // Finishes the zlib stream and hands the rest of the buffer to the target; nothing when not open.
    [[nodiscard]] CErrorChain* close();

    // Deflates the bytes, handing every full buffer to the target. A failure ends the stream: the
    // target receives nothing more from it.
    [[nodiscard]] CErrorChain* write(const void* buffer, std::int32_t byteCount) override;

private:
    // Makes the whole buffer the zlib output again.
    void resetOutput();
    // Frees the zlib state without finishing the stream.
    void abandon();

    COutputStream* mTarget = nullptr;
};

} // namespace qlx
