#pragma once

// The resampler's plan: which stages, in chain order, convert one rate into another. Exact
// small ratios take a single block convolver, rates l·2^m apart a convolver and half-band
// upsamplers, and the rest a convolver that doubles the rate followed by a fractional
// interpolator (with more doubling stages for large ratios), or, downwards, half-band
// downsamplers and a convolver, with an interpolator where no exact division exists.
// A pure function of the rates and the transition band; the attenuation and the phase apply
// to every stage alike and are not part of it.

#include <vector>

namespace ztv {

struct CDSPStagePlan
{
    enum class Kind { blockConvolver, halfBandUpsampler, halfBandDownsampler, fracInterpolator };

    Kind kind;
    // Block convolver: the kernel's cutoff (fraction of the Nyquist frequency at the rate after
    // the up factor), transition band (percent) and gain at 0 Hz, and the two factors.
    double cutoff = 0.0;
    double transitionBand = 0.0;
    double gain = 0.0;
    int up = 1;
    int down = 1;
    // Half-band stages: the position in the cascade (0 at its lowest rate) and the filter family.
    int stageIndex = 0;
    bool isThirdBand = false;
    // Fractional interpolator: the rates whose ratio it converts, and the bank's design table.
    double sourceRateHz = 0.0;
    double targetRateHz = 0.0;
    bool isSecondTable = false;
};

// sourceRateHz, targetRateHz: > 0. transitionBand: percent, with 1 - 0.0175·transitionBand > 0.
// Equal rates give an empty plan.
std::vector<CDSPStagePlan> planResampler(double sourceRateHz, double targetRateHz, double transitionBand);

} // namespace ztv
