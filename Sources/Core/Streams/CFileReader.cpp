/*
 * Reads a file through the handle kept in the base class. Both ways of opening first close the
 * file held, then obtain a system code and a handle, and pass them to one common step that stores
 * the state and words the error. Exact reads treat a short count as a failure, while streamed
 * reads hand it back to the caller.
 */
#include "Core/Streams/CFileReader.h"

#include "Core/Errors/CErrorChain.h"

namespace qlx {

CErrorChain* CFileReader::open(const CFlexString& name, bool writable)
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    FileHandle handle;
    // The temporary UTF-8 string lives until the end of this full expression, so its pointer stays
    // valid during the call.
    const int code = openFile(name.toUtf8().c_str(), writable ? FileOpenMode::readWriteCreate : FileOpenMode::readExisting,
                              handle);
    return openHandle(name, code, handle);
}

CErrorChain* CFileReader::openStandardInput()
{
    if (CErrorChain* error = close())
        return QLX_PASS(error);
    FileHandle handle;
    const int code = openStandardStream(StandardStream::input, handle);
    return openHandle("stdin", code, handle);
}

// Name and handle are stored before the code is examined, so a failed open still leaves the name
// for messages, and isOpen() follows the handle delivered with the code.
CErrorChain* CFileReader::openHandle(const CFlexString& name, int code, FileHandle handle)
{
    setFileName(name);
    setHandle(handle);
    // Tested ahead of the general case because this code has a wording of its own, without an
    // error number.
    if (code == kErrorNotRegularFile)
        return QLX_ERROR("@qlxstr_CFileReader_open_NotRegularFile Unable to open file '%1' for reading: '%1' is not a "
                         "regular file.",
                         name);
    if (code != 0)
        return QLX_ERROR("@qlxstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2).", name,
                         CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileReader::skip(std::int32_t byteCount)
{
    std::int64_t reached;
    // The count is relative to the current position: at 100, a count of -30 leads to 70.
    if (const int code = seekFile(getHandle(), byteCount, SeekOrigin::current, reached))
        return QLX_ERROR("@qlxstr_CFileReader_skip_PosError Unable to increment file's '%1' position by %2 (error %3).",
                         getFileName(), byteCount, CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileReader::read(void* buffer, std::int32_t byteCount)
{
    std::int32_t bytesRead;
    if (const int code = readFile(getHandle(), buffer, byteCount, bytesRead))
        return QLX_ERROR("@qlxstr_CFileReader_read_ReadError Unable to read from file '%1' (error %2).", getFileName(), CSystemErrorCode{code});
    // The system call can succeed with fewer bytes, as at the end of the file: 100 asked with 40
    // left gives 40, which is an error here.
    if (bytesRead < byteCount)
        return QLX_ERROR("@qlxstr_CFileReader_read_ReadBeyondEnd Unable to read from file '%1' (required %2 bytes, read %3 bytes).",
                         getFileName(), byteCount, bytesRead);
    return nullptr;
}

CErrorChain* CFileReader::readStreamed(void* buffer, std::int32_t& byteCount)
{
    std::int32_t bytesRead;
    if (const int code = readFile(getHandle(), buffer, byteCount, bytesRead))
        return QLX_ERROR("@qlxstr_CFileReader_readStreamed_ReadError Unable to read from file '%1' (error %2).",
                         getFileName(), CSystemErrorCode{code});
    // Set after success only, so a failed read leaves the caller's count as it was.
    byteCount = bytesRead;
    return nullptr;
}

} // namespace qlx
