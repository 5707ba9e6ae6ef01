// File identity on POSIX systems: the device and inode numbers of stat.
#include "Platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace qlx {

int readFileIdentity(const char* utf8Path, FileIdentity& identity)
{
    struct stat status {};
    if (stat(utf8Path, &status) != 0)
        return errno;
    identity.device = std::uint64_t(status.st_dev);
    identity.fileNumber = std::uint64_t(status.st_ino);
    return 0;
}

} // namespace qlx
