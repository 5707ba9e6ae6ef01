// The "fmt " chunk (integer PCM, IEEE float and the extensible format) and the bit-depth check
// shared by every container.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

namespace qlx {
// Fields go into mFile as they are read, so a failure part way leaves some of them already set.
// Only checkFormat at the end decides whether the combination is accepted.
CErrorChain* CWaveHeaderReader::readWAVEFormat(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t formatTag = 0;
    std::uint32_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint32_t blockAlign = 0;
    // The fields common to the accepted formats take 14 bytes: tag 2, channels 2, sample rate 4,
    // byte rate 4, block size 2. The bits field is claimed separately in each case below.
    if (CErrorChain* error = checkDataLeft(left, 14))
        return QLX_PASS(error);
    CErrorChain* error = mInput.read16(formatTag);
    if (!error)
        error = mInput.read16(channels);
    if (error)
        return QLX_PASS(error);
    mFile.channelCount = std::int32_t(channels);
    // Zero has to fail here because the count divides the block size below.
    if (mFile.channelCount == 0 || mFile.channelCount > kMaxChannelCount)
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_ChannelCountError Unsupported channel count '%1'.",
                         mFile.channelCount);
    error = mInput.read32(samplesPerSecond);
    // The byte rate is read only to reach the block size behind it; its value is not used.
    if (!error)
        error = mInput.read32(averageBytesPerSecond);
    if (!error)
        error = mInput.read16(blockAlign);
    if (error)
        return QLX_PASS(error);
    mFile.sampleRate = double(samplesPerSecond);
    mFile.bytesPerFrame = std::int32_t(blockAlign);
    // The stored width comes from the block size, not from the bits field: 6 bytes per frame with
    // 2 channels give 6 * 8 / 2 = 24 bits.
    mFile.containerBits = mFile.bytesPerFrame * 8 / mFile.channelCount;

    std::uint32_t bitsPerSample = 0;
    switch (formatTag) {
    case kPcmFormatTag:
    case kFloatFormatTag:
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = mInput.read16(bitsPerSample))
            return QLX_PASS(error);
        mFile.isFloat = formatTag == kFloatFormatTag;
        mFile.channelMask = 0;
        // Here the bits field gives the valid bits, which may be fewer than the container's: 20 in
        // a 3-byte sample is accepted as 20 of 24.
        mFile.validBits = std::int32_t(bitsPerSample);
        break;
    case kExtensibleFormatTag: {
        std::uint32_t extensionBytes = 0;
        std::uint32_t validBitsPerSample = 0;
        std::uint32_t speakerMask = 0;
        CWaveGUID subFormat;
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = mInput.read16(bitsPerSample))
            return QLX_PASS(error);
        mFile.validBits = std::int32_t(bitsPerSample);
        // The field only has to be nonzero: the container width is already known from the block
        // size, and the extension's own valid bits replace this value below.
        if (bitsPerSample == 0)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtError Unsupported extensible WAVE format.");
        if (CErrorChain* error = checkDataLeft(left, 2))
            return QLX_PASS(error);
        if (CErrorChain* error = mInput.read16(extensionBytes))
            return QLX_PASS(error);
        // A longer extension passes, but only its first kFormatExtensionBytes bytes are claimed
        // and the rest is not read here.
        if (extensionBytes < kFormatExtensionBytes)
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtErrorSize Unsupported extensible WAVE format "
                             "(block size '%1').",
                             extensionBytes);
        if (CErrorChain* error = checkDataLeft(left, kFormatExtensionBytes))
            return QLX_PASS(error);
        error = mInput.read16(validBitsPerSample);
        if (!error)
            error = mInput.read32(speakerMask);
        if (!error)
            error = readGUID(mInput, subFormat);
        if (error)
            return QLX_PASS(error);
        mFile.validBits = std::int32_t(validBitsPerSample);
        mFile.channelMask = speakerMask;
        // The extensible tag does not tell integers from floats, so the sub-format decides, and an
        // unknown one fails.
        if (isSameGUID(subFormat, kPcmSubFormatGuid))
            mFile.isFloat = false;
        else if (isSameGUID(subFormat, kFloatSubFormatGuid))
            mFile.isFloat = true;
        else
            return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_WaveExtFmtError Unsupported extensible WAVE format.");
        break;
    }
    default:
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEFormat_TagError Unsupported format tag '%1'.", formatTag);
    }

    // Runs last because it compares isFloat, validBits and containerBits, which must all be final
    // by now.
    if (CErrorChain* error = checkFormat())
        return QLX_PASS(error);
    return nullptr;
}

// Works on the fields of mFile alone, so a reader of another container can call it once it has set
// isFloat, validBits and containerBits.
CErrorChain* CWaveHeaderReader::checkFormat()
{
    if (mFile.isFloat) {
        if (mFile.validBits != 32 && mFile.validBits != 64)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthIEEEError Unsupported IEEE floating point bit "
                             "depth '%1'.",
                             mFile.validBits);
        // Floats cannot be padded: 32 valid bits in a 64-bit container fail. This also limits
        // float containers to 32 or 64 bits.
        if (mFile.validBits != mFile.containerBits)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthMismatch Real bit depth '%1' is not equal to "
                             "physical bit depth '%2'.",
                             mFile.validBits, mFile.containerBits);
    } else {
        // Odd block sizes end up here: 5 bytes for 2 channels give 20 bits, which is refused.
        if (mFile.containerBits != 8 && mFile.containerBits != 16 && mFile.containerBits != 24 && mFile.containerBits != 32)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_BitDepthError Unsupported physical bit depth '%1'.",
                             mFile.containerBits);
        // Padding is fine for integers, overflow is not: 20 valid bits in 24 pass, 24 in 16 fail,
        // and so does 0.
        if (mFile.validBits < 1 || mFile.validBits > 32 || mFile.validBits > mFile.containerBits)
            return QLX_ERROR("@qlxstr_CWaveFile_checkFormat_RealBitDepthError Unsupported real bit depth '%1' "
                             "(physical '%2').",
                             mFile.validBits, mFile.containerBits);
    }
    // Set only once the checks above have passed; an error return leaves the flag as it was.
    mFormatSeen = true;
    return nullptr;
}

} // namespace qlx
