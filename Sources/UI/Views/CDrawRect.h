// CDrawRect: one draw rectangle of a view in window pixels, kept clipped to its parent rectangle
// (rectangle 0, the view's visible area). Owned by its view.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "UI/Drawing/CIntRect.h"

#include <cstdint>

namespace qlx {

class CSector;

struct CDrawRect : public CPooled {
    CDrawRect* clipParent = nullptr; // null for rectangle 0
    int32_t x = 0;                   // after clipping; an empty result has width and height 0
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fullX = 0; // before clipping
    int32_t fullY = 0;
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;

    // The clipped fields become the full ones, cut to the parent's clipped fields.
    void clipToParent();
};

// a := a intersected with b, per axis x then y; an empty result keeps a's position with size 0.
void intersectIntRect(CIntRect& a, const CIntRect& b);

// The part of the rectangle's clipped fields inside the sector's view rectangle, in pixels of the
// sector's target; false when nothing is left.
bool clipDrawRectToSector(const CDrawRect& rect, const CSector& sector, CIntRect& out);

} // namespace qlx
