// The solver variables of a layout area, in window pixels unless said otherwise. A plain area has
// the first 25; a scrollable one all 31.
#pragma once

namespace qlx {

enum EAreaVar : int {
    varX = 0, // left edge of the box (the box excludes the outer borders)
    varY = 1,
    varWidth = 2,
    varHeight = 3,
    varInnerBottom = 4, // space between the box edge and the children
    varInnerLeft = 5,
    varInnerRight = 6,
    varInnerTop = 7,
    varOuterBottom = 8, // space between the box and the slot the parent gave
    varOuterLeft = 9,
    varOuterRight = 10,
    varOuterTop = 11,
    varLayoutChildCount = 12, // visible children placed inline, full, top, bottom, left or right
    varCompactWidth = 13,     // the size the content needs
    varCompactHeight = 14,
    varMinWidth = 15,
    varMinHeight = 16,
    varMaxWidth = 17,
    varMaxHeight = 18,
    varPlaceX = 19, // the slot the parent gave: the free space at the area's turn
    varPlaceY = 20,
    varPlaceWidth = 21,
    varPlaceHeight = 22,
    varOfferedWidth = 23, // reference of percentage, balanced, compact N% and full-simple sizes
    varOfferedHeight = 24,
    varOffsetX = 25, // scroll position, a fraction of the content width
    varOffsetY = 26,
    varRatioX = 27, // visible width / content width
    varRatioY = 28,
    varScrollerWidth = 29, // taken at the right by the vertical scroller
    varScrollerHeight = 30,
    kPlainVarCount = 25,
    kScrollableVarCount = 31
};

} // namespace qlx
