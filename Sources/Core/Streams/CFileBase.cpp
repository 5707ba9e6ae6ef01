/*
 * Turns the platform's file calls into stream operations: a non-zero system code becomes an error
 * chain naming the file, and success is a null pointer. The derived streams store a name and a
 * handle when they open; position, size and identity queries use that handle until close gives it
 * up. No position is cached, since the system keeps it with the handle.
 */
#include "Core/Streams/CFileBase.h"

#include "Core/Errors/CErrorChain.h"

namespace qlx {

CFileBase::~CFileBase()
{
    // A destructor cannot return the error, so it ends here; a caller that must know of a failed
    // close calls close() first.
    if (CErrorChain* error = close()) {
        logError(error);
        discardError(error);
    }
}

CErrorChain* CFileBase::getPosition(std::int64_t& position)
{
    // Seeking by 0 from the current place moves nothing and reports where the file stands.
    if (const int code = seekFile(mHandle, 0, SeekOrigin::current, position))
        return QLX_ERROR("@qlxstr_CFileBase_getPosition_PosError Unable to get file's '%1' position (error %2).",
                         mFileName, CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileBase::setPosition(std::int64_t position)
{
    std::int64_t reached;
    if (const int code = seekFile(mHandle, position, SeekOrigin::start, reached))
        return QLX_ERROR("@qlxstr_CFileBase_setPosition_PosError Unable to set file's '%1' position to %2 (error %3).",
                         mFileName, static_cast<long long>(position), CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileBase::getSize(std::int64_t& byteCount)
{
    if (const int code = getFileSize(mHandle, byteCount))
        return QLX_ERROR("@qlxstr_CFileBase_getSize_FileSizeError Unable to get file's '%1' size (error %2).",
                         mFileName, CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileBase::getIdentity(FileIdentity& identity)
{
    if (const int code = readFileIdentity(mHandle, identity))
        return QLX_ERROR("@qlxstr_CFileBase_getIdentity_StatError Unable to identify file '%1' (error %2).", mFileName,
                         CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CFileBase::close()
{
    if (!isOpen()) {
        // A failed open or close leaves its name behind for messages; the next close drops it
        // here.
        mFileName.setLength(0, false);
        return nullptr;
    }
    const FileHandle handle = mHandle;
    // Given up before the system call, so that after a failure neither the destructor nor the next
    // open closes the same handle twice.
    mHandle = FileHandle::invalid;
    if (const int code = closeFile(handle))
        return QLX_ERROR("@qlxstr_CFileBase_close_CloseError Unable to close file '%1' (error %2).", mFileName, CSystemErrorCode{code});
    mFileName.setLength(0, false);
    return nullptr;
}

} // namespace qlx
