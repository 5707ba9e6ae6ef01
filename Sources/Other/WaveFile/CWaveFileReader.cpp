// Opening an input (container detection, the end of the header walk) and block reading.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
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
    sampleDecoder = nullptr;
    CWaveHeaderReader header(*this, stream);
    if (CErrorChain* error = header.readHeader())
        return QLX_PASS(error);
    // Cue chunks store the block start in bytes; the sample offset already counts frames.
    for (CWaveMarker* marker : markers)
        marker->blockStart /= bytesPerFrame;
    frameCount = dataSize / bytesPerFrame;
    sampleDecoder = findWaveSampleDecoder(isFloat, containerBits, isLittleEndian, isUnsigned8);
    assert(sampleDecoder); // an accepted format always has a decoder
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
    assert(sampleDecoder); // set by a successful open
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
            sampleDecoder(runStart + channel * sampleBytes, bytesPerFrame, channels[channel] + done, runFrames);
        blockPos += runFrames;
        done += runFrames;
        wanted -= runFrames;
    }
}

} // namespace qlx
