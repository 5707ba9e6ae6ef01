// The scalar loops of the pixel kernels: the generic form itself, and the AVX2 form's tails, so
// that both forms share one arithmetic. Internal to the rasteriser.
#pragma once

#include <cstdint>
#include <cstring>

namespace qlx::pixels {

// Weighted blends move a byte d toward s as d + floor((s - d) x w / 32768) ("P(w)", w < 32768);
// colour-only blends move B, G, R as d + floor((c - d) x w / 2^k) and keep the destination alpha.
// One byte moved toward s by P(weight): t = 2 (s - d) as a signed 16-bit value, d + (t w >> 16).
inline std::uint8_t blendByte(int d, int s, int weight)
{
    const int t = std::int16_t(2 * (s - d));
    const int v = d + ((t * weight) >> 16);
    return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One byte moved toward c by the colour-only form C(w, k).
inline std::uint8_t blendColourByte(int d, int c, int weight, int shift)
{
    return std::uint8_t(d + (((c - d) * weight) >> shift));
}

namespace scalar {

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

inline void maxBytes(std::uint8_t* destination, const std::uint8_t* source, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = destination[i] > source[i] ? destination[i] : source[i];
}

// B, G, R of every pixel toward colour by C(weight, shift); alpha kept.
inline void blendColour(std::uint8_t* destination, int count, const std::uint8_t* colour, int weight, int shift)
{
    for (int i = 0; i < count; ++i, destination += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], weight, shift);
}

// d + floor((c - d) a / 256) = floor((d (256 - a) + c a) / 256), which stays within 16 bits per
// channel: blue and red in one multiply, green in another, alpha kept.
inline void maskAlpha(const std::uint8_t* source, std::uint8_t* destination, int count, int, const std::uint8_t* table)
{
    std::uint32_t colour;
    std::memcpy(&colour, table + kWhiteEntry, 4);
    const std::uint32_t colourBlueRed = colour & 0x00FF00FFu;
    const std::uint32_t colourGreen = colour & 0x0000FF00u;
    for (int i = 0; i < count; ++i, destination += 4) {
        const std::uint32_t a = source[i];
        std::uint32_t pixel;
        std::memcpy(&pixel, destination, 4);
        const std::uint32_t blueRed = (((pixel & 0x00FF00FFu) * (256 - a) + colourBlueRed * a) >> 8) & 0x00FF00FFu;
        const std::uint32_t green = (((pixel & 0x0000FF00u) * (256 - a) + colourGreen * a) >> 8) & 0x0000FF00u;
        pixel = (pixel & 0xFF000000u) | blueRed | green;
        std::memcpy(destination, &pixel, 4);
    }
}

inline void maskAlphaWeighted(const std::uint8_t* source, std::uint8_t* destination, int count, int weight,
                              const std::uint8_t* table)
{
    const std::uint8_t* colour = table + kWhiteEntry;
    for (int i = 0; i < count; ++i, destination += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], colour[c], source[i] * weight, 23);
}

// Coverage weights w (0 .. 256, CCoverageMask's lanes: 2w on B, G, R) toward the packed colour: B,
// G, R move by floor((c - d) w / 256), which is maskAlpha's rule below 256 and the colour itself at
// 256; alpha becomes the colour's where the alpha lane is set (an opaque pixel is a fill) and stays
// otherwise.
inline void coverage(std::uint8_t* destination, const std::uint16_t* lanes, int count, std::uint32_t colour)
{
    const std::uint32_t colourBlueRed = colour & 0x00FF00FFu;
    const std::uint32_t colourGreen = colour & 0x0000FF00u;
    for (int i = 0; i < count; ++i, destination += 4, lanes += 4) {
        const std::uint32_t w = lanes[0] >> 1;
        std::uint32_t pixel;
        std::memcpy(&pixel, destination, 4);
        const std::uint32_t blueRed = (((pixel & 0x00FF00FFu) * (256 - w) + colourBlueRed * w) >> 8) & 0x00FF00FFu;
        const std::uint32_t green = (((pixel & 0x0000FF00u) * (256 - w) + colourGreen * w) >> 8) & 0x0000FF00u;
        const std::uint32_t alpha = (lanes[3] ? colour : pixel) & 0xFF000000u;
        pixel = alpha | blueRed | green;
        std::memcpy(destination, &pixel, 4);
    }
}

// The same for a translucent record: B, G, R move by C(w x weight, 23), alpha stays. At 256 that is
// C(weight, 15), the weighted fill of an opaque run; weight < 32640 keeps the products in 32 bits.
inline void coverageWeighted(std::uint8_t* destination, const std::uint16_t* lanes, int count, std::uint32_t colour,
                             int weight)
{
    const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(&colour);
    for (int i = 0; i < count; ++i, destination += 4, lanes += 4)
        for (int c = 0; c < 3; ++c)
            destination[c] = blendColourByte(destination[c], source[c], (lanes[0] >> 1) * weight, 23);
}

} // namespace scalar
} // namespace qlx::pixels
