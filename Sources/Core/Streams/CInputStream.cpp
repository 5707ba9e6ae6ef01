#include "Core/Streams/CInputStream.h"

#include <algorithm>

namespace qlx {

namespace {

// The largest piece the default skip reads at once.
constexpr std::int32_t maxSkipPieceByteCount = 32768;
// A growing read starts at up to 1 MB and doubles as bytes arrive, so a false count reserves
// little more than the bytes really there, while every block of up to 1 MB still gets one
// allocation of its exact size.
constexpr std::int32_t firstGrowingByteCount = 1 << 20;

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

CErrorChain* CInputStream::readGrowing(CInlineBuf<std::uint8_t>& out, std::int32_t byteCount)
{
    out.allocate(std::min(byteCount, firstGrowingByteCount));
    std::int32_t filledCount = 0;
    while (filledCount < byteCount) {
        if (filledCount == out.size())
            out.resize(static_cast<std::int32_t>(std::min<std::int64_t>(byteCount, 2 * std::int64_t(out.size()))));
        const std::int32_t pieceCount = out.size() - filledCount;
        if (CErrorChain* error = read(out.data() + filledCount, pieceCount)) {
            out.allocate(0);
            return QLX_PASS(error);
        }
        filledCount += pieceCount;
    }
    return nullptr;
}

} // namespace qlx
