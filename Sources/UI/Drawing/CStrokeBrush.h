// CStrokeBrush: the stamp of the anti-aliased strokes, a square coverage tile of size x size bytes
// kept at 2^subPixelBits x 2^subPixelBits sub-pixel offsets, so that a stamp lands at 1/2^d pixel
// without resampling. The mask holds the tiles side by side: tile (px, py) is the brush shifted by
// (px / 2^d, py / 2^d) pixel, and its byte i of row k lies at
// size x (px + py x size x 2^d) + k x size x 2^d + i.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

struct CStrokeBrush {
    double mOrigin = 0.0; // from a tile's top-left corner to the brush centre, both axes
    CInlineBuf<std::uint8_t> mMask; // the brush's own tiles
    const std::uint8_t* mExternalMask = nullptr; // used instead of mMask when set
    double mSpacing = 1.0; // stamps lie about spacing / 3.7 pixels apart
    std::int32_t mSize = 0; // c: side of one tile in pixels
    std::int32_t mSubPixelBits = 0; // d

    const std::uint8_t* getMask() const { return mExternalMask ? mExternalMask : mMask.data(); }
};

} // namespace qlx
