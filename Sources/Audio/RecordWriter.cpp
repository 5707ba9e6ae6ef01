/*
 * Writes a header of three 32-bit fields, then the deflated content. The header precedes the
 * content and holds its unpacked size, so a counting pass runs first.
 */
#include "Audio/RecordWriter.h"

#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

namespace {

// Counts what is written to it and keeps nothing.
class CByteCounter : public COutputStream {
public:
    // Negative counts add nothing, and the 64-bit total can pass the int32 range without wrapping.
    CErrorChain* write(const void*, std::int32_t byteCount) override
    {
        mByteCount += byteCount > 0 ? byteCount : 0;
        return nullptr;
    }
    std::int64_t mByteCount = 0;
};

} // namespace

CErrorChain* writeCompressedRecord(COutputStream& target, std::int32_t id,
                                   const std::function<CErrorChain*(COutputStream&)>& writeForm)
{
    CByteCounter counter;
    if (CErrorChain* error = writeForm(counter))
        return QLX_PASS(error);
    const std::int32_t maxByteCount = maxRecordByteCountFor(id);
    // Checked before the narrowing to int32 below and before the target is touched.
    if (counter.mByteCount > maxByteCount)
        return QLX_ERROR(
            "@qlxstr_writeCompressedRecord_DataTooLarge Data of %1 bytes too large for a compressed record "
            "(at most %2).",
            counter.mByteCount, maxByteCount);
    // The header's fields little-endian as they lie in memory, as the readers take them.
    std::int32_t header[3] = {id, std::int32_t(counter.mByteCount), 0};
    // The check covers only the four bytes of the size field, so that field must be filled first.
    header[2] = computeRecordHeaderCheck(reinterpret_cast<const std::uint8_t*>(&header[1]), 4);
    if (CErrorChain* error = target.write(header, sizeof(header)))
        return QLX_PASS(error);
    COutputZipStream deflater;
    if (CErrorChain* error = deflater.open(target, recordZlibLevel))
        return QLX_PASS(error);
    if (CErrorChain* error = writeForm(deflater))
        return QLX_PASS(error);
    // Closing finishes the zlib stream, so its error must reach the caller too.
    if (CErrorChain* error = deflater.close())
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
