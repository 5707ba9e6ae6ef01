// The part of a bitmap placed in a window that a copy to the device transfers: the overlap of the
// bitmap's placement with the requested rectangle, widened to the pixel grid so that a scaled copy
// starts and ends on whole device pixels, and kept inside the bitmap, whose placement need not lie
// on the grid.
#pragma once

#include "UI/Drawing/CIntRect.h"

namespace qlx {

// placement: where the bitmap lies in window pixels (its size is the bitmap's; one at negative
// coordinates copies nothing); rect: the requested window rectangle; grid >= 1. The result is in
// window pixels; empty when nothing is copied.
CIntRect gridCopyArea(const CIntRect& placement, const CIntRect& rect, int grid);

} // namespace qlx
