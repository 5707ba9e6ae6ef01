// Arbitrary bytes as a compressed record in both forms (the expected id taken from the bytes, so
// the header checks are reached), through the inflating stream, and as a string. Nothing may
// crash, hang or reserve memory beyond what the record kind can hold.
#include "Core/Streams/CInputZipStream.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qlx;

namespace {

constexpr int maxInflatePieces = 256;
constexpr int inflatePieceByteCount = 4096;

void readRecords(const std::uint8_t* data, std::int32_t byteCount)
{
    std::int32_t id = 0;
    if (byteCount >= 4)
        std::memcpy(&id, data, sizeof(id));
    CInlineBuf<std::uint8_t> out;
    {
        CMemoryReader reader(data, byteCount);
        if (!discardError(reader.readCompressedData(out, id))) {
            CMemoryReader payload(out);
            CFlexString text;
            discardError(payload.readString(text));
        }
    }
    {
        CMemoryReader reader(data, byteCount);
        while (!discardError(reader.readCompressedDataLZ4(out, id))) {
        }
    }
    {
        CMemoryReaderStatic reader(data, byteCount);
        while (!discardError(reader.readCompressedDataLZ4(out, id))) {
        }
    }
}

void inflateStream(const std::uint8_t* data, std::int32_t byteCount)
{
    CMemoryReader reader(data, byteCount);
    CInputZipStream inflater;
    if (discardError(inflater.open(reader)))
        return;
    std::uint8_t piece[inflatePieceByteCount];
    for (int index = 0; index < maxInflatePieces; ++index)
        if (discardError(inflater.read(piece, sizeof(piece))))
            break;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const auto byteCount = static_cast<std::int32_t>(size);
    readRecords(data, byteCount);
    inflateStream(data, byteCount);
    CMemoryReader reader(data, byteCount);
    CFlexString text;
    discardError(reader.readString(text));
    return 0;
}
