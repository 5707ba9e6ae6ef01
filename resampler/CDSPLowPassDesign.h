#pragma once

// The fitted-formula design of the library's windowed-sinc low-pass kernels, apart from the
// kernel cache: the attenuation that enters the formulas, the window exponent, the length and
// the sinc cutoff they give, and the taps. The tool that derives the attenuation corrections
// designs with the same code. Pure functions; any thread.

namespace ztv {

// The transition band, relative to the cutoff, decides which set of fitted formulas applies:
// wide from 25 %, medium from 10 %, narrow below. The values index the correction tables.
enum class CDSPLowPassClass { wide = 0, medium = 1, narrow = 2 };

// transitionBand: percent of the cutoff.
CDSPLowPassClass lowPassClassOf(double transitionBand);

// The margin the fitted formulas add to an asked attenuation, by class and level.
double lowPassMarginDb(CDSPLowPassClass designClass, double attenuationDb);

// The correction table index of an attenuation with its margin: a grid of 176.25/264 dB from
// 49 dB, clamped to the table.
int lowPassCorrectionIndex(double marginedAttenuationDb);

// The attenuation the fitted formulas take: the asked one, its margin and the tabulated correction.
double lowPassFormulaAttenuation(double transitionBand, double attenuationDb);

struct CDSPLowPassShape
{
    double windowPower; // the Kaiser window (beta 125) is raised to this power
    double halfLength;  // U, in samples: the window spans [-U, U]
    double sincCutoff;  // radians per sample; below the cutoff by the fitted shift
    int tapHalfCount;   // t = floor(U): 2t + 1 taps
};

// cutoff: fraction of the Nyquist frequency, (0, 1]. transitionBand: percent.
CDSPLowPassShape lowPassShape(double cutoff, double transitionBand, double formulaAttenuationDb);

// Writes the 2t + 1 taps of shape, centre at taps[t], unnormalised.
void buildLowPassTaps(const CDSPLowPassShape& shape, double* taps);

} // namespace ztv
