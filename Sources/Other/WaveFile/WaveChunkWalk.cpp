// The chunk walk of RIFF WAVE, RF64 (EBU Tech 3306) and Wave64 files: one forward pass over the
// chunk headers that hands each known chunk to its reader and notes where the samples lie.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/RiffChunks.h"

#include <algorithm>

namespace qlx {
namespace {

// Whether the 8 bytes at offset are there and make the header of an empty "data" chunk.
CErrorChain* findEmptyDataChunk(CPosInputStream& input, std::int64_t offset, bool& isFound)
{
    isFound = false;
    std::int64_t streamBytes = 0;
    if (CErrorChain* error = input.getSize(streamBytes))
        return QLX_PASS(error);
    if (offset + kRiffChunkHeaderBytes > streamBytes)
        return nullptr;
    std::uint32_t chunkId = 0;
    std::uint32_t bodySize = 0;
    CErrorChain* error = input.setPosition(offset);
    if (!error)
        error = input.read32(chunkId);
    if (!error)
        error = input.read32(bodySize);
    if (error)
        return QLX_PASS(error);
    isFound = chunkId == kDataChunkId && bodySize == 0;
    return nullptr;
}

} // namespace

CErrorChain* CWaveFile::readWAVE(std::int64_t& formLeft)
{
    if (isWave64) {
        CWaveGUID formType;
        if (CErrorChain* error = checkDataLeft(formLeft, kGUIDBytes))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(*input, formType))
            return QLX_PASS(error);
        if (!isSameGUID(formType, kW64WaveGuid))
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE64 header.");
        parsePos += kGUIDBytes;
    } else {
        std::uint32_t formType = 0;
        if (CErrorChain* error = checkDataLeft(formLeft, 4))
            return QLX_PASS(error);
        if (CErrorChain* error = input->read32(formType))
            return QLX_PASS(error);
        if (formType != kWaveFormType)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE header ('%1').", formType);
        parsePos += 4;
    }

    // Up to 8 bytes behind the last chunk are tolerated.
    while (formLeft > 8) {
        std::uint64_t chunkId = 0;
        std::int64_t bodySize = 0;
        std::int64_t nextHeaderOffset = 0;
        if (CErrorChain* error = readChunkHeader(formLeft, chunkId, bodySize, nextHeaderOffset, false))
            return QLX_PASS(error);

        CErrorChain* error = nullptr;
        switch (chunkId) {
        case kFmtChunkId:
            error = readWAVEFormat(bodySize);
            break;
        case kDataChunkId:
            dataSeen = true;
            dataOffset = parsePos;
            dataSize = bodySize;
            break;
        case kDs64ChunkId: {
            std::int64_t ds64RiffSize = 0;
            error = readWAVEds64(bodySize, ds64RiffSize, dataSize);
            if (error)
                break;
            ds64Seen = true;
            if (useDs64Sizes) {
                // The form now ends where the 64-bit RIFF size says; a size below what was
                // already walked ends the walk. What was walked is measured from the position,
                // as formLeft no longer counts from the RIFF size once an earlier "ds64" set it.
                const std::int64_t walked = nextHeaderOffset - kRiffChunkHeaderBytes;
                formLeft = ds64RiffSize < walked ? 0 : std::min(ds64RiffSize, kMaxFormBytes) - walked;
            }
            break;
        }
        case kBextChunkId:
            error = readWAVEbext(bodySize);
            break;
        case kListChunkId:
            error = readWAVELIST(bodySize);
            break;
        case kCueChunkId:
            error = readWAVEcue(bodySize);
            break;
        case kSmplChunkId:
            error = readWAVEsmpl(bodySize);
            break;
        // A RIFF chunk whose id bytes happen to make these numbers is no Wave64 chunk.
        case kW64SummaryListChunkId:
            if (isWave64)
                error = readW64SummaryList(bodySize);
            break;
        case kW64MarkerChunkId:
            if (isWave64)
                error = readW64Marker(bodySize);
            break;
        default:
            // Every other chunk is passed over by the seek below.
            break;
        }
        if (error)
            return QLX_PASS(error);

        parsePos = nextHeaderOffset;
        // No seek behind the last chunk: its pad or alignment bytes may be missing at the end of
        // the file, and a memory stream refuses positions beyond its end.
        if (formLeft > 8)
            if (CErrorChain* error = input->setPosition(parsePos))
                return QLX_PASS(error);
    }

