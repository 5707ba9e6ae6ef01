// One row (or column) of an area's inline children, rebuilt at every re-layout of the area. The four
// variables belong to the area.
#pragma once

#include <cstdint>

namespace qlx {

struct CInlineRow {
    int32_t first;            // child index of the row's first child
    int32_t last;             // child index of its last child (included)
    int32_t mainLength;       // variable: length along the flow
    int32_t crossLength;      // variable: thickness across the flow
    int32_t fixedMainLength;  // variable: mainLength of the children not sized by the space offered
    int32_t fixedCrossLength; // variable: crossLength of those children
};

} // namespace qlx
