#include "Core/Streams/CInputStream.h"

#include <algorithm>

namespace qlx {

namespace {

// The largest piece the default skip reads at once.
constexpr std::int32_t maxSkipPieceByteCount = 32768;

} // namespace

const std::uint8_t* CInputStream::getDataPtr() { return nullptr; }

CErrorChain* CInputStream::skip(std::int32_t byteCount)
{
    if (byteCount <= 0)
        return nullptr;
    CInlineBuf<std::uint8_t> scratch;
    scratch.allocate(std::min(byteCount, maxSkipPieceByteCount));
    for (std::int32_t remaining = byteCount; remaining > 0;) {
        const std::int32_t pieceCount = std::min(remaining, maxSkipPieceByteCount);
        if (CErrorChain* error = read(scratch.data(), pieceCount))
            return QLX_PASS(error);
        remaining -= pieceCount;
    }
    return nullptr;
}

CErrorChain* CInputStream::readStreamed(void* buffer, std::int32_t& byteCount)
{
    if (CErrorChain* error = read(buffer, byteCount))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
