// Operating-system files for the file streams: open, read, write, seek, size and close.
// Every operation returns a system error code (an errno value, 0 = success) for the caller's
// message. Reads and writes move the whole count unless the file ends or the system fails, so
// callers see no short transfers. Any thread; one handle is used by one thread at a time.
#pragma once

#include "Platform/FileIdentity.h"

#include <cstdint>

namespace qlx {

enum class FileHandle : int { invalid = -1 };

enum class FileOpenMode {
    readExisting,    // read only; the file must exist
    readWriteCreate, // read and write; created when missing, kept otherwise
    writeTruncate,   // write only; created, or emptied when it exists
    writeKeep,       // write only; created when missing, content kept, position at the start
    createNew,       // write only; always a new file: EEXIST when the name is taken, even by a link
};

// The code of a name that is taken, for createNew (EEXIST).
inline constexpr int kErrorNameTaken = 17;

// The code of a name that holds something other than a file or a folder (a FIFO, a device, a
// socket), refused by the reading modes: reading it could wait for ever or never end. Not an
// errno value.
inline constexpr int kErrorNotRegularFile = -1;

enum class StandardStream { input, output, error };

enum class SeekOrigin { start, current, end };

// Opens a file by its UTF-8 path with the sequential-access hint, never waiting for a peer (a FIFO
// without a writer). Folders are refused (EISDIR); the reading modes refuse whatever is not a
// regular file (kErrorNotRegularFile).
[[nodiscard]] int openFile(const char* utf8Path, FileOpenMode mode, FileHandle& handle);
// A handle of its own on a standard stream of the process: closing it leaves the stream itself
// open. EBADF when the process has no such stream.
[[nodiscard]] int openStandardStream(StandardStream stream, FileHandle& handle);

// byteCount >= 0; bytesRead < byteCount only at the end of the file or with an error.
[[nodiscard]] int readFile(FileHandle handle, void* buffer, int32_t byteCount, int32_t& bytesRead);
// byteCount >= 0; bytesWritten < byteCount with an error (ENOSPC for a full disk), or without
// one when the file took nothing more.
[[nodiscard]] int writeFile(FileHandle handle, const void* bytes, int32_t byteCount, int32_t& bytesWritten);
// Positions beyond the end are allowed.
[[nodiscard]] int seekFile(FileHandle handle, int64_t byteOffset, SeekOrigin origin, int64_t& newPosition);
[[nodiscard]] int getFileSize(FileHandle handle, int64_t& byteCount);
// The file the handle has open, whatever has happened to its name since.
[[nodiscard]] int readFileIdentity(FileHandle handle, FileIdentity& identity);
// Writes the file's data through to the disk.
[[nodiscard]] int syncFileData(FileHandle handle);
// Starts writing the file's changed data to the disk and returns without waiting, so that a later
// sync finds little left. A hint: where the system or the file has no such writeback, nothing
// happens; a writeback that fails shows in that later sync.
void startFileWriteback(FileHandle handle);
// The handle is released whatever the result.
[[nodiscard]] int closeFile(FileHandle handle);

} // namespace qlx
