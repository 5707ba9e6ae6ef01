// Helpers of the image tests: byte building, an independent decoder of the row encoding, and
// layer-data records made by hand.
#pragma once

#include "Core/CErrorChain.h"
#include "Core/CInlineBuf.h"
#include "Core/CWriteSeqBuffer.h"
#include "Other/Image/CImageLayerData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, int value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}
inline void put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}
inline void putDouble(Bytes& out, double value)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    out.insert(out.end(), bytes, bytes + 8);
}

inline Bytes toBytes(const std::uint8_t* data, std::int64_t count) { return Bytes(data, data + count); }

// What a caller saves, as bytes.
template <class T>
Bytes saved(const T& item, std::string* error = nullptr)
{
    qlx::CWriteSeqBuffer out(4096);
    qlx::CErrorChain* chain = const_cast<T&>(item).save(out);
    if (error)
        *error = qlx::takeErrorText(chain).toUtf8();
    else
        qlx::discardError(chain);
    qlx::CInlineBuf<std::uint8_t> bytes;
    out.takeData(bytes);
    return Bytes(bytes.begin(), bytes.end());
}

// Decodes a pixel block into B, G, R, A pixels (transparent pixels all zero); written from the
// format's description, apart from the code under test. Empty on any inconsistency.
inline Bytes decodeBlock(const Bytes& block, int width, int height, int bytesPerPixel)
{
    Bytes pixels(std::size_t(width) * height * 4, 0);
    const int opaque = bytesPerPixel == 4 ? 4 : bytesPerPixel - 1;
    for (int row = 0; row < height; ++row) {
        std::size_t at = block[2 + 4 * row] | block[3 + 4 * row] << 8 | block[4 + 4 * row] << 16 |
                         std::size_t(block[5 + 4 * row]) << 24;
        if (at == 0)
            continue;
        for (int column = 0; column < width;) {
            if (at >= block.size())
                return {};
            int value = block[at++];
            if (value & 4)
                value |= block[at++] << 8;
            const int kind = value & 3, length = value >> 3;
            for (int index = 0; index < length; ++index, ++column) {
                std::uint8_t* out = &pixels[(std::size_t(row) * width + column) * 4];
                const std::uint8_t* in = &block[at];
                if (kind == 1) {
                    // A; V A; B G R A
                    if (bytesPerPixel == 1)
                        out[0] = out[1] = out[2] = 255, out[3] = in[0];
                    else if (bytesPerPixel == 2)
                        out[0] = out[1] = out[2] = in[0], out[3] = in[1];
                    else
                        std::memcpy(out, in, 4);
                    at += bytesPerPixel;
                } else if (kind == 2 || kind == 3) {
                    if (bytesPerPixel == 1)
                        out[0] = out[1] = out[2] = 255;
                    else if (bytesPerPixel == 2)
                        out[0] = out[1] = out[2] = in[0];
                    else
                        std::memcpy(out, in, 3);
                    out[3] = 255;
                    if (kind == 2)
                        at += opaque;
                }
            }
            if (kind == 3)
                at += opaque;
        }
    }
    return pixels;
}

// A layer-data record with own pixels (block) or an atlas position.
inline Bytes layerDataRecord(int width, int height, int bytesPerPixel, int textureIndex, const Bytes& block = {},
                             int textureX = 0, int textureY = 0, double scale = 2.0)
{
    Bytes out;
    putDouble(out, scale);
    for (int field : {width, height, 1, -2, 3, 4, 0, 128})
        put16(out, field);
    putDouble(out, 7.5);
    put16(out, bytesPerPixel);
    put16(out, textureIndex);
    if (textureIndex >= 0) {
        put16(out, textureX);
        put16(out, textureY);
    } else {
        put32(out, std::uint32_t(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Opaque-and-translucent test pictures of B, G, R, A with a fixed pattern.
inline Bytes patternPixels(int width, int height, unsigned seed)
{
    Bytes pixels;
    std::uint32_t state = seed;
    for (int index = 0; index < width * height; ++index) {
        state = state * 1664525u + 1013904223u;
        const int pick = (state >> 24) % 4;
        const std::uint8_t alpha = pick == 0 ? 0 : pick == 1 ? std::uint8_t(4 + (state >> 8) % 250) : 255;
        const std::uint8_t colour = (state >> 16) % 3 == 0 ? 0x40 : std::uint8_t(state >> 10);
        pixels.insert(pixels.end(), {colour, std::uint8_t(colour + 1), std::uint8_t(colour + 2), alpha});
    }
    return pixels;
}

} // namespace imagetest
