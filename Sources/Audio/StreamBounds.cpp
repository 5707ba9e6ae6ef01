/*
 * Tests a count against the bytes a stream can still supply, so that a damaged count fails before
 * memory is reserved for it.
 */
#include "Audio/StreamBounds.h"

#include "Core/Streams/CPosStream.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

namespace {

std::int64_t bytesLeftIn(CInputStream& stream)
{
    auto* positioned = dynamic_cast<CPosStream*>(&stream);
    std::int64_t position = 0;
    std::int64_t size = 0;
    if (!positioned || discardError(positioned->getPosition(position)) || discardError(positioned->getSize(size)))
        return maxRecordByteCount;
    // A position at or past the end leaves zero bytes, not a negative number.
    return size > position ? size - position : 0;
}

} // namespace

CErrorChain* checkStreamCount(CInputStream& stream, std::int64_t count, std::int64_t itemByteCount)
{
    if (count < 0)
        return QLX_ERROR("@qlxstr_checkStreamCount_Negative Invalid count %1 in stream.", static_cast<long long>(count));
    const std::int64_t bytesLeft = bytesLeftIn(stream);
    // Dividing avoids overflow in count times itemByteCount. With 10 bytes left and 4-byte items,
    // 2 pass and 3 fail.
    if (itemByteCount > 0 && count > bytesLeft / itemByteCount)
        return QLX_ERROR("@qlxstr_checkStreamCount_TooLarge Count %1 exceeds the %2 bytes left in the stream.",
                         static_cast<long long>(count), static_cast<long long>(bytesLeft));
    return nullptr;
}

} // namespace qlx
