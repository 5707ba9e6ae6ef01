// Files on POSIX: open/read/write/lseek/fstat/close, retried over EINTR and short transfers;
// sync_file_range on Linux for early writeback.
#include "Platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlx {

namespace {

static_assert(kErrorNameTaken == EEXIST);

constexpr mode_t kNewFileMode = 0666; // narrowed by the umask

int toFd(FileHandle handle) { return static_cast<int>(handle); }

bool isReadingMode(FileOpenMode mode) { return mode == FileOpenMode::readExisting || mode == FileOpenMode::readWriteCreate; }

// What the opened object is good for in the mode: 0, or the code it is refused with.
int checkOpenedKind(const struct stat& status, FileOpenMode mode)
{
    // A folder opens for reading on Linux but then fails every read; refuse it here as other
    // systems do, so the user sees an open error that names the path.
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (isReadingMode(mode) && !S_ISREG(status.st_mode))
        return kErrorNotRegularFile;
    return 0;
}

int openFlags(FileOpenMode mode)
{
    switch (mode) {
    case FileOpenMode::readExisting: return O_RDONLY;
    case FileOpenMode::readWriteCreate: return O_RDWR | O_CREAT;
    case FileOpenMode::writeTruncate: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileOpenMode::writeKeep: return O_WRONLY | O_CREAT;
    case FileOpenMode::createNew: return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return O_RDONLY;
}

} // namespace

int openFile(const char* utf8Path, FileOpenMode mode, FileHandle& handle)
{
    handle = FileHandle::invalid;
    int fd;
    // Without O_NONBLOCK the open of a FIFO waits for its other end, for ever if none comes.
    do
        fd = ::open(utf8Path, openFlags(mode) | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat status;
    int error = ::fstat(fd, &status) != 0 ? errno : checkOpenedKind(status, mode);
    // Reads and writes of what is kept (a device written to) wait as usual.
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    handle = static_cast<FileHandle>(fd);
    return 0;
}

int openStandardStream(StandardStream stream, FileHandle& handle)
{
    handle = FileHandle::invalid;
    const int standardFd = stream == StandardStream::input ? STDIN_FILENO
        : stream == StandardStream::output                 ? STDOUT_FILENO
                                                           : STDERR_FILENO;
    const int fd = ::fcntl(standardFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    handle = static_cast<FileHandle>(fd);
    return 0;
}

int readFile(FileHandle handle, void* buffer, int32_t byteCount, int32_t& bytesRead)
{
    bytesRead = 0;
    while (bytesRead < byteCount) {
        const ssize_t got = ::read(toFd(handle), static_cast<char*>(buffer) + bytesRead,
                                   static_cast<size_t>(byteCount - bytesRead));
        if (got > 0)
            bytesRead += static_cast<int32_t>(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int writeFile(FileHandle handle, const void* bytes, int32_t byteCount, int32_t& bytesWritten)
{
    bytesWritten = 0;
    while (bytesWritten < byteCount) {
        const ssize_t put = ::write(toFd(handle), static_cast<const char*>(bytes) + bytesWritten,
                                    static_cast<size_t>(byteCount - bytesWritten));
        if (put > 0)
            bytesWritten += static_cast<int32_t>(put);
        else if (put == 0)
            break; // the file takes nothing more, without a reason
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int seekFile(FileHandle handle, int64_t byteOffset, SeekOrigin origin, int64_t& newPosition)
{
    const int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(toFd(handle), static_cast<off_t>(byteOffset), whence);
    if (position < 0)
        return errno;
    newPosition = static_cast<int64_t>(position);
    return 0;
}

int getFileSize(FileHandle handle, int64_t& byteCount)
{
    struct stat status;
    if (::fstat(toFd(handle), &status) != 0)
        return errno;
    byteCount = static_cast<int64_t>(status.st_size);
    return 0;
}

int readFileIdentity(FileHandle handle, FileIdentity& identity)
{
    struct stat status;
    if (::fstat(toFd(handle), &status) != 0)
        return errno;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.fileNumber = static_cast<uint64_t>(status.st_ino);
    return 0;
}

int syncFileData(FileHandle handle)
{
    return ::fdatasync(toFd(handle)) == 0 ? 0 : errno;
}

void startFileWriteback(FileHandle handle)
{
    // Offset and length 0 span the whole file; pages already on their way are passed over. The
    // result is left: pipes, devices and file systems without writeback refuse or ignore it, and
    // a failed write-out is reported to the fdatasync that follows.
    (void)::sync_file_range(toFd(handle), 0, 0, SYNC_FILE_RANGE_WRITE);
}

int closeFile(FileHandle handle)
{
    // Linux releases the descriptor even when close is interrupted, so EINTR is no failure and
    // must not be retried (the number may already belong to another file).
    if (::close(toFd(handle)) != 0 && errno != EINTR)
        return errno;
    return 0;
}

} // namespace qlx
