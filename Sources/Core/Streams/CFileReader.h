// A positioned input stream over a file: every call goes to the operating system at once (no
// buffer of its own). One thread at a time.
#pragma once

#include "Core/Streams/CFileBase.h"
#include "Core/Streams/CPosInputStream.h"

namespace qlx {

class CFileReader : public CPosInputStream, public CFileBase {
public:
    CFileReader() = default; // opens nothing

    // Opens the file of that path for reading, after closing the file held (a close failure is
    // returned and nothing is opened). The file must exist. With writable, the file is opened
    // for reading and writing and created when missing. Every name is a path: "*" is a file
    // named "*", never the standard input.
    [[nodiscard]] CErrorChain* open(const CFlexString& name, bool writable = false);
    // The process's standard input, named "stdin" in messages.
    [[nodiscard]] CErrorChain* openStandardInput();

    // Moves the position by byteCount (negative moves back); beyond the end is no failure, the
    // next read reports it.
    [[nodiscard]] CErrorChain* skip(std::int32_t byteCount) override;
    // Fewer bytes than asked fails (ReadBeyondEnd); the bytes read are in the buffer and the
    // position has moved past them.
    [[nodiscard]] CErrorChain* read(void* buffer, std::int32_t byteCount) override;
    // byteCount becomes the number read: 0 at the end of the file, which is no failure.
    [[nodiscard]] CErrorChain* readStreamed(void* buffer, std::int32_t& byteCount) override;

private:
    [[nodiscard]] CErrorChain* openHandle(const CFlexString& name, int code, FileHandle handle);
};

} // namespace qlx
