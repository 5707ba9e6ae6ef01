/*
 * Turns bitmaps into layer pixels and moves layers to and from their stream record. encode fills
 * the layer itself or one of its scale variants, then either hands unpacked pixels to the texture
 * provider or has CRowEncoder build a row-encoded block. load fills only the layer itself, while
 * save prefers the variants and falls back to loaded data. Both load and encode drop the layer's
 * coverage mask before its pixels change, and updateCoverage rebuilds it only once a new block is
 * in place.
 */
#include "Other/Image/CImageLayer.h"

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Rounding.h"
#include "Other/Image/CCoverageMask.h"
#include "Other/Image/CImageTextureProvider.h"
#include "Other/Image/RowCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlx {

namespace {

using namespace rowcode;

constexpr std::int32_t kEncoderChunkBytes = 65536;
// The block over which a 32-bit source's tone is averaged: up to 6 x 6 pixels from (1, 1).
constexpr int kToneBlockSide = 6;

// Takes the tone from the first byte of a pixel: the first pixel alone for 8, 16 and 24 bits, an
// average over the block for 32. A source with no pixel to sample gives 255.
std::uint32_t computeTone(const std::uint8_t* source, std::int32_t width, std::int32_t height, int bitsPerPixel,
                          std::int32_t stride)
{
    if (bitsPerPixel != 32) {
        return std::int64_t(width) * height == 0 ? 255 : source[0];
    }
    // Without a pixel at (1, 1), columns or rows would be 0 and so would the divisor below. A 4 x
    // 3 source samples 3 columns and 2 rows, so its sum is divided by 6.
    if (width < 2 || height < 2)
        return 255;
    const int columns = std::min(width - 1, kToneBlockSide);
    const int rows = std::min(height - 1, kToneBlockSide);
    std::int64_t sum = 0;
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column)
            sum += source[std::int64_t(row) * stride + 4 * column];
    return std::uint32_t(roundHalfAway(double(sum) / (columns * rows)));
}

// Collects the runs of one layer's rows into a pixel block.
class CRowEncoder {
public:
    // An 8-bit source is its own alpha, a 16-bit one has alpha in byte 1 and a 32-bit one in byte
    // 3; a 24-bit one has none and counts as 255.
    CRowEncoder(int bitsPerPixel, int bytesPerPixel)
        : mSourceBytes(bitsPerPixel / 8), mAlphaByte(bitsPerPixel == 8 ? 0 : bitsPerPixel == 16 ? 1 : 3),
          mHasAlpha(bitsPerPixel != 24), mBytesPerPixel(bytesPerPixel), mBlock(kEncoderChunkBytes)
    {
        mRun.allocate(kMaxRunLength * bytesPerPixel);
    }

    // Reserves a zeroed header, appends the rows, then copies the finished header over the
    // reserved bytes. Row offsets therefore count from the start of the block, header included,
    // which leaves 0 free to mark a row without runs.
    void encode(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::int32_t stride,
                CInlineBuf<std::uint8_t>& out)
    {
        CInlineBuf<std::uint8_t> header;
        header.allocate(kRowCountBytes + kRowOffsetBytes * height);
        std::memset(header.data(), 0, header.size());
        mBlock.append(header.data(), header.size());
        for (int row = 0; row < height; ++row) {
            std::uint32_t offset = 0;
            if (width > 0)
                offset = encodeRow(source + std::int64_t(row) * stride, width);
            std::memcpy(header.data() + kRowCountBytes + kRowOffsetBytes * row, &offset, sizeof offset);
        }
        header[0] = std::uint8_t(height);
        header[1] = std::uint8_t(height >> 8);
        mBlock.takeData(out);
        std::memcpy(out.data(), header.data(), header.size());
    }

private:
    int classify(std::uint8_t alpha) const
    {
        return alpha < kMinVisibleAlpha ? kTransparent : alpha < kMinOpaqueAlpha ? kTranslucent : kOpaque;
    }

