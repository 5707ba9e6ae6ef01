// The AIFF and AIFF-C reader (the AIFF-C note: a FORM of chunks, every number big-endian). The
// format comes from "COMM", the sample frames lie in "SSND", four text chunks fill the text
// fields; mFile.markers, instrument data and comments are not taken over.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

#include "Core/Errors/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace qlx {
namespace {

constexpr std::uint32_t kAiffFormType = makeFourCC("AIFF");
constexpr std::uint32_t kAifcFormType = makeFourCC("AIFC");
constexpr std::uint32_t kCommChunkId = makeFourCC("COMM");
constexpr std::uint32_t kSsndChunkId = makeFourCC("SSND");
constexpr std::uint32_t kNameChunkId = makeFourCC("NAME");
constexpr std::uint32_t kAuthChunkId = makeFourCC("AUTH");
constexpr std::uint32_t kCopyrightChunkId = makeFourCC("(c) ");
constexpr std::uint32_t kAnnoChunkId = makeFourCC("ANNO");

// AIFF-C compression types that leave the samples uncompressed.
constexpr std::uint32_t kBigEndianIntegers = makeFourCC("NONE");
constexpr std::uint32_t kLittleEndianIntegers = makeFourCC("sowt");
constexpr std::uint32_t kFloats[] = {makeFourCC("fl32"), makeFourCC("FL32"), makeFourCC("fl64"), makeFourCC("FL64")};

constexpr std::int64_t kChunkHeaderBytes = 8;
constexpr std::int64_t kCommonFieldsBytes = 18;  // channels, frames, sample size, rate
constexpr std::int64_t kSoundDataFieldsBytes = 8; // offset, block size
constexpr std::int32_t kExtendedFloatBytes = 10;

// An unsigned big-endian number of byteCount (1 to 4) bytes.
[[nodiscard]] CErrorChain* readBigEndian(CInputStream& input, std::uint32_t& value, std::int32_t byteCount)
{
    std::uint8_t bytes[4];
    if (CErrorChain* error = input.read(bytes, byteCount))
        return QLX_PASS(error);
    value = 0;
    for (std::int32_t index = 0; index < byteCount; ++index)
        value = value << 8 | bytes[index];
    return nullptr;
}

// An 80-bit extended-precision number: sign, 15-bit exponent biased by 16383, then a 64-bit
// mantissa whose integer bit is stored, taken as it stands (no implicit one, no normalisation).
double decodeExtendedFloat(const std::uint8_t (&bytes)[kExtendedFloatBytes])
{
    const bool isNegative = (bytes[0] & 0x80) != 0;
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    std::uint32_t mantissaHigh = 0;
    std::uint32_t mantissaLow = 0;
    for (int index = 0; index < 4; ++index) {
        mantissaHigh = mantissaHigh << 8 | bytes[2 + index];
        mantissaLow = mantissaLow << 8 | bytes[6 + index];
    }
    double value = 0;
    if (exponent == 0x7FFF)
        value = std::numeric_limits<double>::infinity();
    else if (exponent != 0 || mantissaHigh != 0 || mantissaLow != 0)
        value = std::ldexp(double(mantissaHigh), exponent - 16383 - 31) +
            std::ldexp(double(mantissaLow), exponent - 16383 - 63);
    return isNegative ? -value : value;
}

} // namespace

