// The scalar loops of the shading kernels: the generic form itself, and the AVX2 form's tails, so
// that both forms share one arithmetic. Internal to the shading kernels.
#pragma once

#include "UI/Drawing/LightRow.h"

#include <cstdint>
#include <initializer_list>

namespace qlx::shading::scalar {

// c + floor(D (C - c) / 32768) within a byte; |D| <= 2^23 keeps the product in 32 bits.
inline std::uint8_t tintByte(int c, int colour, std::int32_t strength)
{
    const int v = c + ((strength * (colour - c)) >> 15);
    return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline void tintPixel(std::uint8_t* pixel, std::int32_t strength, const std::uint8_t* colourBgr)
{
    for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = tintByte(pixel[channel], colourBgr[channel], strength);
}

inline void tintPixels(std::uint8_t* pixels, int count, std::int32_t strength, const std::uint8_t* colourBgr)
{
    for (int i = 0; i < count; ++i)
        tintPixel(pixels + 4 * i, strength, colourBgr);
}

// The strength of pixel i: linear between the table's steps around t.
inline std::int32_t lightStrength(const SLightRow& row, int i)
{
    const double s = row.columnT[i] + row.rowT;
    const double t = s < kLightSteps ? s : kLightSteps; // compared before truncating: no index overflows
    const int step = int(t);
    const double f = t - step;
    return clampStrength((1 - f) * row.table[step] + f * row.table[step + 1]);
}

inline void tintPixelsBy(std::uint8_t* pixels, std::uint8_t* twin, int count, const std::int32_t* strengths,
                         const std::uint8_t* colourBgr)
{
    for (std::uint8_t* line : {pixels, twin})
        for (int i = 0; line && i < count; ++i)
            tintPixel(line + 4 * i, strengths[i], colourBgr);
}

inline void reverseStrengths(std::int32_t* to, const std::int32_t* from, int count)
{
    for (int i = 0; i < count; ++i)
        to[i] = from[count - 1 - i];
}

inline void lightStrengths(std::int32_t* strengths, int count, const SLightRow& row)
{
    for (int i = 0; i < count; ++i)
        strengths[i] = lightStrength(row, i);
}

// c x factor / 65536 fits 32 bits for factor <= 2^24.
inline void multiplyPixels(std::uint8_t* pixels, int count, std::uint32_t factor)
{
    for (int i = 0; i < 4 * count; i += 4)
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint32_t v = (pixels[i + channel] * factor) >> 16;
            pixels[i + channel] = std::uint8_t(v < 255 ? v : 255);
        }
}

} // namespace qlx::shading::scalar
