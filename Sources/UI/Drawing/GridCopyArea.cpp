#include "UI/Drawing/GridCopyArea.h"

#include <algorithm>
#include <cstdint>

namespace qlx {

CIntRect gridCopyArea(const CIntRect& placement, const CIntRect& rect, int grid)
{
    // In 64 bits: a rectangle may reach to the end of the 32-bit range.
    const int64_t placedRight = int64_t(placement.x) + placement.width;
    const int64_t placedBottom = int64_t(placement.y) + placement.height;
    const int64_t x0 = std::max<int64_t>(placement.x, rect.x);
    const int64_t x1 = std::min(placedRight, int64_t(rect.x) + rect.width);
    const int64_t y0 = std::max<int64_t>(placement.y, rect.y);
    const int64_t y1 = std::min(placedBottom, int64_t(rect.y) + rect.height);
    // Rounding to the grid below zero would go the wrong way.
    if (x1 <= x0 || y1 <= y0 || placement.x < 0 || placement.y < 0)
        return {};
    const int64_t step = std::max(grid, 1);
    // Widening past the bitmap's edges would read pixels it does not have.
    const int64_t left = std::max(step * (x0 / step), int64_t(placement.x));
    const int64_t top = std::max(step * (y0 / step), int64_t(placement.y));
    const int64_t right = std::min(step * ((x1 + step - 1) / step), placedRight);
    const int64_t bottom = std::min(step * ((y1 + step - 1) / step), placedBottom);
    return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

} // namespace qlx
