// CResourceReader: the stream that opens a resource by name, the embedded resource of exactly that
// name first and, for development only, a file of that name when no resource has it. Owns its
// inner stream (a CMemoryReaderStatic over the embedded bytes, or a CFileReader). One thread at a
// time; readers over the same embedded bytes are independent.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Core/Streams/CPosInputStream.h"

namespace qlx {

class CResourceReader : public CPosInputStream {
public:
    CResourceReader() = default; // open nothing yet: every operation fails until open
    ~CResourceReader() override;
    CResourceReader(const CResourceReader&) = delete;
    CResourceReader& operator=(const CResourceReader&) = delete;

    // (Re)opens on the resource or file of that name. A file is read as it is: whoever reads it
    // checks it as strictly as the embedded bytes. A failed file open keeps the unopened reader.
    [[nodiscard]] CErrorChain* open(const CFlexString& name);

    // The inner stream's operations, its errors with this reader's location line added.
    const std::uint8_t* getDataPtr() override;
    [[nodiscard]] CErrorChain* skip(std::int32_t byteCount) override;
    [[nodiscard]] CErrorChain* read(void* buffer, std::int32_t byteCount) override;
    [[nodiscard]] CErrorChain* readStreamed(void* buffer, std::int32_t& byteCount) override;
    [[nodiscard]] CErrorChain* getPosition(std::int64_t& position) override;
    [[nodiscard]] CErrorChain* setPosition(std::int64_t position) override;
    [[nodiscard]] CErrorChain* getSize(std::int64_t& byteCount) override;

private:
    [[nodiscard]] CErrorChain* notOpen() const;

    CPosInputStream* mInner = nullptr; // owned
};

} // namespace qlx
