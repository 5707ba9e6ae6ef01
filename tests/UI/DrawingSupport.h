// Helpers of the drawing tests: bitmaps filled with a fixed pattern, colours, and layers with own
// pixels encoded from B, G, R, A test pictures.
#pragma once

#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CLinearBitmap.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace drawingtest {

using Bytes = std::vector<std::uint8_t>;

inline void fillPattern(qlx::CLinearBitmap& bitmap, unsigned seed)
{
    std::mt19937 random(seed);
    for (int i = 0; i < bitmap.getStride() * bitmap.getHeight(); ++i)
        bitmap.getPixels()[i] = std::uint8_t(random());
}

inline Bytes bitmapBytes(const qlx::CLinearBitmap& bitmap)
{
    return Bytes(bitmap.getPixels(), bitmap.getPixels() + std::size_t(bitmap.getStride()) * bitmap.getHeight());
}

inline Bytes pixelOf(const qlx::CLinearBitmap& bitmap, int x, int y)
{
    return Bytes(bitmap.pixelAt(x, y), bitmap.pixelAt(x, y) + 4);
}

// A colour whose table ramps toward the sRGB colour (red, green, blue).
inline qlx::CColor makeColor(int red, int green, int blue, double opacity = 1.0)
{
    qlx::CColor color;
    color.buildGradient(red, green, blue, 0.5, opacity, 0.0);
    return color;
}

// A layer with own pixels at scale 2.0 from pixels of bytesPerPixel (1: A; 2: V, A; 4: B, G, R, A).
inline std::unique_ptr<qlx::CImageLayer> makeLayer(const Bytes& pixels, int width, int height, int bytesPerPixel,
                                                   int x = 0, int y = 0)
{
    auto layer = std::make_unique<qlx::CImageLayer>();
    layer->encode(0, pixels.data(), width, height, bytesPerPixel * 8, x, y, 0, 0, 0, 0.0, bytesPerPixel, -2.0, false, 0,
                  -1);
    return layer;
}

// Pixels of bytesPerPixel with transparent, translucent, opaque and solid stretches.
inline Bytes layerPixels(int width, int height, int bytesPerPixel, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int length = std::min(width - x, 1 + int(random() % 12));
            const int kind = int(random() % 4);
            const std::uint8_t solid = std::uint8_t(random());
            for (int i = 0; i < length; ++i, ++x) {
                const std::uint8_t alpha = kind == 0 ? 0 : kind == 1 ? std::uint8_t(4 + random() % 250) : 255;
                for (int c = 0; c + 1 < bytesPerPixel || (bytesPerPixel == 4 && c < 3); ++c)
                    pixels.push_back(kind == 3 ? solid : std::uint8_t(random()));
                pixels.push_back(alpha);
            }
        }
    }
    return pixels;
}

} // namespace drawingtest
