// Cue points of RIFF WAVE and RF64 files: the "cue " chunk makes the mFile.markers, the "labl" and
// "ltxt" items of a LIST "adtl" chunk give them labels and region lengths.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

namespace qlx {

namespace {

constexpr std::int64_t cuePointBytes = 24;
constexpr std::int64_t cueIdBytes = 4;
constexpr std::int64_t ltxtFixedBytes = 12; // id, sample length, purpose

} // namespace

CWaveMarker* CWaveHeaderReader::findMarker(std::uint32_t id) const
{
    for (CWaveMarker* marker : mFile.markers)
        if (std::uint32_t(marker->id) == id)
            return marker;
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readWAVEcue(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t pointCount = 0;
    if (CErrorChain* error = readFields32(left, pointCount))
        return QLX_PASS(error);
    // The chunk's size bounds the count: a point that does not fit fails.
    for (std::uint32_t point = 0; point < pointCount; ++point) {
        if (CErrorChain* error = checkDataLeft(left, cuePointBytes))
            return QLX_PASS(error);
        std::uint32_t id = 0, position = 0, chunkId = 0, blockStart = 0, sampleOffset = 0;
        CErrorChain* error = mInput.read32(id);
        if (!error)
            error = mInput.read32(position);
        if (!error)
            error = mInput.read32(chunkId);
        if (!error)
            error = mInput.skip(4); // the chunk start
        if (!error)
            error = mInput.read32(blockStart);
        if (!error)
            error = mInput.read32(sampleOffset);
        if (error)
            return QLX_PASS(error);
        // Only points into the sample data are kept.
        if (chunkId != kDataChunkId)
            continue;
        CWaveMarker* marker = mFile.markers.addNew();
        marker->id = id;
        marker->position = position;
        marker->chunkId = chunkId;
        marker->blockStart = blockStart;     // bytes until the opening divides it
        marker->sampleOffset = sampleOffset; // frames
    }
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readWAVEListADTLlabl(std::int64_t itemSize)
{
    std::int64_t left = itemSize;
    if (CErrorChain* error = checkDataLeft(left, cueIdBytes))
        return QLX_PASS(error);
    // A text of one byte at most can only be the NUL of an empty label.
    if (left <= 1)
        return nullptr;
    std::uint32_t id = 0;
    if (CErrorChain* error = mInput.read32(id))
        return QLX_PASS(error);
    CWaveMarker* marker = findMarker(id);
    if (!marker)
        return nullptr;
    if (left > CWaveFile::maxTextBytes)
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEListADTLlabl_StringTooLong Invalid or unsupported textual string "
                         "detected (l=%1).",
                         (long long)left);
    if (CErrorChain* error = readText(marker->label, std::int32_t(left)))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readWAVEListADTLltxt(std::int64_t itemSize)
{
    std::int64_t left = itemSize;
    if (CErrorChain* error = checkDataLeft(left, ltxtFixedBytes))
        return QLX_PASS(error);
    if (left <= 1)
        return nullptr;
    std::uint32_t id = 0, sampleLength = 0, purpose = 0;
    CErrorChain* error = mInput.read32(id);
    if (!error)
        error = mInput.read32(sampleLength);
    if (!error)
        error = mInput.read32(purpose);
    if (error)
        return QLX_PASS(error);
    if (purpose != kRegionPurpose)
        return nullptr;
    if (CWaveMarker* marker = findMarker(id))
        marker->length = sampleLength;
    return nullptr;
}

} // namespace qlx
