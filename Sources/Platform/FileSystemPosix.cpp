// Names in the file system on Linux: stat/mkdir/unlink, renameat2 or link + unlink, rename after
// fdatasync, fsync of folders, pathconf, getpwuid_r.
#include "Platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qlx {

namespace {

static_assert(kErrorNoSuchFile == ENOENT);

constexpr mode_t kNewFolderMode = 0777; // narrowed by the umask

// Fallback where renameat2 cannot refuse a target itself: a hard link fails on an existing
// name, so the target is never replaced.
int linkThenUnlink(const char* from, const char* to)
{
    if (::link(from, to) != 0)
        return errno;
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

int homeFolder(std::string& path)
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    passwd entry;
    passwd* found = nullptr;
    int error;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0)
        return error;
    if (!found || !found->pw_dir || found->pw_dir[0] != '/')
        return ENOENT;
    path = found->pw_dir;
    return 0;
}

// fsync of a descriptor opened for the purpose: a file's data (fdatasync) or a folder's entries.
int syncPath(const char* utf8Path, bool isFolderPath)
{
    const int descriptor = ::open(utf8Path, O_RDONLY | O_CLOEXEC | (isFolderPath ? O_DIRECTORY : 0));
    if (descriptor < 0)
        return errno;
    const int result = isFolderPath ? ::fsync(descriptor) : ::fdatasync(descriptor);
    const int error = result == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

class CPosixFileSystem final : public IFileSystem {
public:
    bool isFolder(const char* utf8Path) override
    {
        struct stat status;
        return ::stat(utf8Path, &status) == 0 && S_ISDIR(status.st_mode);
    }

    bool isSymbolicLink(const char* utf8Path) override
    {
        struct stat status;
        return ::lstat(utf8Path, &status) == 0 && S_ISLNK(status.st_mode);
    }

    int createFolder(const char* utf8Path) override { return ::mkdir(utf8Path, kNewFolderMode) == 0 ? 0 : errno; }

    int deleteFile(const char* utf8Path) override { return ::unlink(utf8Path) == 0 ? 0 : errno; }

    int moveFileNoReplace(const char* utf8From, const char* utf8To) override
    {
        if (::renameat2(AT_FDCWD, utf8From, AT_FDCWD, utf8To, RENAME_NOREPLACE) == 0)
            return 0;
        // Kernels or file systems without the flag answer EINVAL or ENOSYS.
        if (errno == EINVAL || errno == ENOSYS)
            return linkThenUnlink(utf8From, utf8To);
        return errno;
    }

    int replaceFile(const char* utf8From, const char* utf8To) override
    {
        // Without the flush the rename could reach the disk before the data, leaving an empty file.
        if (const int error = syncPath(utf8From, false))
            return error;
        return ::rename(utf8From, utf8To) == 0 ? 0 : errno;
    }

    int readFileIdentity(const char* utf8Path, FileIdentity& identity) override
    {
        struct stat status {};
        if (::stat(utf8Path, &status) != 0)
            return errno;
        identity.device = std::uint64_t(status.st_dev);
        identity.fileNumber = std::uint64_t(status.st_ino);
        return 0;
    }

    int syncFileData(const char* utf8Path) override { return syncPath(utf8Path, false); }

    int syncFolder(const char* utf8Path) override { return syncPath(utf8Path, true); }
};

} // namespace

template <>
IFileSystem& CServiceSlot<IFileSystem>::realBackend() noexcept
{
    static CPosixFileSystem backend;
    return backend;
}

int getUserConfigFolder(std::string& utf8Path)
{
    utf8Path.clear();
    // A relative value is to be ignored (XDG base directory rules).
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string path;
    if (configHome && configHome[0] == '/') {
        path = configHome;
    } else {
        const int error = homeFolder(path);
        if (error != 0)
            return error;
        path += "/.config";
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    utf8Path = std::move(path);
    return 0;
}

int queryNameLengthLimit(const char* utf8Folder)
{
    constexpr long kCommonNameMax = 255;
    const long limit = ::pathconf(utf8Folder, _PC_NAME_MAX);
    return int(limit > 0 ? limit : kCommonNameMax);
}

int getCurrentFolder(std::string& utf8Path)
{
    utf8Path.clear();
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return errno;
        buffer.resize(buffer.size() * 2);
    }
    utf8Path = buffer.data();
    return 0;
}

} // namespace qlx
