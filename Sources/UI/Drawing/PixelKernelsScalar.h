// The scalar loops of the pixel kernels: the generic form itself, and the AVX2 form's tails, so
// that both forms share one arithmetic. Internal to the rasteriser.
#pragma once

#include "UI/Drawing/PixelKernels.h"

#include <cstring>

namespace qlx::pixels::scalar {

constexpr int kWhiteEntry = 255 * 4;

inline void fillPixels(std::uint8_t* destination, int count, std::uint32_t pixel)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(destination + 4 * i, &pixel, 4);
}

inline void blendPixels(std::uint8_t* destination, int count, std::uint32_t pixel, int weight)
{
    std::uint8_t source[4];
    std::memcpy(source, &pixel, 4);
    for (int i = 0; i < 4 * count; ++i)
        destination[i] = blendByte(destination[i], source[i & 3], weight);
}

inline void blendRow(std::uint8_t* destination, const std::uint8_t* source, int count, int weight)
{
    for (int i = 0; i < 4 * count; ++i)
        destination[i] = blendByte(destination[i], source[i], weight);
}

inline void xorPixels(std::uint8_t* destination, int count, std::uint32_t mask)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, destination + 4 * i, 4);
        pixel ^= mask;
        std::memcpy(destination + 4 * i, &pixel, 4);
    }
}

// B, G, R of every pixel toward colour by C(weight, shift); alpha kept.
inline void blendColour(std::uint8_t* destination, int count, const std::uint8_t* colour, int weight, int shift)
{
    for (int i = 0; i < count; ++i, destination += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], weight, shift);
}

inline void maskAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    const std::uint8_t* colour = table + kWhiteEntry;
    for (int i = 0; i < count; ++i, destination += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], source[i], 8);
}

inline void maskAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                                 const std::uint8_t* table)
{
    const std::uint8_t* colour = table + kWhiteEntry;
    for (int i = 0; i < count; ++i, destination += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], source[i] * weight, 23);
}

} // namespace qlx::pixels::scalar
