// The sampler chunk ("smpl") of RIFF WAVE and RF64 files: sampler settings, loops and
// sampler-specific bytes, carried to the output without being interpreted.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

namespace qlx {

namespace {

// Larger counts are taken for damage rather than read.
constexpr std::uint32_t kMaxLoopCount = 8192;
// One mebibyte. The limit also keeps the later conversions of the byte count to a signed 32-bit
// number in range.
constexpr std::uint32_t kMaxSamplerDataBytes = 0x100000;

} // namespace

// Reads in file order: nine 32-bit header values, the loop table, then the sampler's own bytes.
// The two counts are checked against their limits before they size a table or a buffer.
CErrorChain* CWaveHeaderReader::readWAVEsmpl(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    if (CErrorChain* error = checkDataLeft(left, kSamplerHeaderBytes))
        return QLX_PASS(error);
    mFile.samplerInfo = std::make_unique<CWaveSamplerInfo>(); // the last chunk of a file wins
    CWaveSamplerInfo& info = *mFile.samplerInfo;
    std::uint32_t loopCount = 0;
    std::uint32_t dataBytes = 0;
    CErrorChain* error = nullptr;
    // The order of this list is the order of the values in the file. Once a read has failed, error
    // stays set and the remaining reads are skipped, so the first error is the one reported.
    for (std::int64_t* field : {&info.manufacturer, &info.product, &info.samplePeriod, &info.midiUnityNote,
                                &info.midiPitchFraction, &info.smpteFormat, &info.smpteOffset})
        if (!error)
            error = mInput.read32(*field);
    if (!error)
        error = mInput.read32(loopCount);
    if (!error)
        error = mInput.read32(dataBytes);
    if (error)
        return QLX_PASS(error);
    // A count of 8192 still passes and 8193 is refused, before the count is multiplied by the
    // entry size or sizes the table.
    if (loopCount > kMaxLoopCount)
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEsmpl_TooManyLoops Invalid or unsupported number of sample loops "
                         "detected (c=%1).",
                         loopCount);
    if (dataBytes > kMaxSamplerDataBytes)
        return QLX_ERROR("@qlxstr_CWaveFile_readWAVEsmpl_SamplerDataTooLong Invalid or unsupported sampler data "
                         "detected (l=%1).",
                         dataBytes);

    if (CErrorChain* error = checkDataLeft(left, kSamplerLoopBytes * loopCount))
        return QLX_PASS(error);
    info.loops.setCount(std::int32_t(loopCount));
    // Six 32-bit values per loop, in file order, so two loops take 48 bytes.
    for (CWaveSamplerLoop& loop : info.loops)
        for (std::int64_t* field : {&loop.cuePointId, &loop.type, &loop.start, &loop.end, &loop.fraction, &loop.playCount})
            if (CErrorChain* error = mInput.read32(*field))
                return QLX_PASS(error);

    // A chunk without sampler bytes ends here, leaving samplerData as the new info object made it.
    if (dataBytes == 0)
        return nullptr;
    if (CErrorChain* error = checkDataLeft(left, dataBytes))
        return QLX_PASS(error);
    info.samplerData.allocate(std::int32_t(dataBytes));
    if (CErrorChain* error = mInput.read(info.samplerData.data(), std::int32_t(dataBytes))) {
        info.samplerData.allocate(0); // never taken in part
        return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
