// Carrying the format and the metadata of an input over to the output of a conversion, with every
// position and length moved from the input's sample rate to the rate of the output's frames, and
// the broadcast time reference to the rate of its header.
#include "Core/Rounding.h"
#include "Other/WaveFile/CWaveFile.h"

#include <cmath>
#include <limits>

namespace qlx {

namespace {

// A whole number of type T nearest to value, saturated to T's range.
template <class T>
T saturatingCast(double value)
{
    constexpr double lowest = double(std::numeric_limits<T>::lowest());
    constexpr double beyondHighest = double(std::numeric_limits<T>::max()) + 1.0; // a power of two, exact
    if (value <= lowest)
        return std::numeric_limits<T>::lowest();
    if (value >= beyondHighest)
        return std::numeric_limits<T>::max();
    return T(value);
}

// Frame counts at the source's rate to counts at the target's, halves away from zero.
class CRateConversion {
public:
    CRateConversion(double targetRateHz, double sourceRateHz) : mTargetRateHz(targetRateHz), mSourceRateHz(sourceRateHz) {}

    template <class T>
    T convert(T frames) const
    {
        const double scaled = double(frames) * mTargetRateHz / mSourceRateHz;
        // No usable ratio (a source rate of 0): the value stays as it is.
        if (!std::isfinite(scaled))
            return frames;
        return saturatingCast<T>(roundHalfAwayDouble(scaled));
    }
    template <class T>
    void convertInPlace(T& frames) const
    {
        frames = convert(frames);
    }

private:
    double mTargetRateHz;
    double mSourceRateHz;
};

constexpr double nanosecondsPerSecond = 1e9;

} // namespace

void CWaveFile::copyFormat(const CWaveFile& source)
{
    sampleRate = source.sampleRate;
    channelCount = source.channelCount;
    isFloat = source.isFloat;
    bytesPerFrame = source.bytesPerFrame;
    containerBits = source.containerBits;
    validBits = source.validBits;
    channelMask = source.channelMask;
}

void CWaveFile::copyMetadata(const CWaveFile& source, double frameRateHz)
{
    const CRateConversion frameConversion(frameRateHz, source.sampleRate);
    markers = source.markers;
    for (CWaveMarker* marker : markers)
        for (std::int64_t* frames : {&marker->position, &marker->blockStart, &marker->sampleOffset, &marker->length})
            frameConversion.convertInPlace(*frames);

    if (source.samplerInfo) {
        samplerInfo = std::make_unique<CWaveSamplerInfo>(*source.samplerInfo);
        for (CWaveSamplerLoop& loop : samplerInfo->loops) {
            frameConversion.convertInPlace(loop.start);
            frameConversion.convertInPlace(loop.end);
        }
        // The sample period is one frame in nanoseconds: it follows the new rate, so that the
        // sampler chunk agrees with the format chunk.
        if (sampleRate != source.sampleRate && sampleRate > 0)
            samplerInfo->samplePeriod = saturatingCast<std::int64_t>(std::floor(nanosecondsPerSecond / sampleRate + 0.5));
    }

    if (source.bextInfo) {
        bextInfo = std::make_unique<CWaveBextInfo>(*source.bextInfo);
        CRateConversion(sampleRate, source.sampleRate).convertInPlace(bextInfo->timeReference);
    }
}

void CWaveFile::copyTextFields(const CWaveFile& source)
{
    infoName.assign(source.infoName);
    infoEngineer.assign(source.infoEngineer);
    infoCopyright.assign(source.infoCopyright);
    infoComment.assign(source.infoComment);
    infoSoftware.assign(source.infoSoftware);
    extraInfo = source.extraInfo; // the copy keeps the source tree's shape and colours
}

} // namespace qlx
