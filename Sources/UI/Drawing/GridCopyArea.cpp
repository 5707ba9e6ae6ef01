#include "UI/Drawing/GridCopyArea.h"

#include <algorithm>

namespace qlx {

CIntRect gridCopyArea(const CIntRect& placement, const CIntRect& rect, int grid)
{
    const int x0 = std::max(placement.x, rect.x);
    const int x1 = std::min(placement.x + placement.width, rect.x + rect.width);
    const int y0 = std::max(placement.y, rect.y);
    const int y1 = std::min(placement.y + placement.height, rect.y + rect.height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    grid = std::max(grid, 1);
    // Widening past the bitmap's edges would read pixels it does not have.
    const int left = std::max(grid * (x0 / grid), placement.x);
    const int top = std::max(grid * (y0 / grid), placement.y);
    const int right = std::min(grid * ((x1 + grid - 1) / grid), placement.x + placement.width);
    const int bottom = std::min(grid * ((y1 + grid - 1) / grid), placement.y + placement.height);
    return {left, top, right - left, bottom - top};
}

} // namespace qlx
