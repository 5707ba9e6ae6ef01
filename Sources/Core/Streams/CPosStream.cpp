/*
 * Narrows the 64-bit position and size of a stream to 32 bits, on top of the virtual getPosition()
 * and getSize() that the concrete stream supplies.
 */
#include "Core/Streams/CPosStream.h"

#include "Core/Errors/CErrorChain.h"

namespace qlx {

namespace {

constexpr std::int64_t maxInt32Value = 0x7FFFFFFF;

// 2147483647 passes, 2147483648 and -1 do not.
bool fitsInt32(std::int64_t value) { return value >= 0 && value <= maxInt32Value; }

} // namespace

CErrorChain* CPosStream::getPositionInt(std::int32_t& position)
{
    // Read into a local first, so that the caller's variable changes only after both the call and
    // the range check succeed.
    std::int64_t wide = 0;
    if (CErrorChain* error = getPosition(wide))
        return QLX_PASS(error);
    if (!fitsInt32(wide))
        return QLX_ERROR("@qlxstr_CPosStream_getPositionInt_Greater2GB The size of the stream is above allowed 2 GB.");
    position = static_cast<std::int32_t>(wide);
    return nullptr;
}

CErrorChain* CPosStream::getSizeInt(std::int32_t& byteCount)
{
    std::int64_t wide = 0;
    if (CErrorChain* error = getSize(wide))
        return QLX_PASS(error);
    if (!fitsInt32(wide))
        return QLX_ERROR("@qlxstr_CPosStream_getSizeInt_Greater2GB The size of the stream is above allowed 2 GB.");
    byteCount = static_cast<std::int32_t>(wide);
    return nullptr;
}

} // namespace qlx
