// CImageTexture: one atlas texture of an image set, a block of pixels into which the pixels of many
// layers are packed (rows top to bottom, width x bytesPerPixel bytes each, no padding). Owns its
// pixels. Filled once (loading or packing), then only read by any thread.
#pragma once

#include "Core/CBlockPool.h"
#include "Core/CErrorChain.h"
#include "Core/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class CInputStream;
class COutputStream;

class CImageTexture : public CPooled {
public:
    // Empty: scale 1, 0 x 0 pixels of 1 byte.
    CImageTexture() = default;
    // width x height pixels of bytesPerPixel (1, 2 or 4) bytes, all bytes 0.
    CImageTexture(double scale, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel);
    CImageTexture(const CImageTexture&) = delete;
    CImageTexture& operator=(const CImageTexture&) = delete;

    // The texture record: scale, width, height, bytes per pixel, then the pixels as an LZ4 record
    // of id 0. load refuses bytes per pixel other than 1, 2 or 4 and pixels of another size than
    // width x height x bytes per pixel.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;

    double getScale() const { return mScale; }
    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    std::int32_t getBytesPerPixel() const { return mBytesPerPixel; }
    std::int32_t getRowByteCount() const { return mWidth * mBytesPerPixel; }
    const std::uint8_t* getPixels() const { return mPixels.data(); }
    std::uint8_t* getPixels() { return mPixels.data(); }
    // Whether the rectangle lies inside the texture.
    bool contains(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;

private:
    double mScale = 1.0;              // display scale of the pixels
    std::int32_t mWidth = 0;          // stored as 16 bits
    std::int32_t mHeight = 0;         // stored as 16 bits
    std::int32_t mBytesPerPixel = 1;  // 1, 2 or 4
    CInlineBuf<std::uint8_t> mPixels; // width x height x bytesPerPixel bytes
};

} // namespace qlx