    // Exactly one RIFF header left: the empty data chunk of a file without samples, or 8 bytes
    // that some writers count too many and need not be in the file.
    if (!isWave64 && !useDs64Sizes && formLeft == kRiffChunkHeaderBytes) {
        bool isEmptyData = false;
        if (CErrorChain* error = findEmptyDataChunk(*input, parsePos, isEmptyData))
            return QLX_PASS(error);
        if (isEmptyData) {
            dataSeen = true;
            dataOffset = parsePos + kRiffChunkHeaderBytes;
            dataSize = 0;
        }
    }

    if (useDs64Sizes && !ds64Seen)
        formatSeen = false;
    return nullptr;
}

CErrorChain* CWaveFile::readChunkHeader(std::int64_t& containerLeft, std::uint64_t& chunkId, std::int64_t& bodySize,
                                        std::int64_t& nextHeaderOffset, bool countPadByte)
{
    if (isWave64) {
        CWaveGUID chunkGuid;
        std::uint64_t chunkSize = 0;
        if (CErrorChain* error = checkDataLeft(containerLeft, kW64ChunkHeaderBytes))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(*input, chunkGuid))
            return QLX_PASS(error);
        if (CErrorChain* error = input->read64(chunkSize))
            return QLX_PASS(error);
        parsePos += kW64ChunkHeaderBytes;
        // A size below the header's own 24 bytes gives a negative body, which the guard refuses.
        bodySize = std::int64_t(chunkSize - std::uint64_t(kW64ChunkHeaderBytes));
        if (CErrorChain* error = checkDataLeft(containerLeft, bodySize))
            return QLX_PASS(error);
        nextHeaderOffset = parsePos + bodySize;
        const std::int64_t alignmentBytes = (kW64Alignment - bodySize % kW64Alignment) % kW64Alignment;
        // Writers often leave out the alignment of the last chunk, with a file size to match.
        containerLeft -= std::min(alignmentBytes, containerLeft);
        nextHeaderOffset += alignmentBytes;
        chunkId = chunkIdFromW64Guid(chunkGuid);
        return nullptr;
    }

    std::uint32_t riffChunkId = 0;
    std::uint32_t riffBodySize = 0;
    if (CErrorChain* error = checkDataLeft(containerLeft, kRiffChunkHeaderBytes))
        return QLX_PASS(error);
    if (CErrorChain* error = input->read32(riffChunkId))
        return QLX_PASS(error);
    if (CErrorChain* error = input->read32(riffBodySize))
        return QLX_PASS(error);
    chunkId = riffChunkId;
    bodySize = riffBodySize;
    if (useDs64Sizes && riffChunkId == kDataChunkId) {
        if (!ds64Seen)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_DS64ChunkNotFound The required 'ds64' chunk not found "
                             "when loading sample data.");
        bodySize = dataSize;
    }
    parsePos += kRiffChunkHeaderBytes;
    if (CErrorChain* error = checkDataLeft(containerLeft, bodySize))
        return QLX_PASS(error);
    nextHeaderOffset = parsePos + bodySize;
    if (bodySize % 2 != 0) {
        if (countPadByte) {
            if (CErrorChain* error = checkDataLeft(containerLeft, 1))
                return QLX_PASS(error);
        } else {
            // The form counts pad bytes too, except a missing one at its very end.
            containerLeft -= std::min<std::int64_t>(1, containerLeft);
        }
        nextHeaderOffset += 1;
    }
    return nullptr;
}

CErrorChain* CWaveFile::readWAVEds64(std::int64_t bodySize, std::int64_t& riffSize, std::int64_t& ds64DataSize)
{
    constexpr std::int64_t kSizesBytes = 16;
    if (CErrorChain* error = checkDataLeft(bodySize, kSizesBytes))
        return QLX_PASS(error);
    std::uint32_t halves[4];
    for (std::uint32_t& half : halves)
        if (CErrorChain* error = input->read32(half))
            return QLX_PASS(error);
    riffSize = std::int64_t(std::uint64_t(halves[1]) << 32 | halves[0]);
    ds64DataSize = std::int64_t(std::uint64_t(halves[3]) << 32 | halves[2]);
    return nullptr;
}

} // namespace qlx
