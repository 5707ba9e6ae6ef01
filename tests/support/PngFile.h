// Screenshots of tests as PNG files a person can open, through the program's own PNG encoder.
#pragma once

#include "Other/Image/PngWriter.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Writes width x height pixels of 0xRRGGBB, row by row; whether the file was written.
inline bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    // Little-endian 0xRRGGBB is the blue, green, red, unused byte order of a window bitmap.
    static_assert(std::endian::native == std::endian::little);
    std::vector<uint8_t> out;
    if (qlx::CErrorChain* error = qlx::encodePngRgb(reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                                                    4 * width, out)) {
        qlx::discardError(error);
        return false;
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

} // namespace testsupport
