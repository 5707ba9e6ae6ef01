// The variables and placement kinds of one axis of an area, so that each builder is written once for
// both axes. Internal to the layout engine.
#pragma once

#include "UI/Layout/CAreaRect.h"
#include "UI/Layout/EAreaVar.h"
#include "UI/Layout/EPlacementKind.h"

#include <cstdint>

namespace qlx {

// The syntax that last set a width or height.
enum ESizeKind : int32_t {
    sizeUnset = 0,
    sizeBalanced = 1,
    sizeCompact = 2,
    sizeCompactPercent = 3,
    sizeFullSimple = 4,
    sizePixels = 5,
    sizePercent = 6
};

// Balanced and percentage sizes come from the space offered, so they cannot make that space.
inline bool dependsOnOffered(int32_t kind) { return kind == sizeBalanced || kind == sizePercent; }

// Full, top, bottom, left and right children take their share of the free space.
inline bool isDocked(EPlacementKind kind) { return kind >= placementFull && kind <= placementRight; }

struct SAreaAxis {
    EAreaVar pos;         // varX
    EAreaVar size;        // varWidth
    EAreaVar innerBefore; // varInnerLeft
    EAreaVar innerAfter;  // varInnerRight
    EAreaVar outerBefore; // varOuterLeft
    EAreaVar outerAfter;  // varOuterRight
    EAreaVar minSize;     // varMinWidth
    EAreaVar maxSize;     // varMaxWidth
    EAreaVar placePos;    // varPlaceX
    EAreaVar placeSize;   // varPlaceWidth
    EAreaVar offered;     // varOfferedWidth
    EAreaVar compact;     // varCompactWidth
    EAreaVar offset;      // varOffsetX
    EAreaVar ratio;       // varRatioX
    EAreaVar scroller;    // varScrollerWidth
    EPlacementKind startDock; // placementLeft: docked at the start of this axis
    EPlacementKind endDock;   // placementRight
    double CAreaRect::*rectSize; // &CAreaRect::width
};

} // namespace qlx
