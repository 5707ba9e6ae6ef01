/*
 * Checks a block by walking the run headers of its rows, skipping over the payloads without
 * looking at the pixels.
 */
#include "Other/Image/RowCode.h"

namespace qlx::rowcode {

bool isValidBlock(const std::uint8_t* block, std::int64_t byteCount, int width, int height, int bytesPerPixel)
{
    const std::int64_t headerBytes = kRowCountBytes + std::int64_t(kRowOffsetBytes) * height;
    if (!block || width < 0 || height < 0 || byteCount < headerBytes)
        return false;
    // The stored count has 16 bits, so height is compared by its low 16 bits.
    if ((block[0] | block[1] << 8) != (height & 0xFFFF))
        return false;
    for (int row = 0; row < height; ++row) {
        std::int64_t at = rowOffset(block, row);
        if (at == 0)
            continue;
        if (at < headerBytes)
            return false;
        for (int covered = 0; covered < width;) {
            // Checked first because readRunHeader reads a second byte when the flag is set.
            if (at >= byteCount || ((block[at] & kLongHeaderFlag) && at + 1 >= byteCount))
                return false;
            const SRunHeader run = readRunHeader(block + at);
            if (run.length == 0 || run.length > width - covered)
                return false;
            // An opaque run of 10 pixels at 3 bytes per pixel advances 1 + 10 x 2 = 21 bytes.
            at += run.headerBytes + payloadBytes(run.kind, run.length, bytesPerPixel);
            if (at > byteCount)
                return false;
            covered += run.length;
        }
    }
    return true;
}

} // namespace qlx::rowcode
