// What the file streams share: the operating-system handle, the file's name for messages, the
// position operations and closing. The streams keep no buffer: every read, write and seek goes
// to the system at once, so callers hand over large blocks. A stream is used by one thread at a
// time; other streams and programs may read and write the same file meanwhile.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Core/Streams/CPosStream.h"
#include "Platform/FileHandle.h"

namespace qlx {

class CFileBase : public virtual CPosStream {
public:
    CFileBase() = default;
    // Closes the file; a failure goes to the debug log.
    ~CFileBase() override;
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    // 64-bit positions from the start of the file; setPosition may move beyond the end.
    [[nodiscard]] CErrorChain* getPosition(std::int64_t& position) override;
    [[nodiscard]] CErrorChain* setPosition(std::int64_t position) override;
    [[nodiscard]] CErrorChain* getSize(std::int64_t& byteCount) override;

    // The file held open, whatever has happened to its name since it was opened.
    [[nodiscard]] CErrorChain* getIdentity(FileIdentity& identity);

    // Nothing to report when no file is open. Otherwise the stream counts as closed whatever
    // happens; on failure it keeps the name for the message.
    [[nodiscard]] CErrorChain* close();

    bool isOpen() const { return mHandle != FileHandle::invalid; }
    // The name given to open ("stdin", "stdout", "stderr" for a standard stream); empty after a
    // successful close.
    const CFlexString& getFileName() const { return mFileName; }
    // The name the messages of the open file give from now on: a work file's, the file it becomes.
    void setShownName(const CFlexString& name) { mFileName = name; }

protected:
    // For the streams' open: the name for messages, then the handle (invalid after a failure).
    void setFileName(const CFlexString& name) { mFileName = name; }
    void setHandle(FileHandle handle) { mHandle = handle; }
    FileHandle getHandle() const { return mHandle; }

private:
    FileHandle mHandle = FileHandle::invalid;
    CFlexString mFileName;
};

} // namespace qlx
