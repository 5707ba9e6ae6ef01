#include "Audio/RecordWriter.h"

#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

CErrorChain* writeCompressedRecord(COutputStream& target, const CWriteSeqBuffer& content, std::int32_t id)
{
    const std::int32_t byteCount = content.getSize();
    const std::int32_t maxByteCount = maxRecordByteCountFor(id);
    if (byteCount > maxByteCount)
        return QLX_ERROR("@qlxstr_writeCompressedRecord_DataTooLarge Data of %1 bytes too large for a compressed record "
                         "(at most %2).",
                         byteCount, maxByteCount);
    // The header's fields little-endian as they lie in memory, as the readers take them.
    std::int32_t header[3] = {id, byteCount, 0};
    header[2] = computeRecordHeaderCheck(reinterpret_cast<const std::uint8_t*>(&header[1]), 4);
    if (CErrorChain* error = target.write(header, sizeof(header)))
        return QLX_PASS(error);
    COutputZipStream deflater;
    if (CErrorChain* error = deflater.open(target, recordZlibLevel))
        return QLX_PASS(error);
    if (CErrorChain* error = content.writeTo(deflater))
        return QLX_PASS(error);
    if (CErrorChain* error = deflater.close())
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
