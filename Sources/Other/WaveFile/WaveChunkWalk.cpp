// The chunk walk of RIFF WAVE, RF64 (EBU Tech 3306) and Wave64 files: one forward pass over the
// chunk headers that hands each known chunk to its reader and notes where the samples lie.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

#include "Core/Errors/DebugLog.h"

#include <algorithm>
#include <string>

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

CErrorChain* CWaveHeaderReader::readHeader()
{
    mFile.isUnsigned8 = true;
    mFile.isLittleEndian = true;

    std::uint32_t signature = 0;
    if (CErrorChain* error = mInput.read32(signature))
        return QLX_PASS(error);
    if (signature == kRiffSignature || signature == kRf64Signature) {
        std::uint32_t riffSize = 0;
        if (CErrorChain* error = mInput.read32(riffSize))
            return QLX_PASS(error);
        mParsePos = 8;
        mUseDs64Sizes = signature == kRf64Signature && riffSize == kRf64SizeInDs64;
        std::int64_t formLeft = riffSize;
        if (CErrorChain* error = readWAVE(formLeft))
            return QLX_PASS(error);
    } else if (signature == kWave64Signature) {
        // "riff" alone is not enough: the whole 16-byte identifier must match.
        CWaveGUID riffGuid;
        if (CErrorChain* error = mInput.setPosition(0))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(mInput, riffGuid))
            return QLX_PASS(error);
        if (isSameGUID(riffGuid, kW64RiffGuid)) {
            std::uint64_t fileSize = 0;
            if (CErrorChain* error = mInput.read64(fileSize))
                return QLX_PASS(error);
            std::int64_t formLeft =
                std::int64_t(std::min<std::uint64_t>(fileSize, kMaxFormBytes)) - kW64FileHeaderBytes;
            mParsePos = kW64FileHeaderBytes;
            mIsWave64 = true;
            if (CErrorChain* error = readWAVE(formLeft))
                return QLX_PASS(error);
        }
    } else if (signature == kFormSignature) {
        if (CErrorChain* error = openAIFF())
            return QLX_PASS(error);
    } else {
        return QLX_ERROR("@qlxstr_CWaveFile_openFile_UnrecognizedFileType Unrecognized file type '%1'.", signature);
    }

    if (!mFormatSeen || !mDataSeen)
        return QLX_ERROR("@qlxstr_CWaveFile_openFile_InvalidFile File lacks recognized PCM sound data.");
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readWAVE(std::int64_t& formLeft)
{
    if (mIsWave64) {
        CWaveGUID formType;
        if (CErrorChain* error = checkDataLeft(formLeft, kGUIDBytes))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(mInput, formType))
            return QLX_PASS(error);
        if (!isSameGUID(formType, kW64WaveGuid))
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE64 header.");
        mParsePos += kGUIDBytes;
    } else {
        std::uint32_t formType = 0;
        if (CErrorChain* error = readFields32(formLeft, formType))
            return QLX_PASS(error);
        if (formType != kWaveFormType)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE header ('%1').", formType);
        mParsePos += 4;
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
            mDataSeen = true;
            mFile.dataOffset = mParsePos;
            mFile.dataSize = bodySize;
            break;
        case kDs64ChunkId: {
            std::int64_t ds64RiffSize = 0;
            error = readWAVEds64(bodySize, ds64RiffSize, mFile.dataSize);
            if (error)
                break;
            mDs64Seen = true;
            if (mUseDs64Sizes) {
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
            if (mIsWave64)
                error = readW64SummaryList(bodySize);
            else
                logPassedOver(chunkId, bodySize);
            break;
        case kW64MarkerChunkId:
            if (mIsWave64)
                error = readW64Marker(bodySize);
            else
                logPassedOver(chunkId, bodySize);
            break;
        default:
            // Every other chunk is passed over by the seek below.
            logPassedOver(chunkId, bodySize);
            break;
        }
        if (error)
            return QLX_PASS(error);

        mParsePos = nextHeaderOffset;
        // No seek behind the last chunk: its pad or alignment bytes may be missing at the end of
        // the file, and a memory stream refuses positions beyond its end.
        if (formLeft > 8)
            if (CErrorChain* error = mInput.setPosition(mParsePos))
                return QLX_PASS(error);
    }

    // Exactly one RIFF header left: the empty data chunk of a file without samples, or 8 bytes
    // that some writers count too many and need not be in the file.
    if (!mIsWave64 && !mUseDs64Sizes && formLeft == kRiffChunkHeaderBytes) {
        bool isEmptyData = false;
        if (CErrorChain* error = findEmptyDataChunk(mInput, mParsePos, isEmptyData))
            return QLX_PASS(error);
        if (isEmptyData) {
            mDataSeen = true;
            mFile.dataOffset = mParsePos + kRiffChunkHeaderBytes;
            mFile.dataSize = 0;
        }
    }

    if (mUseDs64Sizes && !mDs64Seen)
        mFormatSeen = false;
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readChunkHeader(std::int64_t& containerLeft, std::uint64_t& chunkId, std::int64_t& bodySize,
                                        std::int64_t& nextHeaderOffset, bool countPadByte)
{
    if (mIsWave64) {
        CWaveGUID chunkGuid;
        std::uint64_t chunkSize = 0;
        if (CErrorChain* error = checkDataLeft(containerLeft, kW64ChunkHeaderBytes))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(mInput, chunkGuid))
            return QLX_PASS(error);
        if (CErrorChain* error = mInput.read64(chunkSize))
            return QLX_PASS(error);
        mParsePos += kW64ChunkHeaderBytes;
        // A size below the header's own 24 bytes gives a negative body, which the guard refuses.
        bodySize = std::int64_t(chunkSize - std::uint64_t(kW64ChunkHeaderBytes));
        if (CErrorChain* error = checkDataLeft(containerLeft, bodySize))
            return QLX_PASS(error);
        nextHeaderOffset = mParsePos + bodySize;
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
    if (CErrorChain* error = mInput.read32(riffChunkId))
        return QLX_PASS(error);
    if (CErrorChain* error = mInput.read32(riffBodySize))
        return QLX_PASS(error);
    chunkId = riffChunkId;
    bodySize = riffBodySize;
    if (mUseDs64Sizes && riffChunkId == kDataChunkId) {
        if (!mDs64Seen)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVE_DS64ChunkNotFound The required 'ds64' chunk not found "
                             "when loading sample data.");
        bodySize = mFile.dataSize;
    }
    mParsePos += kRiffChunkHeaderBytes;
    if (CErrorChain* error = checkDataLeft(containerLeft, bodySize))
        return QLX_PASS(error);
    nextHeaderOffset = mParsePos + bodySize;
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

void CWaveHeaderReader::logPassedOver(std::uint64_t chunkId, std::int64_t bodySize) const
{
    std::string line = "CWaveFile: passed over ";
    if (mIsWave64 && chunkId == kUnknownChunkId) {
        line += "a chunk of unknown GUID";
    } else {
        line += '\'';
        for (int shift = 0; shift < 32; shift += 8) {
            const char byte = char(chunkId >> shift);
            line += byte >= 0x20 && byte < 0x7F ? byte : '?';
        }
        line += '\'';
    }
    line += " (" + std::to_string(bodySize) + " bytes at offset " + std::to_string(mParsePos) + ")";
    writeDebugLog(line.c_str());
}

CErrorChain* CWaveHeaderReader::readWAVEds64(std::int64_t bodySize, std::int64_t& riffSize, std::int64_t& ds64DataSize)
{
    std::uint32_t halves[4];
    if (CErrorChain* error = readFields32(bodySize, halves[0], halves[1], halves[2], halves[3]))
        return QLX_PASS(error);
    riffSize = std::int64_t(std::uint64_t(halves[1]) << 32 | halves[0]);
    ds64DataSize = std::int64_t(std::uint64_t(halves[3]) << 32 | halves[2]);
    return nullptr;
}

} // namespace qlx
