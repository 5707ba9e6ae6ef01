/*
 * Inflates on demand: compressed pieces go from the source into a fixed buffer, and zlib unpacks
 * them straight into the caller's memory. Opening must come before reading, and a non-null source
 * pointer marks the stream as open with a live zlib state. Input left in the buffer after one read
 * serves the next, so the source must stay alive while reads go on.
 */
#include "Core/Streams/CInputZipStream.h"

namespace qlx {

CInputZipStream::~CInputZipStream()
{
    CErrorChain* error = close();
    logError(error);
    discardError(error);
}

CErrorChain* CInputZipStream::open(CInputStream& source)
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    mSource = &source;
    // Comes before inflateInit because zlib expects its input fields to be set by then. An empty
    // source passes here and is reported by the first read that wants bytes.
    if (CErrorChain* error = fillBuffer()) {
        mSource = nullptr;
        return QLX_PASS(error);
    }
    const int result = inflateInit(&mZlib);
    if (result != Z_OK) {
        // No zlib state exists after this failure, and the null source keeps close() from calling
        // inflateEnd on it.
        mSource = nullptr;
        return QLX_ERROR("@qlxstr_CInputZipStream_open_inflateInit zlib inflateInit error %1 (%2).", result,
                         zlibMessage());
    }
    return nullptr;
}

CErrorChain* CInputZipStream::close()
{
    if (!mSource)
        return nullptr;
    // Cleared first, so the stream counts as closed even when inflateEnd fails.
    mSource = nullptr;
    const int result = inflateEnd(&mZlib);
    if (result != Z_OK)
        return QLX_ERROR("@qlxstr_CInputZipStream_close_inflateEnd zlib inflateEnd error %1 (%2).", result,
                         zlibMessage());
    return nullptr;
}

CErrorChain* CInputZipStream::read(void* buffer, std::int32_t byteCount)
{
    if (!mSource)
        return QLX_ERROR("@qlxstr_CInputZipStream_read_NoStream Input stream not specified.");
    // Set once per call: inflate advances next_out and lowers avail_out itself. If 100 bytes are
    // asked and the buffered input yields 60, the loop refills and continues with 40 to go.
    mZlib.next_out = static_cast<Bytef*>(buffer);
    // A negative count becomes 0, as the cast to unsigned would otherwise ask for a huge amount.
    mZlib.avail_out = static_cast<uInt>(byteCount > 0 ? byteCount : 0);
    while (mZlib.avail_out > 0) {
        if (mZlib.avail_in == 0) {
            if (CErrorChain* error = fillBuffer())
                return QLX_PASS(error);
            // A streamed read reports the end of the source as 0 bytes without an error, so it has
            // to be detected here.
            if (mZlib.avail_in == 0)
                return QLX_ERROR("@qlxstr_CInputZipStream_read_EOF Premature end of file.");
        }
        const int result = inflate(&mZlib, Z_SYNC_FLUSH);
        // A stream that has ended delivers nothing more, whatever follows it in the source.
        if (result == Z_STREAM_END && mZlib.avail_out > 0)
            return QLX_ERROR("@qlxstr_CInputZipStream_read_EOF Premature end of file.");
        if (result != Z_OK && result != Z_STREAM_END)
            return QLX_ERROR("@qlxstr_CInputZipStream_read_inflate zlib inflate error %1 (%2).", result, zlibMessage());
    }
    return nullptr;
}

CErrorChain* CInputZipStream::fillBuffer()
{
    // Passed in as the buffer's capacity and returned as the number of bytes delivered.
    std::int32_t byteCount = kBufferByteCount;
    if (CErrorChain* error = mSource->readStreamed(mBuffer.data(), byteCount))
        return QLX_PASS(error);
    mZlib.next_in = mBuffer.data();
    mZlib.avail_in = static_cast<uInt>(byteCount);
    return nullptr;
}

} // namespace qlx
