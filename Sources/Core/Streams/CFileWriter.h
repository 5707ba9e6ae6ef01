// A positioned output stream over a file: every write goes to the operating system at once (no
// buffer of its own); on request the system starts writing the data to the disk as it comes. One
// thread at a time.
#pragma once

#include "Core/Streams/CFileBase.h"
#include "Core/Streams/CPosOutputStream.h"

namespace qlx {

class CFileWriter : public CPosOutputStream, public CFileBase {
public:
    CFileWriter() = default; // opens nothing

    // Opens the file of that path for writing, after closing the file held (a close failure is
    // returned and nothing is opened). Rewriting (appending false) creates the file or empties an
    // existing one; appending keeps an existing file's content and starts writing at its end.
    // Every name is a path: "*" and "*e" are files of those names, never a standard stream.
    [[nodiscard]] CErrorChain* open(const CFlexString& name, bool appending = false);
    // Creates a new file of that path, never opening one that exists (nor a symbolic link): a
    // temporary file of ours is nobody else's. isNameTaken tells that the name was taken, for
    // which the caller picks another; a failure's system error code goes to errorCode when given.
    [[nodiscard]] CErrorChain* create(const CFlexString& name, bool& isNameTaken, int* errorCode = nullptr);
    // The process's standard output or standard error, named "stdout" or "stderr" in messages.
    // Closing the stream leaves the process's own standard stream open.
    [[nodiscard]] CErrorChain* openStandardOutput();
    [[nodiscard]] CErrorChain* openStandardError();

    // After every byteCount bytes written the system is asked to start writing the file's data to
    // the disk, so that a final sync finds little left and the disk works while the caller
    // computes (0, as at construction: never). Kept over open and close.
    void setWritebackStep(std::int64_t byteCount) { mWritebackStep = byteCount; }

    // Fewer bytes taken than given fails (WriteErrorCount, or WriteError with the system's code).
    [[nodiscard]] CErrorChain* write(const void* buffer, std::int32_t byteCount) override;

private:
    [[nodiscard]] CErrorChain* openStandard(StandardStream stream, const char* name);
    [[nodiscard]] CErrorChain* openHandle(const CFlexString& name, const char* modeWord, int code, FileHandle handle);

    std::int64_t mWritebackStep = 0;
    std::int64_t mBytesSinceWriteback = 0; // written since the open or the last writeback started
};

} // namespace qlx
