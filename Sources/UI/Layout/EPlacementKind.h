// How a view takes part in its parent's layout.
#pragma once

#include <cstdint>

namespace qlx {

enum EPlacementKind : int32_t {
    placementNone = 0,          // not placed
    placementInline = 1,        // in rows with its inline siblings
    placementFull = 2,          // over the free space left by the docked siblings before it
    placementTop = 3,           // docked to a side of the free space, taking its share
    placementBottom = 4,
    placementLeft = 5,
    placementRight = 6,
    placementOverlay = 7,       // over the parent's whole box
    placementWindowOverlay = 8, // over the root's box, clipped by the root only
    placementMatch = 9,         // on the box of its match target
    placementScrollerH = 10,    // scroll bars and corner of a scrollable parent
    placementScrollerV = 11,
    placementScrollerP = 12
};

} // namespace qlx
