// CImageLayerData: the pixels and geometry of one image layer at one display scale. The pixels
// lie either in an atlas texture of the layer's image set (mTextureIndex >= 0, at mTextureX,
// mTextureY) or in a row-encoded block of the layer's own (RowCode.h), held in mPixels or referenced
// in place in the memory of the stream it was read from (mExternalPixels). A plain record: its
// fields are public so that the drawing code reads them without calls. Written by one thread,
// then only read.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class CInputStream;
class COutputStream;

class CImageLayerData {
public:
    // Anchoring bits of mAlignment: bits 0-1 horizontal, bits 2-3 vertical.
    static constexpr std::uint32_t kAlignNear = 0;
    static constexpr std::uint32_t kAlignCentre = 1;
    static constexpr std::uint32_t kAlignFar = 2;
    static constexpr int kVerticalAlignShift = 2;
    // The display scales a layer may be made for, far beyond any screen's either way: its inverse
    // and its copies for the display scales a window draws at keep finite sizes.
    static constexpr double kMinScale = 1.0 / 16;
    static constexpr double kMaxScale = 16.0;
    // The widest advance, in pixels at the layer's scale: the widest box a record's 16-bit sizes make.
    static constexpr double kMaxAdvance = 32767.0;

    // The layer-data record (all integers stored as 16 bits). load checks what it can without the
    // image set: bytes per pixel 1, 2 or 4, sizes not negative, a scale from kMinScale to kMaxScale,
    // an advance from 0 to kMaxAdvance, an own pixel block that is a well-formed encoding of the layer's size. The atlas position is
    // checked by the set.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;
    // Passes over one record without keeping it.
    [[nodiscard]] static CErrorChain* skip(CInputStream& stream);

    // Replaces the pixels with mWidth x mHeight unpacked pixels of mBytesPerPixel converted from a
    // gap-free 24- or 32-bit source (the form the atlas packer takes), and clears mExternalPixels.
    void storeUnpacked(const std::uint8_t* source, int bitsPerPixel);

    // The own pixel block (external when set, else mPixels), null when there is none.
    const std::uint8_t* getPixelBlock() const { return mExternalPixels ? mExternalPixels : mPixels.data(); }
    std::int64_t getPixelBlockByteCount() const { return mExternalPixels ? mExternalByteCount : mPixels.size(); }
    bool hasOwnPixels() const { return mTextureIndex < 0; }

    double mScale = 1.0;        // display scale the pixels were made for
    double mInvScale = 1.0;     // 1 / mScale
    std::int32_t mWidth = 0;    // pixel columns
    std::int32_t mHeight = 0;   // pixel rows
    std::int32_t mX = 0;        // offset of the pixels in the image's box, pixels at mScale; may be negative
    std::int32_t mY = 0;        // likewise; for glyphs negative above the baseline
    std::int32_t mExtraWidth = 0;  // box width minus mWidth
    std::int32_t mExtraHeight = 0; // box height minus mHeight
    std::uint32_t mAlignment = 0;  // kAlign... bits
    std::uint32_t mTone = 0;       // representative value 0..255 of the source pixels
    double mAdvance = 0.0;         // glyph advance in pixels at mScale; 0 for images
    std::int32_t mBytesPerPixel = 1; // 1 (alpha), 2 (tone, alpha) or 4 (B, G, R, A)
    CInlineBuf<std::uint8_t> mPixels; // own pixel block, or unpacked pixels on the way to the atlas
    const std::uint8_t* mExternalPixels = nullptr; // own pixel block in the stream's memory
    std::int64_t mExternalByteCount = 0;           // its size in bytes
    std::int32_t mTextureIndex = -1; // atlas texture; negative: own pixels
    std::int32_t mTextureX = 0;      // top-left corner in that texture
    std::int32_t mTextureY = 0;
};

} // namespace qlx
