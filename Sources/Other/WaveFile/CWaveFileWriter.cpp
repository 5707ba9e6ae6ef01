// The output side of CWaveFile: creating a RIFF WAVE file with room for a "ds64" chunk, writing
// dithered or float samples through the block buffer, and finishing it with the metadata chunks
// and the header sizes, switching to RF64 (EBU Tech 3306) in place when it outgrew 4 GB.
#include "Other/WaveFile/CChunkWriter.h"
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/RiffChunks.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace qlx {

namespace {

// The placeholder behind the file header that a "ds64" chunk of the same size replaces.
constexpr std::int32_t ds64BodyBytes = 28;
constexpr std::int64_t riffSizeOffset = 4;
constexpr std::int64_t placeholderOffset = 12;
constexpr std::int32_t plainFormatBytes = 16;
constexpr std::int32_t extensibleFormatBytes = 40;
// Metadata bodies are collected before their chunk header; most fit in the first chunk.
constexpr std::int32_t collectChunkBytes = 2048;
constexpr std::uint32_t ltxtItemBytes = 20;
constexpr std::int32_t ltxtLocaleBytes = 8; // country, language, dialect, code page: not given
constexpr std::uint32_t labelHeaderBytes = 5; // the id and the label's zero byte

// A frame position inside the written frames 0 .. lastFrame; a lastFrame of -1 (nothing written)
// keeps a non-negative position at -1, which the file stores as 0xFFFFFFFF.
std::int64_t clampSamplePos(std::int64_t position, std::int64_t lastFrame)
{
    return position < 0 ? 0 : std::min(position, lastFrame);
}

// A region's length from its written start, cut so that it ends with the written frames.
std::int64_t clampRegionLength(std::int64_t length, std::int64_t start, std::int64_t totalFrames)
{
    const std::int64_t framesFromStart = totalFrames - std::max<std::int64_t>(start, 0);
    return std::clamp<std::int64_t>(length, 0, std::max<std::int64_t>(framesFromStart, 0));
}

CChunkWriter& writeGUID(CChunkWriter& out, const CWaveGUID& guid)
{
    return out.u32(guid.data1).u16(guid.data2).u16(guid.data3).bytes(guid.data4, sizeof guid.data4);
}

// Moves the stream back to offset and writes the fields that writeFields puts there.
template <class FieldWriting>
[[nodiscard]] CErrorChain* writeAt(CPosOutputStream& stream, std::int64_t offset, FieldWriting&& writeFields)
{
    if (CErrorChain* error = stream.setPosition(offset))
        return QLX_PASS(error);
    CChunkWriter out(stream);
    writeFields(out);
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

} // namespace

void CWaveFile::setOutputBitDepth(std::int32_t bitDepth)
{
    assert(bitDepth == 8 || bitDepth == 16 || bitDepth == 24 || bitDepth == 32 || bitDepth == 64);
    isFloat = bitDepth == 32 || bitDepth == 64;
    validBits = bitDepth;
    containerBits = (bitDepth + 7) / 8 * 8;
    bytesPerFrame = containerBits * channelCount / 8;
}

CErrorChain* CWaveFile::createFile(const CFlexString& path)
{
    if (CErrorChain* error = writer.open(path, false))
        return QLX_PASS(error);
    if (CErrorChain* error = createStream(writer))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::createStream(CPosOutputStream& stream)
{
    output = &stream;
    isUnsigned8 = true;
    isLittleEndian = true;
    // The kernels store channelCount samples of their width in each frame.
    assert(channelCount > 0 && std::int64_t(getEncodedSampleBytes(containerBits, isFloat)) * channelCount <= bytesPerFrame);
    assert(isFloat || (validBits >= 1 && validBits <= containerBits));

    CChunkWriter out(stream);
    out.fourCC(kRiffSignature).u32(0).fourCC(kWaveFormType);
    out.fourCC(kJunkChunkId).u32(ds64BodyBytes).zeros(ds64BodyBytes);
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    if (CErrorChain* error = writeWAVEFormat(false))
        return QLX_PASS(error);
    if (bextInfo)
        if (CErrorChain* error = writeBextChunk())
            return QLX_PASS(error);
    if (CErrorChain* error = stream.getPosition(dataOffset))
        return QLX_PASS(error);
    framePos = 0;
    if (CErrorChain* error = out.fourCC(kDataChunkId).u32(0).takeError())
        return QLX_PASS(error);

    const std::int32_t blockBytes = bytesPerFrame * blockFrameCapacity;
    if (blockBuffer.size() < blockBytes)
        blockBuffer.allocate(blockBytes);
    blockPos = 0;
    if (!isFloat) {
        sampleScale = double(std::int64_t(1) << (validBits - 1));
        containerShift = containerBits - validBits;
        ditherStates.setCount(channelCount);
        for (CDitherState& state : ditherStates)
            state = CTrellimix::makeSeededState();
    }
    sampleEncoder = findWaveSampleEncoder(containerBits, isFloat ? 0 : containerShift, isFloat, isLittleEndian, isUnsigned8);
    return nullptr;
}

CErrorChain* CWaveFile::writeWAVEFormat(bool forceExtensible)
{
    const bool isExtensible = forceExtensible || channelMask != 0;
    // Halves away from zero; the header holds the whole part of a fractional rate.
    const std::int64_t roundedRate = std::llround(sampleRate);
    CChunkWriter out(*output);
    out.fourCC(kFmtChunkId).u32(isExtensible ? extensibleFormatBytes : plainFormatBytes);
    out.u16(isExtensible ? kExtensibleFormatTag : isFloat ? kFloatFormatTag : kPcmFormatTag).u16(std::uint32_t(channelCount));
    out.u32(std::uint64_t(roundedRate)).u32(std::uint64_t(std::int64_t(bytesPerFrame) * roundedRate));
    out.u16(std::uint32_t(bytesPerFrame)).u16(std::uint32_t(validBits));
    if (isExtensible) {
        out.u16(kFormatExtensionBytes).u16(std::uint32_t(validBits)).u32(std::uint64_t(channelMask));
        writeGUID(out, isFloat ? kFloatSubFormatGuid : kPcmSubFormatGuid);
    }
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeBextChunk()
{
    CWriteSeqBuffer body(collectChunkBytes);
    if (CErrorChain* error = writeWAVEbext(body, *bextInfo))
        return QLX_PASS(error);
    CChunkWriter out(*output);
    if (CErrorChain* error = out.chunk(kBextChunkId, body).takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeSamples(const double* const* channels, std::int32_t numFrames)
{
    assert(sampleEncoder);
    const CIntegerScale scale{sampleScale, containerShift};
    std::int32_t framesDone = 0;
    while (framesDone < numFrames) {
        const std::int32_t frames = std::min(blockFrameCapacity - blockPos, numFrames - framesDone);
        sampleEncoder(channels, framesDone, channelCount, frames, blockBuffer.data() + std::int64_t(blockPos) * bytesPerFrame,
                      bytesPerFrame, scale, isFloat ? nullptr : ditherStates.data());
        blockPos += frames;
        if (blockPos == blockFrameCapacity)
            if (CErrorChain* error = writeBlockFrames(blockFrameCapacity))
                return QLX_PASS(error);
        framesDone += frames;
    }
    return nullptr;
}

CErrorChain* CWaveFile::writeBlockFrames(std::int32_t frameCount)
{
    if (CErrorChain* error = output->write(blockBuffer.data(), frameCount * bytesPerFrame))
        return QLX_PASS(error);
    framePos += frameCount;
    blockPos = 0;
    return nullptr;
}

CErrorChain* CWaveFile::finishFile()
{
    assert(output);
    if (blockPos > 0)
        if (CErrorChain* error = writeBlockFrames(blockPos))
            return QLX_PASS(error);
    const std::int64_t totalFrames = framePos;
    if (CErrorChain* error = writePadByte(*output, totalFrames * bytesPerFrame))
        return QLX_PASS(error);
    if (!markers.isEmpty())
        if (CErrorChain* error = writeMarkerChunks(totalFrames))
            return QLX_PASS(error);
    if (CErrorChain* error = writeInfoList())
        return QLX_PASS(error);
    if (samplerInfo)
        if (CErrorChain* error = writeSamplerChunk(totalFrames))
            return QLX_PASS(error);
    if (CErrorChain* error = patchHeaderSizes(totalFrames))
        return QLX_PASS(error);
    if (output == &writer)
        if (CErrorChain* error = writer.close())
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeMarkerChunks(std::int64_t totalFrames)
{
    // The block start is a byte offset in the file; position and sample offset count frames. Readers
    // place a marker by either one, so both stay inside the written frames, as do region ends: a
    // rate change may carry a marker of the input's last frame one frame past the output's.
    const std::int64_t lastFrame = totalFrames - 1;
    CWriteSeqBuffer cuePoints(collectChunkBytes);
    CChunkWriter cue(cuePoints);
    cue.u32(std::uint32_t(markers.count()));
    for (const CWaveMarker* marker : markers)
        cue.u32(marker->id)
            .u32(clampSamplePos(marker->position, lastFrame))
            .u32(marker->chunkId)
            .u32(0)
            .u32(marker->blockStart * bytesPerFrame)
            .u32(clampSamplePos(marker->sampleOffset, lastFrame));

    // A label for every point, also an empty one, then the region lengths: readers that stop at the
    // first "ltxt" item still find every label.
    CWriteSeqBuffer items(collectChunkBytes);
    CChunkWriter adtl(items);
    for (const CWaveMarker* marker : markers) {
        const std::int32_t labelLength = marker->label.length();
        adtl.fourCC(kLabelItemId).u32(std::uint32_t(labelLength) + labelHeaderBytes).u32(marker->id);
        adtl.text(marker->label, labelLength).zeros(1).padByte(labelLength + 1);
    }
    for (const CWaveMarker* marker : markers) {
        const std::int64_t start = clampSamplePos(marker->position, lastFrame);
        if (const std::int64_t length = clampRegionLength(marker->length, start, totalFrames); length > 0)
            adtl.fourCC(kLtxtItemId).u32(ltxtItemBytes).u32(marker->id).u32(length).fourCC(kRegionPurpose).zeros(ltxtLocaleBytes);
    }

    CChunkWriter out(*output);
    out.chunk(kCueChunkId, cuePoints).list(kAdtlListType, items);
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeInfoItem(COutputStream& stream, const CFlexString& tag, const CFlexString& text)
{
    if (text.isEmpty() || text.isWide())
        return nullptr;
    char tagBytes[4] = {};
    for (int index = 0; index < 4 && index < tag.length(); ++index)
        tagBytes[index] = char(tag.unitAt(index));
    const std::int32_t textBytes = text.length() + 1; // with its zero byte
    CChunkWriter out(stream);
    out.bytes(tagBytes, 4).u32(std::uint32_t(textBytes)).bytes(text.textA(), textBytes).padByte(textBytes);
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeInfoList()
{
    CWriteSeqBuffer items(collectChunkBytes);
    const struct {
        const char* tag;
        const CFlexString& text;
    } fields[] = {{"INAM", infoName},
                  {"IENG", infoEngineer},
                  {"ICOP", infoCopyright},
                  {"ICMT", infoComment},
                  {"ISFT", infoSoftware}};
    for (const auto& field : fields)
        if (CErrorChain* error = writeInfoItem(items, field.tag, field.text))
            return QLX_PASS(error);
    for (const auto& entry : extraInfo)
        if (CErrorChain* error = writeInfoItem(items, entry.key, entry.value))
            return QLX_PASS(error);
    if (items.getSize() == 0)
        return nullptr;
    if (CErrorChain* error = CChunkWriter(*output).list(kInfoListType, items).takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeSamplerChunk(std::int64_t totalFrames)
{
    const CWaveSamplerInfo& info = *samplerInfo;
    const std::int32_t loopCount = info.loops.count();
    const std::int32_t dataBytes = info.samplerData.size();
    CChunkWriter out(*output);
    out.fourCC(kSmplChunkId).u32(kSamplerHeaderBytes + kSamplerLoopBytes * loopCount + dataBytes);
    out.u32(info.manufacturer).u32(info.product).u32(info.samplePeriod).u32(info.midiUnityNote);
    out.u32(info.midiPitchFraction).u32(info.smpteFormat).u32(info.smpteOffset).u32(loopCount).u32(dataBytes);
    for (const CWaveSamplerLoop& loop : info.loops)
        out.u32(loop.cuePointId)
            .u32(loop.type)
            .u32(clampSamplePos(loop.start, totalFrames - 1))
            .u32(clampSamplePos(loop.end, totalFrames - 1))
            .u32(loop.fraction)
            .u32(loop.playCount);
    if (dataBytes > 0)
        out.bytes(info.samplerData.data(), dataBytes).padByte(dataBytes);
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::patchHeaderSizes(std::int64_t totalFrames)
{
    std::int64_t fileBytes = 0;
    if (CErrorChain* error = output->getSize(fileBytes))
        return QLX_PASS(error);
    const std::int64_t riffSize = fileBytes - kRiffChunkHeaderBytes; // pad bytes included
    const std::int64_t dataBytes = totalFrames * bytesPerFrame;
    const bool isRF64 = riffSize > maxRiffSize;
    CErrorChain* error = writeAt(*output, riffSizeOffset, [&](CChunkWriter& out) {
        out.u32(isRF64 ? kRf64SizeInDs64 : std::uint64_t(riffSize));
    });
    if (!error)
        error = writeAt(*output, dataOffset + 4, [&](CChunkWriter& out) {
            out.u32(isRF64 ? kRf64SizeInDs64 : std::uint64_t(dataBytes));
        });
    if (!error && isRF64)
        error = writeAt(*output, 0, [](CChunkWriter& out) { out.fourCC(kRf64Signature); });
    // The "ds64" chunk takes the placeholder's 36 bytes exactly; "WAVE" and all else stay.
    if (!error && isRF64)
        error = writeAt(*output, placeholderOffset, [&](CChunkWriter& out) {
            out.fourCC(kDs64ChunkId).u32(ds64BodyBytes).u64(riffSize).u64(dataBytes).u64(totalFrames).u32(0);
        });
    if (error)
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
