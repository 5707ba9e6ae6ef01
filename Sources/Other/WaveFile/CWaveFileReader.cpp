// Opening an input (container detection, the end of the header walk) and block reading.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/RiffChunks.h"
#include "Other/WaveFile/WaveSampleCodec.h"

#include <algorithm>
#include <cassert>

namespace qlx {

CErrorChain* CWaveFile::openFile(const CFlexString& path)
{
    if (CErrorChain* error = reader.open(path))
        return QLX_PASS(error);
    return openStream(reader);
}

CErrorChain* CWaveFile::openStream(CPosInputStream& stream)
{
    input = &stream;
    formatSeen = false;
    dataSeen = false;
    useDs64Sizes = false;
    isWave64 = false;
    isUnsigned8 = true;
    isLittleEndian = true;

    std::uint32_t signature = 0;
    if (CErrorChain* error = input->read32(signature))
        return QLX_PASS(error);
    if (signature == kRiffSignature || signature == kRf64Signature) {
        std::uint32_t riffSize = 0;
        if (CErrorChain* error = input->read32(riffSize))
            return QLX_PASS(error);
        parsePos = 8;
        useDs64Sizes = signature == kRf64Signature && riffSize == kRf64SizeInDs64;
        ds64Seen = false;
        std::int64_t formLeft = riffSize;
        if (CErrorChain* error = readWAVE(formLeft))
            return QLX_PASS(error);
    } else if (signature == kWave64Signature) {
        // "riff" alone is not enough: the whole 16-byte identifier must match.
        CWaveGUID riffGuid;
        if (CErrorChain* error = input->setPosition(0))
            return QLX_PASS(error);
        if (CErrorChain* error = readGUID(*input, riffGuid))
            return QLX_PASS(error);
        if (isSameGUID(riffGuid, kW64RiffGuid)) {
            std::uint64_t fileSize = 0;
            if (CErrorChain* error = input->read64(fileSize))
                return QLX_PASS(error);
            std::int64_t formLeft =
                std::int64_t(std::min<std::uint64_t>(fileSize, kMaxFormBytes)) - kW64FileHeaderBytes;
            parsePos = kW64FileHeaderBytes;
            isWave64 = true;
            if (CErrorChain* error = readWAVE(formLeft))
                return QLX_PASS(error);
        }
    } else if (signature == kFormSignature) {
        if (CErrorChain* error = openAIFF())
            return QLX_PASS(error);
    } else {
        return QLX_ERROR("@qlxstr_CWaveFile_openFile_UnrecognizedFileType Unrecognized file type '%1'.", signature);
    }

    if (!formatSeen || !dataSeen)
        return QLX_ERROR("@qlxstr_CWaveFile_openFile_InvalidFile File lacks recognized PCM sound data.");
    // Cue chunks store the block start in bytes; the sample offset already counts frames.
    for (CWaveMarker* marker : markers)
        marker->blockStart /= bytesPerFrame;
    frameCount = dataSize / bytesPerFrame;
    if (CErrorChain* error = setSamplePos(0))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::setSamplePos(std::int64_t frame)
{
    if (frame > frameCount)
        return QLX_ERROR("@qlxstr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond "
                         "available sample data (%2) is not allowed.",
                         frame, frameCount);
    const std::int32_t blockBytes = blockFrameCapacity * bytesPerFrame;
    if (blockBuffer.size() < blockBytes)
        blockBuffer.allocate(blockBytes);
    blockFrames = 0;
    blockPos = 0;
    framePos = 0;
    if (CErrorChain* error = input->setPosition(dataOffset))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::readSamples(double* const* channels, std::int32_t maxFrames, std::int32_t& framesRead)
{
    assert(maxFrames >= 0);
    const WaveSampleDecoder decode = findWaveSampleDecoder(isFloat, containerBits, isLittleEndian, isUnsigned8);
    assert(decode); // an accepted format always has a decoder
    const std::int32_t sampleBytes = containerBits / 8;
    std::int32_t done = 0;
    std::int32_t wanted = maxFrames;
    for (;;) {
        // A request that ends with the block loads the next one before returning, so the end of
        // the data shows in the call that reached it.
        if (blockPos == blockFrames) {
            blockPos = 0;
            blockFrames = std::int32_t(std::min<std::int64_t>(frameCount - framePos, blockFrameCapacity));
            if (blockFrames == 0) {
                framesRead = done == 0 ? -1 : done;
                return nullptr;
            }
            if (CErrorChain* error = input->read(blockBuffer.data(), blockFrames * bytesPerFrame))
                return QLX_PASS(error);
            framePos += blockFrames;
        }
        if (wanted == 0) {
            framesRead = done;
            return nullptr;
        }
        const std::int32_t runFrames = std::min(blockFrames - blockPos, wanted);
        const std::uint8_t* runStart = blockBuffer.data() + std::int64_t(blockPos) * bytesPerFrame;
        for (std::int32_t channel = 0; channel < channelCount; ++channel)
            decode(runStart + channel * sampleBytes, bytesPerFrame, channels[channel] + done, runFrames);
        blockPos += runFrames;
        done += runFrames;
        wanted -= runFrames;
    }
}

} // namespace qlx
