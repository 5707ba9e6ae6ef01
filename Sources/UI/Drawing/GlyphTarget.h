// SGlyphTarget: where the pixel kernels draw a run of glyphs. Internal to the rasteriser.
#pragma once

#include <cstdint>

namespace qlx::pixels {

// Where a run of glyphs is drawn: the bitmap's pixels and row stride in bytes, the clip's edges
// [left, right) x [top, bottom) inside the bitmap, and the move of every placement.
struct SGlyphTarget {
    std::uint8_t* pixels;
    std::int32_t stride;
    std::int32_t offsetX, offsetY;
    std::int64_t clipLeft, clipTop, clipRight, clipBottom;
};

} // namespace qlx::pixels
