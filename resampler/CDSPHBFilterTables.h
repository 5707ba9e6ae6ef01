#pragma once

// Fixed two-times (half-band) filters for the half-band up- and downsamplers, and the rule that
// picks one by the attenuation the resampler asks for and the stage's position in its cascade.
//
// A filter of N coefficients c(0) … c(N-1) stands for the symmetric filter of length 4N - 1 at
// the higher of the stage's two rates: centre tap 1, c(k) at distances 2k + 1 on both sides,
// zero at the other even distances. Its response is H(f) = 1 + 2 * sum c(k) cos(2 pi f (2k + 1))
// with f in cycles per sample of the higher rate; the coefficients add up to 1/2.
//
// Two families of tables, each with one list per stage index 0 … 6:
// - half-band: at stage index k the signal fills B = 2^-(k+1) of the band below the lower
//   rate's Nyquist frequency;
// - third-band: B = 2^-k / 3.
// The entries are equiripple designs over their list's image band [1/2 - B/4, 1/2] (a few
// established ones excepted; see the generated tables). The attenuation stored with an entry is
// the one selection compares, and the entry reaches it over that band, as the smallest
// -20 log10(|H(f)| / 2) there, to within 0.01 dB. The tables are constant data, shared by every
// thread; the selection functions are pure.

namespace ztv {

// A filter handed to a stage: a pointer into the constant tables and its coefficient count.
struct CDSPHBFilter
{
    const double* coeffs;
    int count; // N, 1 … 14
};

// --- Selection
//
// The stage index is clamped to 0 … 6 (0: the stage at the cascade's lowest rate). The first
// entry of that list, by increasing N, whose attenuation is at least attenuationDb is chosen;
// when none before the last qualifies, the last (longest) entry is chosen whatever its
// attenuation.

CDSPHBFilter selectHalfBandFilter(double attenuationDb, int stageIndex);
CDSPHBFilter selectThirdBandFilter(double attenuationDb, int stageIndex);

// --- The tables themselves, for the tools and tests that measure them

struct CDSPHBFilterEntry
{
    const double* coeffs;
    int count;            // N
    double attenuationDb; // compared by selection; reached over the list's image band
};

struct CDSPHBFilterList
{
    const CDSPHBFilterEntry* entries; // ordered by increasing N and attenuation
    int entryCount;
};

constexpr int hbFilterStageCount = 7;
constexpr int hbFilterMaxCount = 14;

extern const CDSPHBFilterList halfBandFilterLists[hbFilterStageCount];
extern const CDSPHBFilterList thirdBandFilterLists[hbFilterStageCount];

} // namespace ztv
