// CTextPosition: a place in the laid-out text of a CTextWrapper: the top of its line, the character
// index in the paragraph's processed text, its x and the column that vertical moves keep. A plain
// value.
#pragma once

#include <cmath>
#include <cstdint>

namespace qlx {

struct CTextPosition {
    static constexpr double kNoLine = -1000.0; // y of a position that lies on no line

    double y = -1.0;         // top of the line, pixels; kNoLine (or -1 before any layout) without one
    std::int32_t index = 0;  // character index in the processed text of the line's paragraph
    double x = 0.0;          // pixels from the text's left edge
    double rememberedX = 0.0;

    // The same index and y, x equal within the relative rounding of doubles.
    bool isSame(const CTextPosition& other) const
    {
        return index == other.index && y == other.y &&
               std::fabs(x - other.x) <= (std::fabs(x) + std::fabs(other.x)) * 0x1p-52;
    }
    bool differs(const CTextPosition& other) const { return !isSame(other); }
};

} // namespace qlx
