/*
 * Writes a file through the handle kept in the base class. Each way of opening closes the file
 * held, obtains a system code and a handle, and ends in one common step that stores them and
 * restarts the writeback count. Every complete write adds to that count, and reaching the step set
 * by the caller asks the system to start writing to disk.
 */
#include "Core/Streams/CFileWriter.h"

#include "Core/Errors/CErrorChain.h"

namespace qlx {

namespace {

// These words fill the second placeholder of the open error, telling which kind of opening failed.
constexpr const char* kRewriting = "rewriting";
constexpr const char* kAppending = "appending";
constexpr const char* kCreating = "creating";

// The position moves to the end once, at open: later writes go where the caller seeks, so a
// header can be patched at the start of a file opened for appending.
int openAtEnd(const char* utf8Path, FileHandle& handle)
{
    if (const int code = openFile(utf8Path, FileOpenMode::writeKeep, handle))
        return code;
    std::int64_t end;
    if (const int code = seekFile(handle, 0, SeekOrigin::end, end)) {
        (void)closeFile(handle);
        // The caller stores whatever handle it gets back, so a closed one must not remain here:
        // the stream would count as open and later close it again.
        handle = FileHandle::invalid;
        return code;
    }
    return 0;
}

} // namespace

CErrorChain* CFileWriter::open(const CFlexString& name, bool appending)
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    const std::string utf8Path = name.toUtf8();
    FileHandle handle;
    const int code = appending ? openAtEnd(utf8Path.c_str(), handle)
                               : openFile(utf8Path.c_str(), FileOpenMode::writeTruncate, handle);
    return openHandle(name, appending ? kAppending : kRewriting, code, handle);
}

CErrorChain* CFileWriter::create(const CFlexString& name, bool& isNameTaken, int* errorCode)
{
    // Cleared before anything can fail, so an error from closing the previous file is not mistaken
    // for a taken name; in that case errorCode is not touched.
    isNameTaken = false;
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    FileHandle handle;
    const int code = openFile(name.toUtf8().c_str(), FileOpenMode::createNew, handle);
    // A taken name sets the flag and is returned as an error too, so the caller still has an error
    // chain to dispose of before trying another name.
    isNameTaken = code == kErrorNameTaken;
    // Also receives 0 when the file was created.
    if (errorCode)
        *errorCode = code;
    return openHandle(name, kCreating, code, handle);
}

CErrorChain* CFileWriter::openStandardOutput()
{
    return openStandard(StandardStream::output, "stdout");
}

CErrorChain* CFileWriter::openStandardError()
{
    return openStandard(StandardStream::error, "stderr");
}

CErrorChain* CFileWriter::openStandard(StandardStream stream, const char* name)
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    FileHandle handle;
    const int code = openStandardStream(stream, handle);
    return openHandle(name, kRewriting, code, handle);
}

CErrorChain* CFileWriter::openHandle(const CFlexString& name, const char* modeWord, int code, FileHandle handle)
{
    setFileName(name);
    setHandle(handle);
    // Bytes written to the previous file must not bring forward the first writeback of this one.
    mBytesSinceWriteback = 0;
    if (code != 0)
        return QLX_ERROR("@qlxstr_CFileWriter_open_OpenError Unable to open file '%1' for %2 (error %3).", name, modeWord,
                         CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileWriter::write(const void* buffer, std::int32_t byteCount)
{
    std::int32_t bytesWritten;
    if (const int code = writeFile(getHandle(), buffer, byteCount, bytesWritten))
        return QLX_ERROR("@qlxstr_CFileWriter_write_WriteError Unable to write to file '%1' (error %2).", getFileName(), CSystemErrorCode{code});
    // A short write counts as a failure, though the bytes taken are in the file and the position
    // has moved past them.
    if (bytesWritten < byteCount)
        return QLX_ERROR("@qlxstr_CFileWriter_write_WriteErrorCount Unable to write to file '%1' (required %2 bytes, written %3 bytes).",
                         getFileName(), byteCount, bytesWritten);
    mBytesSinceWriteback += bytesWritten;
    // With a step of 1000, two writes of 600 give 600 and then 1200, which starts a writeback. The
    // count restarts at 0, so the surplus 200 is not carried over.
    if (mWritebackStep > 0 && mBytesSinceWriteback >= mWritebackStep) {
        startFileWriteback(getHandle());
        mBytesSinceWriteback = 0;
    }
    return nullptr;
}

} // namespace qlx