    // Returns the row's offset; 0 when the row is transparent throughout.
    std::uint32_t encodeRow(const std::uint8_t* pixel, std::int32_t width)
    {
        const std::uint32_t offset = std::uint32_t(mBlock.getSize());
        mKind = -1;
        mLength = 0;
        for (int column = 0; column < width; ++column, pixel += mSourceBytes) {
            const std::uint8_t alpha = mHasAlpha ? pixel[mAlphaByte] : 255;
            const int kind = classify(alpha);
            // A run ends where the kind changes or at kMaxRunLength, which is all mRun has room
            // for. mKind is -1 at the row's start, so the first pixel opens a run, and the test of
            // mLength keeps an empty one from being written.
            if (kind != mKind || mLength == kMaxRunLength) {
                if (mLength)
                    emitRun(width);
                startRun(kind, pixel);
            }
            appendPixel(pixel, alpha);
        }
        return emitRun(width) ? 0 : offset;
    }

    void startRun(int kind, const std::uint8_t* pixel)
    {
        mKind = kind;
        mLength = 0;
        mIsSolid = true;
        std::memcpy(mFirstColour, pixel, std::min(mSourceBytes, 3));
    }

    void appendPixel(const std::uint8_t* pixel, std::uint8_t alpha)
    {
        std::uint8_t* out = mRun.data() + std::int64_t(mLength) * perPixelBytes(mKind, mBytesPerPixel);
        // A one-byte layer has no colour bytes to compare, so its opaque runs stay solid; a
        // two-byte layer compares one byte, a four-byte layer three.
        const int colourBytes = mBytesPerPixel == 4 ? 3 : mBytesPerPixel - 1;
        if (mKind == kTranslucent) {
            std::memcpy(out, pixel, colourBytes);
            out[colourBytes] = alpha;
        } else if (mKind == kOpaque) {
            std::memcpy(out, pixel, colourBytes);
            if (mBytesPerPixel == 4)
                out[3] = 255;
            if (std::memcmp(pixel, mFirstColour, colourBytes) != 0)
                mIsSolid = false;
        }
        ++mLength;
    }

    // Writes the current run; returns whether it was a transparent run over the whole row (which
    // writes nothing).
    bool emitRun(std::int32_t width)
    {
        // Only the call after the last pixel can find mLength equal to width. A transparent row
        // longer than kMaxRunLength is split, so its runs are written and it keeps a nonzero
        // offset.
        if (mKind == kTransparent && mLength == width)
            return true;
        // The choice of solid waits until here because mIsSolid is settled only by the run's last
        // pixel.
        const int kind = mKind == kOpaque && mIsSolid ? kSolid : mKind;
        std::uint8_t header[2];
        mBlock.append(header, writeRunHeader(header, kind, mLength));
        const std::int64_t payload = payloadBytes(kind, mLength, mBytesPerPixel);
        if (payload)
            mBlock.append(mRun.data(), std::int32_t(payload));
        mLength = 0;
        return false;
    }

    const int mSourceBytes;
    const int mAlphaByte;
    const bool mHasAlpha;
    const int mBytesPerPixel;
    CWriteSeqBuffer mBlock;
    CInlineBuf<std::uint8_t> mRun; // payload of the current run, room for kMaxRunLength pixels
    int mKind = -1;
    int mLength = 0;
    bool mIsSolid = true;
    std::uint8_t mFirstColour[3] = {};
};

CErrorChain* writeUInt16(COutputStream& stream, std::uint32_t value)
{
    const std::uint16_t narrowed = std::uint16_t(value);
    return stream.write(&narrowed, sizeof narrowed);
}

} // namespace

CImageLayer::CImageLayer(CImageTextureProvider* textureProvider) : mTextureProvider(textureProvider) {}

CImageLayer::~CImageLayer() = default;

void CImageLayer::updateCoverage()
{
    const std::uint8_t* block = getPixelBlock();
    // The mask's constructor begins by reading the row count, so the block must hold at least
    // those bytes. A layer of 2048 x 2048 is exactly kMaxPixels and still gets a mask.
    if (mBytesPerPixel == 1 && hasOwnPixels() && block && getPixelBlockByteCount() >= kRowCountBytes
        && std::int64_t(mWidth) * mHeight <= CCoverageMask::kMaxPixels)
        mCoverage = std::make_unique<CCoverageMask>(block, mWidth, mHeight);
    else
        mCoverage.reset();
}

