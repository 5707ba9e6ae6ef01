#pragma once

// The resampler the conversion job makes for every channel: linear phase and an attenuation
// of 180.15 dB, enough for 24-bit and 32-bit output.

#include "resampler/CDSPResampler.h"

namespace ztv {

class CDSPResampler24 : public CDSPResampler
{
public:
    static constexpr double attenuationDb = 180.15;

    // As CDSPResampler, with transitionBand in percent (the job passes 100 - bandwidth).
    CDSPResampler24(double sourceRateHz, double targetRateHz, int maxInputLength, double transitionBand,
                    int fftPlanGeneration = CDSPFFTObject::estimatedPlans)
        : CDSPResampler(sourceRateHz, targetRateHz, maxInputLength, transitionBand, attenuationDb, 0, fftPlanGeneration)
    {
    }
};

} // namespace ztv
