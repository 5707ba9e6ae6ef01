/*
 * Holds a block of pixels with its scale and size and moves it to and from a stream as an 8-byte
 * scale, three 16-bit fields and an LZ4 record. Loading compares the unpacked size with the three
 * fields, so that later address arithmetic based on them stays inside the buffer.
 */
#include "Other/Image/CImageTexture.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

#include <cstring>

namespace qlx {

namespace {

// The id of the compressed record that holds a texture's pixels.
constexpr std::int32_t kPixelRecordId = 0;

} // namespace

CImageTexture::CImageTexture(double scale, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel)
    : mScale(scale), mWidth(width), mHeight(height), mBytesPerPixel(bytesPerPixel)
{
    mPixels.allocate(width * height * bytesPerPixel);
    if (mPixels.size())
        std::memset(mPixels.data(), 0, mPixels.size());
}

CErrorChain* CImageTexture::load(CInputStream& stream)
{
    if (CErrorChain* error = stream.read64(mScale))
        return QLX_PASS(error);
    // The values go straight into the members, so a failed load leaves the texture partly changed.
    // CImageSet::loadBody discards the whole atlas in that case.
    for (std::int32_t* field : {&mWidth, &mHeight, &mBytesPerPixel})
        if (CErrorChain* error = stream.readInt16(*field))
            return QLX_PASS(error);
    if (mBytesPerPixel != 1 && mBytesPerPixel != 2 && mBytesPerPixel != 4)
        return QLX_ERROR("@qlxstr_CImageTexture_load_BadBytesPerPixel Texture has %1 bytes per pixel (1, 2 or 4 allowed).",
                         mBytesPerPixel);
    if (mWidth < 0 || mHeight < 0)
        return QLX_ERROR("@qlxstr_CImageTexture_load_BadSize Texture size %1 x %2 is negative.", mWidth, mHeight);
    if (CErrorChain* error = stream.readCompressedDataLZ4(mPixels, kPixelRecordId))
        return QLX_PASS(error);
    // The product needs 64 bits: 32767 x 32767 x 4 is 4294705156, beyond the range of a 32-bit
    // int.
    const std::int64_t expected = std::int64_t(mWidth) * mHeight * mBytesPerPixel;
    if (mPixels.size() != expected)
        return QLX_ERROR("@qlxstr_CImageTexture_load_BadPixelSize Texture of %1 x %2 x %3 bytes holds %4 bytes.", mWidth,
                         mHeight, mBytesPerPixel, mPixels.size());
    return nullptr;
}

CErrorChain* CImageTexture::save(COutputStream& stream) const
{
    if (CErrorChain* error = stream.write(&mScale, sizeof mScale))
        return QLX_PASS(error);
    for (std::int32_t field : {mWidth, mHeight, mBytesPerPixel}) {
        // Width and height must not exceed 32767 here, since the cast would store another value.
        const std::int16_t narrowed = std::int16_t(field);
        if (CErrorChain* error = stream.write(&narrowed, sizeof narrowed))
            return QLX_PASS(error);
    }
    if (CErrorChain* error = stream.writeCompressedDataLZ4(mPixels, kPixelRecordId))
        return QLX_PASS(error);
    return nullptr;
}

bool CImageTexture::contains(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const
{
    // The far edge is exclusive: in a texture 64 pixels wide, x 60 with width 4 fits and width 5
    // does not. The sums are 64-bit so that large operands cannot wrap.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && std::int64_t(x) + width <= mWidth &&
           std::int64_t(y) + height <= mHeight;
}

} // namespace qlx
