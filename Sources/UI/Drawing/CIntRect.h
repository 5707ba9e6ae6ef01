// CIntRect: an integer rectangle in bitmap pixels, the form the drawing operations take their
// target and clip rectangles in.
#pragma once

#include <cstdint>

namespace qlx {

struct CIntRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

} // namespace qlx
