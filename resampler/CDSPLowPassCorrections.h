#pragma once

// Small corrections of the attenuation that enters the low-pass kernel's fitted formulas, one
// table per design class (wide, medium, narrow transition band), indexed by the attenuation
// plus its class margin on a grid of 176.25/264 dB from 49 dB, in units of 1/divisor dB.

namespace ztv {

inline constexpr int lowPassCorrectionLastIndex = 264;
inline constexpr double lowPassCorrectionDivisors[3] = {101.0, 210.0, 196.0};

extern const signed char lowPassCorrections[3][lowPassCorrectionLastIndex + 1];

} // namespace ztv
