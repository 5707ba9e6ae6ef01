/*
 * Compresses what is written and hands it on to a target in whole buffers. open() ties the zlib
 * state to the target, write() feeds input and passes the buffer on as it fills, and close()
 * drains the rest. A non-null mTarget marks a live zlib state, so the paths that end that state
 * also clear mTarget. Each deflate() call starts with room in the buffer, because a full one is
 * passed on and reset at once.
 */
#include "Core/Streams/COutputZipStream.h"

namespace qlx {

COutputZipStream::~COutputZipStream()
{
    // Still needs the target when the stream is open, so the target must outlive this object
    // unless close() or a failure came first.
    CErrorChain* error = close();
    logError(error);
    discardError(error);
}

CErrorChain* COutputZipStream::open(COutputStream& target, int compressionLevel)
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    const int result = deflateInit(&mZlib, compressionLevel);
    if (result != Z_OK)
        return QLX_ERROR("@qlxstr_COutputZipStream_open_deflateInit zlib deflateInit error %1 (%2).", result,
                         zlibMessage());
    // Set only once deflateInit has succeeded: after a failure the stream counts as not open, and
    // close() will not touch the zlib state.
    mTarget = &target;
    mZlib.next_in = Z_NULL;
    // A write that failed may have left unread input here; the new stream must not pick it up.
    mZlib.avail_in = 0;
    resetOutput();
    return nullptr;
}

CErrorChain* COutputZipStream::close()
{
    if (!mTarget)
        return nullptr;
    COutputStream& target = *mTarget;
    // Cleared before anything can fail, so a second close() or the destructor never ends the same
    // zlib state twice.
    mTarget = nullptr;
    for (;;) {
        const int result = deflate(&mZlib, Z_FINISH);
        // Tested before the full-buffer case: if the stream ends just as the buffer fills, the
        // last write below takes all 32768 bytes.
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK) {
            CErrorChain* error =
                QLX_ERROR("@qlxstr_COutputZipStream_close_deflate zlib deflate error %1 (%2).", result, zlibMessage());
            abandon();
            return error;
        }
        if (mZlib.avail_out == 0) {
            if (CErrorChain* error = target.write(mBuffer.data(), kBufferByteCount)) {
                abandon();
                return QLX_PASS(error);
            }
            resetOutput();
        }
    }
    // With 32000 bytes still free, 768 are left to write.
    const std::int32_t usedCount = kBufferByteCount - static_cast<std::int32_t>(mZlib.avail_out);
    CErrorChain* writeError = target.write(mBuffer.data(), usedCount);
    // Runs even when the last write failed, or the zlib state would leak; the write error is the
    // one reported.
    const int result = deflateEnd(&mZlib);
    if (writeError)
        return QLX_PASS(writeError);
    if (result != Z_OK)
        return QLX_ERROR("@qlxstr_COutputZipStream_close_deflateEnd zlib deflateEnd error %1 (%2).", result,
                         zlibMessage());
    return nullptr;
}

CErrorChain* COutputZipStream::write(const void* buffer, std::int32_t byteCount)
{
    if (!mTarget)
        return QLX_ERROR("@qlxstr_COutputZipStream_write_NoStream Output stream not specified.");
    // zlib takes its input as non-const but only reads it.
    mZlib.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    mZlib.avail_in = static_cast<uInt>(byteCount > 0 ? byteCount : 0);
    // Runs until zlib has taken all input, so the caller's buffer is not needed after the return.
    // Compressed bytes may stay in zlib or mBuffer until a later write() or close().
    while (mZlib.avail_in > 0) {
        const int result = deflate(&mZlib, Z_NO_FLUSH);
        if (result != Z_OK) {
            CErrorChain* error =
                QLX_ERROR("@qlxstr_COutputZipStream_write_deflate zlib deflate error %1 (%2).", result, zlibMessage());
            abandon();
            return error;
        }
        if (mZlib.avail_out == 0) {
            if (CErrorChain* error = mTarget->write(mBuffer.data(), kBufferByteCount)) {
                abandon();
                return QLX_PASS(error);
            }
            resetOutput();
        }
    }
    return nullptr;
}

void COutputZipStream::resetOutput()
{
    mZlib.next_out = mBuffer.data();
    mZlib.avail_out = static_cast<uInt>(kBufferByteCount);
}

void COutputZipStream::abandon()
{
    mTarget = nullptr;
    // zlib reports an error when a stream is ended early; that is expected here, so the result is
    // dropped.
    deflateEnd(&mZlib);
}

} // namespace qlx