CErrorChain* CImageLayer::load(CInputStream& stream)
{
    mCoverage.reset();
    if (CErrorChain* error = stream.read16(mColorSlot))
        return QLX_PASS(error);
    std::int32_t variantCount = 0;
    if (CErrorChain* error = stream.readInt16(variantCount))
        return QLX_PASS(error);
    if (variantCount <= 0)
        return nullptr;
    // Each variant's record carries its own scale.
    if (CErrorChain* error = stream.skip(8 * variantCount))
        return QLX_PASS(error);
    if (CErrorChain* error = CImageLayerData::load(stream))
        return QLX_PASS(error);
    mIsLoaded = true;
    updateCoverage();
    // The other variants are passed over so that the stream stands at the next layer's record,
    // which CImage::load reads straight after.
    for (int variant = 1; variant < variantCount; ++variant)
        if (CErrorChain* error = CImageLayerData::skip(stream))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CImageLayer::save(COutputStream& stream) const
{
    // Variants win over loaded data; a layer with neither writes a count of 0 and nothing after
    // it.
    const bool savesOwnData = mVariants.isEmpty() && mIsLoaded;
    if (CErrorChain* error = writeUInt16(stream, mColorSlot))
        return QLX_PASS(error);
    if (CErrorChain* error = writeUInt16(stream, savesOwnData ? 1 : std::uint32_t(mVariants.count())))
        return QLX_PASS(error);
    if (savesOwnData) {
        if (CErrorChain* error = stream.write(&mScale, sizeof mScale))
            return QLX_PASS(error);
        if (CErrorChain* error = CImageLayerData::save(stream))
            return QLX_PASS(error);
        return nullptr;
    }
    // All scales go out before the first record, the layout that lets load skip them in one step.
    for (const auto& variant : mVariants)
        if (CErrorChain* error = stream.write(&variant.key, sizeof variant.key))
            return QLX_PASS(error);
    for (const auto& variant : mVariants)
        if (CErrorChain* error = variant.value.save(stream))
            return QLX_PASS(error);
    return nullptr;
}

void CImageLayer::encode(std::uint32_t colorSlot, const std::uint8_t* source, std::int32_t width, std::int32_t height,
                         int bitsPerPixel, std::int32_t x, std::int32_t y, std::int32_t extraWidth,
                         std::int32_t extraHeight, std::uint32_t alignment, double advance, std::int32_t bytesPerPixel,
                         double scale, bool registerForAtlas, std::int32_t sourceStride, std::int32_t tone)
{
    mColorSlot = colorSlot;
    // A positive scale finds or creates a variant; otherwise the layer itself is filled, -1.5
    // giving it an mScale of 1.5.
    CImageLayerData& target = scale > 0 ? mVariants.findOrInsert(scale)->value : *this;
    const std::int32_t stride = sourceStride ? sourceStride : width * (bitsPerPixel / 8);
    target.mScale = std::fabs(scale);
    target.mInvScale = 1.0 / target.mScale;
    target.mX = x;
    target.mY = y;
    target.mExtraWidth = extraWidth;
    target.mExtraHeight = extraHeight;
    target.mAlignment = alignment;
    target.mAdvance = advance;
    target.mWidth = width;
    target.mHeight = height;
    target.mBytesPerPixel = bytesPerPixel;
    target.mTone = tone >= 0 ? std::uint32_t(tone) : computeTone(source, width, height, bitsPerPixel, stride);
    target.mTextureIndex = -1;
    if (&target == this)
        mCoverage.reset();

    // storeUnpacked takes size and format from target, so the fields above must be set first. The
    // provider gets target's address, not a copy, so target must stay in place until it is packed.
    // An empty bitmap is row-encoded even when registration is asked for.
    if (registerForAtlas && mTextureProvider && width > 0 && height > 0) {
        target.storeUnpacked(source, bitsPerPixel);
        mTextureProvider->registerLayer(&target);
        return;
    }
    CRowEncoder(bitsPerPixel, bytesPerPixel).encode(source, width, height, stride, target.mPixels);
    // getPixelBlock prefers external pixels, so a leftover pointer would hide the new block.
    target.mExternalPixels = nullptr;
    target.mExternalByteCount = 0;
    if (&target == this)
        updateCoverage();
}

} // namespace qlx
