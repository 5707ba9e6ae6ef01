// Writes 8-bit RGBA pictures as PNG files, so that a test's drawings can be looked at.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace imagetest {

// rgba: width x height pixels of R, G, B, A.
inline bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // Most significant byte first, as PNG wants its numbers: 258 becomes 0, 0, 1, 2.
    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(value >> shift));
    };
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length field counts the data alone, while the checksum covers type and data, which is
    // why the two are joined in body first.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(file, std::uint32_t(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        file.insert(file.end(), body.begin(), body.end());
        put32(file, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
    };
    std::vector<std::uint8_t> header;
    put32(header, std::uint32_t(width));
    put32(header, std::uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    chunk("IHDR", header);
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Filter type 0 leads each row, meaning unfiltered pixels; a row of 2 pixels takes 1 + 8
        // bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + std::size_t(y) * width * 4, rgba.begin() + std::size_t(y + 1) * width * 4);
    }
    // compressBound gives the worst case for the buffer; compress then overwrites packedSize with
    // the length really used.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK)
        return false;
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A file that could not be opened also ends up here as false.
    return out.good();
}

} // namespace imagetest
