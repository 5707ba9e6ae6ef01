// CCoverageMask: the pixels of a one-byte (coverage) layer decoded once from their row encoding
// into a 16-bit weight per pixel, so that drawing blends a glyph row in one wide step instead of
// walking its runs: 0 where transparent, the coverage byte where translucent, kOpaqueWeight where
// opaque (such a pixel takes the colour exactly, alpha included, as the opaque runs draw). Made
// with its layer by the thread that fills the layer, then only read.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class CCoverageMask : public CPooled {
public:
    static constexpr std::uint16_t kOpaqueWeight = 256;
    // Weights after the last row, so that a wide load of 8 weights may start at any pixel.
    static constexpr int kPaddingWeights = 8;

    // Decodes a well-formed block (RowCode.h) of width x height one-byte pixels; rows the block
    // does not hold stay transparent.
    CCoverageMask(const std::uint8_t* block, std::int32_t width, std::int32_t height);

    // Row r's mWidth weights; rows follow each other without gaps.
    const std::uint16_t* row(std::int32_t r) const { return mWeights.data() + std::int64_t(r) * mWidth; }
    // Whether every weight is 0 (a space's glyph): drawing it changes nothing.
    bool isBlank() const { return mIsBlank; }

    const std::int32_t mWidth;
    const std::int32_t mHeight;

private:
    CInlineBuf<std::uint16_t> mWeights;
    bool mIsBlank = true;
};

} // namespace qlx
