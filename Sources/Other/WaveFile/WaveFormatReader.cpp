// The "fmt " chunk (integer PCM, IEEE float and the extensible format) and the bit-depth check
// shared by every container.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/RiffChunks.h"

namespace qlx {
namespace {

constexpr std::uint32_t kPcmFormatTag = 1;
constexpr std::uint32_t kFloatFormatTag = 3;
constexpr std::uint32_t kExtensibleFormatTag = 0xFFFE;
constexpr std::int32_t kMaxChannelCount = 256;
constexpr std::uint32_t kMinExtensionBytes = 22;

} // namespace

CErrorChain* CWaveFile::readWAVEFormat(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t formatTag = 0;
    std::uint32_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint32_t blockAlign = 0;
    if (CErrorChain* error = checkDataLeft(left, 14))
        return QLX_PASS(error);
    CErrorChain* error = input->read16(formatTag);
    if (!error)
        error = input->read16(channels);
    if (error)
        return QLX_PASS(error);
    channelCount = std::int32_t(channels);
    if (channelCount == 0 || channelCount > kMaxChannelCount)
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_ChannelCountError Unsupported channel count '%1'.",
                         channelCount);
    error = input->read32(samplesPerSecond);
    if (!error)
        error = input->read32(averageBytesPerSecond);
    if (!error)
        error = input->read16(blockAlign);
    if (error)
        return QLX_PASS(error);
    sampleRate = double(samplesPerSecond);
    bytesPerFrame = std::int32_t(blockAlign);
    containerBits = bytesPerFrame * 8 / channelCount;

    std::uint32_t bitsPerSample = 0;
    switch (formatTag) {
    case kPcmFormatTag:
    case kFloatFormatTag:
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = input->read16(bitsPerSample))
            return QLX_PASS(error);
        isFloat = formatTag == kFloatFormatTag;
        channelMask = 0;
        validBits = std::int32_t(bitsPerSample);
        break;
    case kExtensibleFormatTag: {
        std::uint32_t extensionBytes = 0;
        std::uint32_t validBitsPerSample = 0;
        std::uint32_t speakerMask = 0;
        CWaveGUID subFormat;
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = input->read16(bitsPerSample))
            return QLX_PASS(error);
        validBits = std::int32_t(bitsPerSample);
        if (bitsPerSample == 0)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtError Unsupported extensible WAVE format.");
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = input->read16(extensionBytes))
            return QLX_PASS(error);
        if (extensionBytes < kMinExtensionBytes)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtErrorSize Unsupported extensible WAVE format "
                             "(block size '%1').",
                             extensionBytes);
        if (CErrorChain* error = checkDataLeft(left, kMinExtensionBytes))
            return QLX_PASS(error);
        error = input->read16(validBitsPerSample);
        if (!error)
            error = input->read32(speakerMask);
        if (!error)
            error = readGUID(*input, subFormat);
        if (error)
            return QLX_PASS(error);
        validBits = std::int32_t(validBitsPerSample);
        channelMask = speakerMask;
        if (isSameGUID(subFormat, kPcmSubFormatGuid))
            isFloat = false;
        else if (isSameGUID(subFormat, kFloatSubFormatGuid))
            isFloat = true;
        else
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtFmtError Unsupported extensible WAVE format.");
        break;
    }
    default:
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_TagError Unsupported format tag '%1'.", formatTag);
    }

    if (CErrorChain* error = checkFormat())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::checkFormat()
{
    if (isFloat) {
        if (validBits != 32 && validBits != 64)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthIEEEError Unsupported IEEE floating point bit "
                             "depth '%1'.",
                             validBits);
        if (validBits != containerBits)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthMismatch Real bit depth '%1' is not equal to "
                             "physical bit depth '%2'.",
                             validBits, containerBits);
    } else {
        if (containerBits != 8 && containerBits != 16 && containerBits != 24 && containerBits != 32)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthError Unsupported physical bit depth '%1'.",
                             containerBits);
        if (validBits < 1 || validBits > 32 || validBits > containerBits)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_RealBitDepthError Unsupported real bit depth '%1' "
                             "(physical '%2').",
                             validBits, containerBits);
    }
    formatSeen = true;
    return nullptr;
}

} // namespace qlx
