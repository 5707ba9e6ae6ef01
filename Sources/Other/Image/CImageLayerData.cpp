/*
 * Reads, writes and skips the record of one layer's geometry and pixels, and converts bitmaps for
 * packing. load, save and skip walk the same byte order, so a change of layout has to be made in
 * all three. The sign of the texture index decides how a record ends: two 16-bit texture
 * coordinates from 0 up, a byte count and a pixel block below 0. storeUnpacked does not touch the
 * record; it only replaces the pixels held in memory.
 */
#include "Other/Image/CImageLayerData.h"

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Other/Image/RowCode.h"

#include <cstdio>
#include <string>

namespace qlx {

namespace {

// The bytes of the record before the texture index: scale, eight 16-bit fields, advance, bytes per pixel.
constexpr std::int32_t kBytesBeforeTextureIndex = 8 + 8 * 2 + 8 + 2;

// A stored double for a message: 3.5e-310 stays readable, where a fixed form shows 0.
std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool isPixelFormat(std::int32_t bytesPerPixel) { return bytesPerPixel == 1 || bytesPerPixel == 2 || bytesPerPixel == 4; }

// Keeps the low 16 bits, so a value must lie in -32768..32767 to read back unchanged: a width of
// 40000 would return as -25536, which load refuses.
CErrorChain* writeInt16(COutputStream& stream, std::int32_t value)
{
    const std::int16_t narrowed = std::int16_t(value);
    return stream.write(&narrowed, sizeof narrowed);
}

} // namespace

CErrorChain* CImageLayerData::load(CInputStream& stream)
{
    if (CErrorChain* error = stream.read64(mScale))
        return QLX_PASS(error);
    // These two fields are unsigned in the class, so they pass through signed locals that the
    // table of pointers can hold.
    std::int32_t alignment = 0;
    std::int32_t tone = 0;
    std::int32_t* const fields[] = {&mWidth, &mHeight, &mX, &mY, &mExtraWidth, &mExtraHeight, &alignment, &tone};
    for (std::int32_t* field : fields)
        if (CErrorChain* error = stream.readInt16(*field))
            return QLX_PASS(error);
    mAlignment = std::uint32_t(alignment);
    mTone = std::uint32_t(tone);
    if (CErrorChain* error = stream.read64(mAdvance))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.readInt16(mBytesPerPixel))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.readInt16(mTextureIndex))
        return QLX_PASS(error);
    // The negated range also refuses NaN, for which both comparisons are false. The test must come
    // before the division that makes mInvScale, which a scale of 0 would turn infinite.
    if (!(mScale >= kMinScale && mScale <= kMaxScale))
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadScale Layer scale %1 is outside %2 to %3.",
                         formatNumber(mScale).c_str(), formatNumber(kMinScale).c_str(), formatNumber(kMaxScale).c_str());
    // Text places glyphs by their advances: one beyond any box would move the pen beyond the pixel grid.
    if (!(mAdvance >= 0 && mAdvance <= kMaxAdvance))
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadAdvance Layer advance %1 is outside 0 to %2.",
                         formatNumber(mAdvance).c_str(), formatNumber(kMaxAdvance).c_str());
    mInvScale = 1.0 / mScale;
    if (!isPixelFormat(mBytesPerPixel))
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadBytesPerPixel Layer has %1 bytes per pixel (1, 2 or 4 allowed).",
                         mBytesPerPixel);
    if (mWidth < 0 || mHeight < 0)
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadSize Layer size %1 x %2 is negative.", mWidth, mHeight);

    // Pixels of an earlier load go before the texture branch returns, so that a layer placed in a
    // texture does not keep a stale block.
    mPixels.allocate(0);
    mExternalPixels = nullptr;
    mExternalByteCount = 0;
    if (mTextureIndex >= 0) {
        if (CErrorChain* error = stream.readInt16(mTextureX))
            return QLX_PASS(error);
        if (CErrorChain* error = stream.readInt16(mTextureY))
            return QLX_PASS(error);
        return nullptr;
    }

    // Pixel blocks of in-memory streams are used in place.
    const std::uint8_t* inPlace = stream.getDataPtr();
    std::int32_t byteCount = 0;
    if (CErrorChain* error = stream.read32(byteCount))
        return QLX_PASS(error);
    if (byteCount < 0)
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadBlockSize Pixel block size %1 is negative.", byteCount);
    // inPlace was taken before the byte count was read, so the pixels start 4 bytes further on.
    // They are referenced, not copied, so the stream's memory must outlive their use.
    if (inPlace) {
        if (CErrorChain* error = stream.skip(byteCount))
            return QLX_PASS(error);
        mExternalPixels = inPlace + 4;
        mExternalByteCount = byteCount;
    } else {
        if (CErrorChain* error = stream.readGrowing(mPixels, byteCount))
            return QLX_PASS(error);
    }
    // CCoverageMask later walks the runs without knowing the block's size, so a malformed block
    // has to be refused here.
    if (!rowcode::isValidBlock(getPixelBlock(), byteCount, mWidth, mHeight, mBytesPerPixel))
        return QLX_ERROR("@qlxstr_CImageLayerData_load_BadBlock Pixel block of %1 bytes is no encoding of %2 x %3 pixels.",
                         byteCount, mWidth, mHeight);
    return nullptr;
}

