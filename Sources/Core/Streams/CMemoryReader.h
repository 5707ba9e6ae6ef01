// A positioned input stream over bytes in memory that it does not own; they must outlive the
// reader and stay unchanged while it is in use. Counts and positions are 32-bit: the content stays
// below 2 GB. Used by one thread at a time.
#pragma once

#include "Core/Streams/CPosInputStream.h"

namespace qlx {

class CMemoryReader : public CPosInputStream {
public:
    CMemoryReader(const void* data, std::int32_t byteCount);
    explicit CMemoryReader(const CInlineBuf<std::uint8_t>& bytes);

    // Reads and skips within the bytes; a count beyond the end (or negative) fails with the
    // position unchanged.
    [[nodiscard]] CErrorChain* skip(std::int32_t byteCount) override;
    [[nodiscard]] CErrorChain* read(void* buffer, std::int32_t byteCount) override;
    // Delivers what is left of byteCount bytes; never fails.
    [[nodiscard]] CErrorChain* readStreamed(void* buffer, std::int32_t& byteCount) override;

    [[nodiscard]] CErrorChain* getPosition(std::int64_t& position) override;
    // Fails for a position outside 0 to the size, with the position unchanged.
    [[nodiscard]] CErrorChain* setPosition(std::int64_t position) override;
    [[nodiscard]] CErrorChain* getSize(std::int64_t& byteCount) override;

protected:
    bool hasRoomFor(std::int32_t byteCount) const;

    const std::uint8_t* mData;
    std::int32_t mSize;
    std::int32_t mPosition = 0;
};

} // namespace qlx
