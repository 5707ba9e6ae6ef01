// Folder listing on POSIX: opendir/readdir, with fstatat for the kind where d_type is unknown or
// a symbolic link.
#include "Platform/FolderSearch.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace qlx {

namespace {

CFolderSearch::EntryKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return CFolderSearch::EntryKind::file;
    if (S_ISDIR(mode))
        return CFolderSearch::EntryKind::folder;
    return CFolderSearch::EntryKind::other;
}

// The type readdir delivers settles most entries without a system call; only links and DT_UNKNOWN
// go on to fstatat.
CFolderSearch::EntryKind kindOf(DIR* folder, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG: return CFolderSearch::EntryKind::file;
    case DT_DIR: return CFolderSearch::EntryKind::folder;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return CFolderSearch::EntryKind::other;
    }
    struct stat status;
    // The name is looked up relative to the open folder, not the process's current one. An entry
    // deleted since readdir becomes other, and the listing goes on.
    if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return CFolderSearch::EntryKind::other;
    if (!S_ISLNK(status.st_mode))
        return kindOfMode(status.st_mode);
    // A link counts as the file it names; a link to a folder is never entered.
    if (::fstatat(::dirfd(folder), entry.d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
        return CFolderSearch::EntryKind::other;
    return CFolderSearch::EntryKind::file;
}

} // namespace

CFolderSearch::~CFolderSearch()
{
    close();
}

int CFolderSearch::open(const char* utf8Folder)
{
    // Ends an earlier listing first, so one object can list several folders in turn; if opendir
    // then fails, next returns EBADF.
    close();
    DIR* folder = ::opendir(utf8Folder);
    if (!folder)
        return errno;
    mFolder = folder;
    return 0;
}

int CFolderSearch::next(Entry& entry, bool& hasEntry)
{
    hasEntry = false;
    DIR* folder = static_cast<DIR*>(mFolder);
    if (!folder)
        return EBADF;
    // readdir returns null both at the end and on failure, and leaves errno alone at the end:
    // cleared here, 0 means the end.
    errno = 0;
    const dirent* found = ::readdir(folder);
    if (!found)
        return errno;
    // Points into the stream's own storage, which a later readdir or closedir invalidates.
    entry.name = found->d_name;
    entry.kind = kindOf(folder, *found);
    entry.isHidden = found->d_name[0] == '.';
    hasEntry = true;
    return 0;
}

void CFolderSearch::close()
{
    if (mFolder)
        ::closedir(static_cast<DIR*>(mFolder));
    // Null keeps the destructor from closing the stream twice after an explicit close.
    mFolder = nullptr;
}

} // namespace qlx
