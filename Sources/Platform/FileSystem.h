// Names in the file system: folders, deleting and moving files, the user's settings folder.
// Paths are UTF-8; results are system error codes (errno values, 0 = success). Any thread.
#pragma once

#include <string>

namespace qlx {

// True when the path names a folder (a symbolic link to a folder counts).
bool isFolder(const char* utf8Path);
// Creates one folder; EEXIST when the name is taken.
[[nodiscard]] int createFolder(const char* utf8Path);
[[nodiscard]] int deleteFile(const char* utf8Path);
// Moves or renames a file and never replaces an existing target (EEXIST); the source stays
// where it was on every failure.
[[nodiscard]] int moveFileNoReplace(const char* utf8From, const char* utf8To);
// Puts the file utf8From in the place of utf8To in one step, replacing an existing target: a
// reader sees the old file or the new one, never a mix or nothing. The new file's data reach the
// disk first, so a crash right after the replacement keeps them. Both lie in one file system.
[[nodiscard]] int replaceFile(const char* utf8From, const char* utf8To);
// The user's settings folder ($XDG_CONFIG_HOME, else ~/.config), which may not exist yet; no
// final "/".
[[nodiscard]] int getUserConfigFolder(std::string& utf8Path);

} // namespace qlx
