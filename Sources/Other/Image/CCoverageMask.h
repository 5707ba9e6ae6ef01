// CCoverageMask: the pixels of a one-byte (coverage) layer decoded once from their row encoding
// into weights laid out as the wide blend multiplies them, so that drawing blends a glyph row in one
// wide step instead of walking its runs. A pixel's weight w is 0 where transparent, the coverage
// byte where translucent, kOpaqueWeight where opaque (such a pixel takes the colour exactly, alpha
// included, as the opaque runs draw); it is stored as four 16-bit lanes for B, G, R, A: 2w on the
// colour lanes, and on alpha 2w where opaque and 0 elsewhere. Made with its layer by the thread that
// fills the layer, then only read.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <cstdint>

namespace qlx {

class CCoverageMask : public CPooled {
public:
    static constexpr std::uint16_t kOpaqueWeight = 256;
    static constexpr int kLanesPerPixel = 4;
    // The most pixels a mask is made for (32 MB of lanes): larger layers, which only a damaged or
    // unusual file holds, are drawn through their runs.
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 22;

    // Decodes a well-formed block (RowCode.h) of width x height one-byte pixels; rows the block
    // does not hold stay transparent.
    CCoverageMask(const std::uint8_t* block, std::int32_t width, std::int32_t height);

    // The lanes of a pixel of weight w (0 .. kOpaqueWeight).
    static void spreadWeight(std::uint16_t w, std::uint16_t* lanes)
    {
        lanes[0] = lanes[1] = lanes[2] = std::uint16_t(2 * w);
        lanes[3] = w == kOpaqueWeight ? std::uint16_t(2 * w) : 0;
    }

    // Row r's mWidth pixels, kLanesPerPixel lanes each; rows follow each other without gaps.
    const std::uint16_t* row(std::int32_t r) const { return mLanes.data() + std::int64_t(r) * mWidth * kLanesPerPixel; }
    // Whether every weight is 0 (a space's glyph): drawing it changes nothing.
    bool isBlank() const { return mIsBlank; }

    const std::int32_t mWidth;
    const std::int32_t mHeight;

private:
    CInlineBuf<std::uint16_t> mLanes;
    bool mIsBlank = true;
};

} // namespace qlx
