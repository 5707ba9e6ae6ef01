// The per-pixel loops of the shading controls (the spotlight's light and tint, the gradient's
// multiplier) in two forms: generic, and AVX2 for processors that run the AVX2 pixel kernels,
// chosen once. Both give the same bytes; the generic form is the fallback and the tests' reference.
// Pixels are B, G, R, A bytes; alpha is never changed. Nothing here allocates, locks or clips:
// counts and pointers are the caller's duty.
#pragma once

#include "UI/Drawing/LightRow.h"

#include <cstdint>

namespace qlx::shading {

struct SShadingKernels {
    // B, G, R of every pixel moved toward the colour by the strength D (|D| <= kMaxStrength):
    // c + floor(D x (C - c) / 32768), kept within 0 .. 255.
    void (*tintPixels)(std::uint8_t* pixels, int count, std::int32_t strength, const std::uint8_t* colourBgr);
    // The same with a strength of its own for every pixel, in the span and in its twin (a row at
    // the same distances; null for none).
    void (*tintPixelsBy)(std::uint8_t* pixels, std::uint8_t* twin, int count, const std::int32_t* strengths,
                         const std::uint8_t* colourBgr);
    // to[i] = from[count - 1 - i]: the strengths of a span's mirror image.
    void (*reverseStrengths)(std::int32_t* to, const std::int32_t* from, int count);
    // The strength D of every pixel of the row's span: interpolated in its table at the pixel's t
    // (t from kLightSteps on, or not a number, takes the table's end), as clampStrength takes it.
    void (*lightStrengths)(std::int32_t* strengths, int count, const SLightRow& row);
    // B, G, R of every pixel times factor / 65536 (factor <= 2^24), rounded down, at most 255.
    void (*multiplyPixels)(std::uint8_t* pixels, int count, std::uint32_t factor);
};

const SShadingKernels& genericKernels();
// The AVX2 form; only when pixels::hasAvx2Kernels().
const SShadingKernels& avx2Kernels();
// The form this processor runs, chosen on the first call.
const SShadingKernels& activeKernels();

} // namespace qlx::shading
