#include "UI/Views/CDrawRect.h"

namespace qlx {

namespace {

// Cuts the span (s, n) to (t, m); false when nothing is left.
bool intersectSpan(int32_t& s, int32_t& n, int32_t t, int32_t m)
{
    const int32_t d = s - t;
    if (d < 0 && -d >= n)
        return false;
    const int32_t cut = d < 0 ? -d : 0;
    const int32_t overhang = (s + n) - (t + m);
    int32_t length = n;
    if (overhang > 0) {
        length = n - overhang;
        if (length <= 0)
            return false;
    }
    s += cut;
    n = length - cut;
    return true;
}

} // namespace

void intersectIntRect(CIntRect& a, const CIntRect& b)
{
    int32_t x = a.x, width = a.width, y = a.y, height = a.height;
    if (intersectSpan(x, width, b.x, b.width) && intersectSpan(y, height, b.y, b.height)) {
        a = {x, y, width, height};
        return;
    }
    a.width = a.height = 0;
}

void CDrawRect::clipToParent()
{
    CIntRect rect{fullX, fullY, fullWidth, fullHeight};
    if (clipParent)
        intersectIntRect(rect, {clipParent->x, clipParent->y, clipParent->width, clipParent->height});
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
}

} // namespace qlx