CErrorChain* CWaveHeaderReader::openAIFF()
{
    std::uint32_t formSize = 0;
    if (CErrorChain* error = readBigEndian(mInput, formSize, 4))
        return QLX_PASS(error);
    mParsePos = 8;
    mFile.isLittleEndian = false;
    mFile.isUnsigned8 = false;
    std::int64_t formLeft = formSize;
    if (CErrorChain* error = readAIFF(formLeft))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readAIFF(std::int64_t& formLeft)
{
    std::uint32_t formType = 0;
    if (CErrorChain* error = readFields32(formLeft, formType))
        return QLX_PASS(error);
    if (formType != kAiffFormType && formType != kAifcFormType)
        return QLX_ERROR("@qlxstr_CWaveFile_readAIFF_InvalidHeader Invalid AIFF header ('%1').", formType);
    mParsePos += 4;

    while (formLeft > 8) {
        std::uint32_t chunkId = 0;
        std::int64_t bodySize = 0;
        std::int64_t nextHeaderOffset = 0;
        // A file cut short, or a chunk larger than the form, ends the walk with what was read.
        if (discardError(readAIFFChunkHeader(formLeft, chunkId, bodySize, nextHeaderOffset))) {
            writeDebugLog(("CWaveFile: the AIFF form from offset " + std::to_string(mParsePos) +
                           " is passed over (cut short, or a chunk larger than the form)")
                              .c_str());
            return nullptr;
        }

        // A text chunk's whole body is the text; a longer one than any file holds is damage, and
        // reading it would reserve what its size asks.
        const auto readTextChunk = [&](CFlexString& field) -> CErrorChain* {
            if (bodySize > CWaveFile::maxTextBytes)
                return QLX_ERROR("@qlxstr_CWaveFile_readAIFF_StringTooLong Invalid or unsupported textual string "
                                 "detected (l=%1).",
                                 bodySize);
            if (CErrorChain* error = readText(field, std::int32_t(bodySize)))
                return QLX_PASS(error);
            return nullptr;
        };
        CErrorChain* error = nullptr;
        switch (chunkId) {
        case kCommChunkId: error = readAIFFFormat(bodySize, formType); break;
        case kSsndChunkId: error = readAIFFSoundData(bodySize); break;
        case kNameChunkId: error = readTextChunk(mFile.infoName); break;
        case kAuthChunkId: error = readTextChunk(mFile.infoEngineer); break;
        case kCopyrightChunkId: error = readTextChunk(mFile.infoCopyright); break;
        case kAnnoChunkId: error = readTextChunk(mFile.infoComment); break;
        default: logPassedOver(chunkId, bodySize); break; // the move below passes it over
        }
        if (error)
            return QLX_PASS(error);

        mParsePos = nextHeaderOffset;
        // No move behind the last chunk: its pad byte may be missing at the end of the file, and a
        // memory stream refuses positions beyond its end.
        if (formLeft > 8)
            if (CErrorChain* error = mInput.setPosition(mParsePos))
                return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readAIFFChunkHeader(std::int64_t& formLeft, std::uint32_t& chunkId, std::int64_t& bodySize,
                                            std::int64_t& nextHeaderOffset)
{
    std::uint32_t storedSize = 0;
    if (CErrorChain* error = checkDataLeft(formLeft, kChunkHeaderBytes))
        return QLX_PASS(error);
    if (CErrorChain* error = mInput.read32(chunkId))
        return QLX_PASS(error);
    if (CErrorChain* error = readBigEndian(mInput, storedSize, 4))
        return QLX_PASS(error);
    bodySize = storedSize;
    mParsePos += kChunkHeaderBytes;
    nextHeaderOffset = mParsePos + bodySize;
    if (CErrorChain* error = checkDataLeft(formLeft, bodySize))
        return QLX_PASS(error);
    // The pad byte behind an odd body is not counted in the form's budget.
    if (bodySize % 2 != 0)
        nextHeaderOffset += 1;
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readAIFFFormat(std::int64_t bodySize, std::uint32_t formType)
{
    std::int64_t left = bodySize;
    if (CErrorChain* error = checkDataLeft(left, kCommonFieldsBytes))
        return QLX_PASS(error);
    std::uint32_t channels = 0;
    if (CErrorChain* error = readBigEndian(mInput, channels, 2))
        return QLX_PASS(error);
    mFile.channelCount = std::int32_t(channels);
    if (mFile.channelCount == 0 || mFile.channelCount > kMaxChannelCount)
        return QLX_ERROR("@qlxstr_CWaveFile_readAIFFFormat_ChannelCountError Unsupported channel count '%1'.",
                         mFile.channelCount);
    std::uint32_t frames = 0;
    std::uint32_t sampleBits = 0;
    std::uint8_t rate[kExtendedFloatBytes];
    CErrorChain* error = readBigEndian(mInput, frames, 4);
    if (!error)
        error = readBigEndian(mInput, sampleBits, 2);
    if (!error)
        error = mInput.read80(rate);
    if (error)
        return QLX_PASS(error);
    mFile.frameCount = frames; // replaced by what the sound data holds once the walk is done
    mFile.validBits = std::int32_t(sampleBits);
    mFile.sampleRate = decodeExtendedFloat(rate);
    // Sizes such as 12 or 20 bits, stored in whole bytes, are refused rather than widened.
    if (mFile.validBits != 8 && mFile.validBits != 16 && mFile.validBits != 24 && mFile.validBits != 32 && mFile.validBits != 64)
        return QLX_ERROR("@qlxstr_CWaveFile_readAIFFFormat_UnsupportedBitFormat Unsupported AIFF file format, bits %1.",
                         mFile.validBits);
    mFile.containerBits = mFile.validBits;
    mFile.bytesPerFrame = mFile.validBits * mFile.channelCount / 8;
    mFile.isFloat = false;
    mFile.channelMask = 0;
    // Each "COMM" sets the byte order itself, so that the last one decides as for every other field.
    mFile.isLittleEndian = false;

    if (formType == kAifcFormType) {
        std::uint32_t compressionType = 0;
        if (CErrorChain* error = readFields32(left, compressionType))
            return QLX_PASS(error);
        // The width comes from the sample size; the type only tells integers from floats.
        if (compressionType == kLittleEndianIntegers)
            mFile.isLittleEndian = true;
        else if (std::find(std::begin(kFloats), std::end(kFloats), compressionType) != std::end(kFloats))
            mFile.isFloat = true;
        else if (compressionType != kBigEndianIntegers)
            return QLX_ERROR("@qlxstr_CWaveFile_readAIFFFormat_UnsupportedFormat Unsupported AIFF file format.");
    }

    if (CErrorChain* error = checkFormat())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readAIFFSoundData(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    if (CErrorChain* error = checkDataLeft(left, kSoundDataFieldsBytes))
        return QLX_PASS(error);
    std::uint32_t firstFrameOffset = 0;
    if (CErrorChain* error = readBigEndian(mInput, firstFrameOffset, 4))
        return QLX_PASS(error);
    // The offset skips bytes in front of the first frame; one that points beyond the body leaves a
    // negative size, which the opening refuses.
    mFile.dataOffset = mParsePos + kSoundDataFieldsBytes + firstFrameOffset;
    mFile.dataSize = (bodySize - kSoundDataFieldsBytes) - firstFrameOffset;
    mDataSeen = true;
    return nullptr;
}

} // namespace qlx
