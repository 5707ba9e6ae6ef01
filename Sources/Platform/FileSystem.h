// Names in the file system: folders, deleting, moving and replacing files, the identity of the
// file behind a name, making data and names durable, the user's settings folder. Paths are UTF-8;
// results are system error codes (errno values, 0 = success). Any thread.
#pragma once

#include "Platform/CServiceSlot.h"
#include "Platform/FileIdentity.h"

#include <string>

namespace qlx {

// The code of a name that holds nothing (ENOENT, as on the system the program was made for).
inline constexpr int kErrorNoSuchFile = 2;

// The operations on names, behind the service slot so that tests can make them fail.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // True when the path names a folder (a symbolic link to a folder counts).
    virtual bool isFolder(const char* utf8Path) = 0;
    // True when the name itself is a symbolic link, whether or not what it names exists.
    virtual bool isSymbolicLink(const char* utf8Path) = 0;
    // Creates one folder; EEXIST when the name is taken.
    [[nodiscard]] virtual int createFolder(const char* utf8Path) = 0;
    [[nodiscard]] virtual int deleteFile(const char* utf8Path) = 0;
    // Moves or renames a file and never replaces an existing target (EEXIST); the source stays
    // where it was on every failure.
    [[nodiscard]] virtual int moveFileNoReplace(const char* utf8From, const char* utf8To) = 0;
    // Puts the file utf8From in the place of utf8To in one step, replacing an existing target: a
    // reader sees the old file or the new one, never a mix or nothing. The new file's data reach
    // the disk first, so a crash right after the replacement keeps them. Both lie in one file system.
    [[nodiscard]] virtual int replaceFile(const char* utf8From, const char* utf8To) = 0;
    // The file behind the name, following symbolic links; kErrorNoSuchFile when nothing is there.
    [[nodiscard]] virtual int readFileIdentity(const char* utf8Path, FileIdentity& identity) = 0;
    // Writes the file's data through to the disk.
    [[nodiscard]] virtual int syncFileData(const char* utf8Path) = 0;
    // Writes the folder's entries through to the disk: names made, moved or deleted in it last.
    [[nodiscard]] virtual int syncFolder(const char* utf8Path) = 0;
};

template <>
IFileSystem& CServiceSlot<IFileSystem>::realBackend() noexcept;

// The user's settings folder ($XDG_CONFIG_HOME, else ~/.config), which may not exist yet; no
// final "/".
[[nodiscard]] int getUserConfigFolder(std::string& utf8Path);

// The longest name, in bytes, that an entry of the folder may have (255 where the system cannot
// tell, as on most Linux file systems).
int queryNameLengthLimit(const char* utf8Folder);

// The process's current folder, absolute, without a final "/" (except the root "/").
[[nodiscard]] int getCurrentFolder(std::string& utf8Path);

} // namespace qlx
