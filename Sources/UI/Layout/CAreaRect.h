// A rectangle of the layout: four doubles in window pixels.
#pragma once

#include "Core/CFlexString.h"

namespace qlx {

struct CAreaRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Empty when the width or the height is below 0.00001.
    bool isEmpty() const { return width < 0.00001 || height < 0.00001; }
    // Each number within 2^-52 relative of the other's.
    bool isSameAs(const CAreaRect& other) const;
    // Clamps each edge into bounds; a rectangle outside becomes a zero-width (or -height) one on the
    // nearest edge of bounds.
    void intersect(const CAreaRect& bounds);
    // Grows each side by the given amount.
    void grow(double left, double top, double right, double bottom);
};

// "(x y; width x height)", each number with two fractional digits: "(10.00 20.50; 300.00 x 40.25)".
CFlexString formatAreaRect(const CAreaRect& rect);

} // namespace qlx
