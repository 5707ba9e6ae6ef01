/*
 * Cuts rectangles one axis at a time, as spans of a start and a length. Layout code uses
 * clipToParent to derive a view's visible fields from its full ones, and drawing code then uses
 * clipDrawRectToSector to carry these into a sector's own pixels. Parents must be clipped before
 * their children, which read the parent's clipped fields.
 */
#include "UI/Views/CDrawRect.h"

#include "UI/Windows/CSector.h"

namespace qlx {

namespace {

// Cuts the span (s, n) to (t, m); false when nothing is left.
bool intersectSpan(int32_t& s, int32_t& n, int32_t t, int32_t m)
{
    // Span (2, 10) cut to (5, 4): the cut is 3 and the overhang 12 - 9 = 3, which leaves (5, 4).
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
    // Copies are cut, so a miss on y leaves the position of a untouched.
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

namespace {

// The span (s, n) of the window, shifted by origin, cut to the view span (v, m); false when empty.
bool clipSpanToView(int32_t s, int32_t n, int32_t origin, int32_t v, int32_t m, int32_t& start, int32_t& length)
{
    // Start 110, length 50, origin 100 and view (20, 30) give d = 10, c = -10, cut = 10 and end =
    // 40, so the result is (20, 30).
    const int32_t d = s - origin;
    const int32_t c = d - v;
    if (c < 0 && -c >= n)
        return false;
    const int32_t cut = c < 0 ? -c : 0;
    const int32_t end = c + n > m ? m - c : n;
    if (end <= 0 || end - cut <= 0)
        return false;
    start = d + cut;
    length = end - cut;
    return true;
}

} // namespace

bool clipDrawRectToSector(const CDrawRect& rect, const CSector& sector, CIntRect& out)
{
    const CIntRect& view = sector.mDrawRect;
    CIntRect result;
    if (!clipSpanToView(rect.x, rect.width, sector.mGridRect.x, view.x, view.width, result.x, result.width) ||
        !clipSpanToView(rect.y, rect.height, sector.mGridRect.y, view.y, view.height, result.y, result.height))
        return false;
    // Written only on success; after false the caller's rectangle is unchanged.
    out = result;
    return true;
}

} // namespace qlx
