/*
 * Turns Wave64 GUIDs into the chunk numbers RIFF files use, so that one switch in the chunk walk
 * serves both containers, and keeps the byte budget that stops reads at a chunk's or form's end.
 */
#include "Other/WaveFile/RiffChunks.h"

#include <cstring>

namespace qlx {

bool isSameGUID(const CWaveGUID& first, const CWaveGUID& second)
{
    return first.data1 == second.data1 && first.data2 == second.data2 && first.data3 == second.data3 &&
        std::memcmp(first.data4, second.data4, sizeof(first.data4)) == 0;
}

// Does not charge its 16 bytes to a budget, so the chunk walk calls checkDataLeft first. After an
// error guid may be partly filled.
CErrorChain* readGUID(CInputStream& stream, CWaveGUID& guid)
{
    CErrorChain* error = stream.read32(guid.data1);
    if (!error)
        error = stream.read16(guid.data2);
    if (!error)
        error = stream.read16(guid.data3);
    if (!error)
        error = stream.read(guid.data4, sizeof(guid.data4));
    return error ? QLX_PASS(error) : nullptr;
}

std::uint64_t chunkIdFromW64Guid(const CWaveGUID& guid)
{
    static constexpr struct {
        const CWaveGUID& guid;
        std::uint64_t chunkId;
    } kKnownChunks[] = {
        {kW64FmtGuid, kFmtChunkId},
        {kW64DataGuid, kDataChunkId},
        {kW64BextGuid, kBextChunkId},
        {kW64SummaryListGuid, kW64SummaryListChunkId},
        {kW64MarkerGuid, kW64MarkerChunkId},
    };
    for (const auto& known : kKnownChunks)
        if (isSameGUID(guid, known.guid))
            return known.chunkId;
    // The walk has no case for this value, so it logs the chunk and seeks past it.
    return kUnknownChunkId;
}

CErrorChain* checkDataLeft(std::int64_t& left, std::int64_t requiredBytes)
{
    // A Wave64 chunk size of 20 gives a body of 20 - 24 = -4; without the first test, left would
    // grow by 4.
    if (requiredBytes < 0 || requiredBytes > left)
        return QLX_ERROR("@qlxstr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                         left, requiredBytes);
    left -= requiredBytes;
    return nullptr;
}

} // namespace qlx
