// The geometry of a layer drawn at another display scale than its own, shared by the scaled copies
// and the prepared records so that both put a layer at the same pixels: the origin snapped down to
// the new pixel grid, the extent from there to the exact far edge cut to 1/128 pixel and rounded up.
#pragma once

#include <cmath>
#include <cstdint>

namespace qlx {

struct SScaledSpan {
    std::int32_t origin; // floor(position x ratio)
    std::int32_t extent; // pixels at the new scale
    double gridOffset;   // where the new grid starts, in old pixels relative to position (<= 0)
};

// position and size in pixels of the old scale; ratio = new scale / old scale.
inline SScaledSpan scaleSpan(std::int32_t position, std::int32_t size, double ratio)
{
    const double inverse = 1.0 / ratio;
    const std::int32_t origin = std::int32_t(std::floor(position * ratio));
    const double gridOffset = origin * inverse - position;
    const double cut = std::trunc((size - gridOffset) * (128.0 * ratio));
    return {origin, std::int32_t(std::ceil(cut / 128.0)), gridOffset};
}

} // namespace qlx
