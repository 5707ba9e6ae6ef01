// PNG of a 32-bit bitmap (bytes blue, green, red, alpha/unused per pixel, rows top to bottom): 8-bit
// RGB without alpha (a window bitmap's fourth byte is no coverage), for the clipboard, or 8-bit RGBA
// with the fourth byte as straight alpha, for the program's icon; one zlib stream of filter-0 rows.
// Any thread; allocates only the output.
#pragma once

#include "Core/Errors/CErrorChain.h"

#include <cstdint>
#include <vector>

namespace qlx {

// width and height from 1 to 65535 pixels; strideBytes at least 4 x width. out receives the file.
[[nodiscard]] CErrorChain* encodePngRgb(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                        std::int32_t strideBytes, std::vector<std::uint8_t>& out);
[[nodiscard]] CErrorChain* encodePngRgba(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                         std::int32_t strideBytes, std::vector<std::uint8_t>& out);

} // namespace qlx
