// Cohen-Sutherland clipping of a segment to a box, shared by the thin and the brushed lines.
#pragma once

#include <cmath>

namespace qlx {

struct SClipBox {
    double left;
    double top;
    double right;
    double bottom;
};

// Moves the segment's ends onto the box; false when it lies wholly outside (or has a coordinate
// that is not a number). An end outside moves onto the edge of its highest out-code bit first.
inline bool clipSegment(const SClipBox& box, double& x0, double& y0, double& x1, double& y1)
{
    enum { kBelow = 1, kAbove = 2, kRight = 4, kLeft = 8 };
    if (!(box.left <= box.right && box.top <= box.bottom)
        || !(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return false;
    auto outCode = [&box](double x, double y) {
        return (x < box.left        ? kLeft
                    : x > box.right ? kRight
                                    : 0)
            | (y < box.top          ? kAbove
                   : y > box.bottom ? kBelow
                                    : 0);
    };
    int code0 = outCode(x0, y0);
    int code1 = outCode(x1, y1);
    // Each move clears a bit; rounding may set one again, so the moves are bounded.
    for (int moves = 0; code0 | code1; ++moves) {
        if ((code0 & code1) || moves == 8)
            return false;
        const bool first = code0 != 0;
        const int code = first ? code0 : code1;
        double x, y;
        if (code & kLeft) {
            x = box.left;
            y = y0 + (y1 - y0) * (box.left - x0) / (x1 - x0);
        } else if (code & kRight) {
            x = box.right;
            y = y0 + (y1 - y0) * (box.right - x0) / (x1 - x0);
        } else if (code & kAbove) {
            y = box.top;
            x = x0 + (x1 - x0) * (box.top - y0) / (y1 - y0);
        } else {
            y = box.bottom;
            x = x0 + (x1 - x0) * (box.bottom - y0) / (y1 - y0);
        }
        if (first) {
            x0 = x;
            y0 = y;
            code0 = outCode(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            code1 = outCode(x1, y1);
        }
    }
    return true;
}

} // namespace qlx