CErrorChain* CImageLayerData::save(COutputStream& stream) const
{
    if (CErrorChain* error = stream.write(&mScale, sizeof mScale))
        return QLX_PASS(error);
    const std::int32_t fields[] = {mWidth, mHeight, mX, mY, mExtraWidth, mExtraHeight,
                                   std::int32_t(mAlignment), std::int32_t(mTone)};
    for (std::int32_t field : fields)
        if (CErrorChain* error = writeInt16(stream, field))
            return QLX_PASS(error);
    if (CErrorChain* error = stream.write(&mAdvance, sizeof mAdvance))
        return QLX_PASS(error);
    if (CErrorChain* error = writeInt16(stream, mBytesPerPixel))
        return QLX_PASS(error);
    if (CErrorChain* error = writeInt16(stream, mTextureIndex))
        return QLX_PASS(error);
    if (mTextureIndex >= 0) {
        if (CErrorChain* error = writeInt16(stream, mTextureX))
            return QLX_PASS(error);
        if (CErrorChain* error = writeInt16(stream, mTextureY))
            return QLX_PASS(error);
        return nullptr;
    }
    // Count and bytes both come from the external block when one is set, else from mPixels, so
    // they match.
    const std::int32_t byteCount = std::int32_t(getPixelBlockByteCount());
    if (CErrorChain* error = stream.write(&byteCount, sizeof byteCount))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.write(getPixelBlock(), byteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CImageLayerData::skip(CInputStream& stream)
{
    // Skips 8 + 16 + 8 + 2 = 34 bytes; the index read next tells what form the rest has.
    if (CErrorChain* error = stream.skip(kBytesBeforeTextureIndex))
        return QLX_PASS(error);
    std::int32_t textureIndex = 0;
    if (CErrorChain* error = stream.readInt16(textureIndex))
        return QLX_PASS(error);
    // The 4 bytes are the two texture coordinates; an own block carries its byte count in front.
    if (CErrorChain* error = textureIndex < 0 ? stream.skipCounted() : stream.skip(4))
        return QLX_PASS(error);
    return nullptr;
}

// Needs mWidth, mHeight and mBytesPerPixel set beforehand, as encode does. The result is bare
// pixels without row offsets or run headers, so it cannot be read as a row-encoded block.
void CImageLayerData::storeUnpacked(const std::uint8_t* source, int bitsPerPixel)
{
    const int sourceBytes = bitsPerPixel / 8;
    const bool hasAlpha = sourceBytes == 4;
    const std::int64_t pixelCount = std::int64_t(mWidth) * mHeight;
    mPixels.allocate(int(pixelCount * mBytesPerPixel));
    mExternalPixels = nullptr;
    mExternalByteCount = 0;
    std::uint8_t* out = mPixels.data();
    for (std::int64_t index = 0; index < pixelCount; ++index, source += sourceBytes) {
        const std::uint8_t alpha = hasAlpha ? source[3] : 255;
        // A 32-bit pixel 10, 20, 30, 40 is stored as 40 in one byte, as 10, 40 in two and
        // unchanged in four. A 24-bit pixel 10, 20, 30 becomes 10, or 10, 255, or 10, 20, 30, 255.
        switch (mBytesPerPixel) {
        case 1: *out++ = hasAlpha ? alpha : source[0]; break;
        case 2:
            *out++ = source[0];
            *out++ = alpha;
            break;
        default:
            *out++ = source[0];
            *out++ = source[1];
            *out++ = source[2];
            *out++ = alpha;
            break;
        }
    }
}

} // namespace qlx
