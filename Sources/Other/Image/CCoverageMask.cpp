/*
 * Decodes a row-encoded one-byte pixel block into blend weights in one pass of the constructor,
 * over lanes zeroed first so that skipped rows and transparent runs need no writes.
 */
#include "Other/Image/CCoverageMask.h"

#include "Other/Image/RowCode.h"

#include <algorithm>
#include <cstring>

namespace qlx {

using namespace rowcode;

CCoverageMask::CCoverageMask(const std::uint8_t* block, std::int32_t width, std::int32_t height)
    : mWidth(width), mHeight(height)
{
    const std::int64_t laneCount = std::int64_t(width) * height * kLanesPerPixel;
    mLanes.allocate(int(laneCount));
    std::memset(mLanes.data(), 0, std::size_t(laneCount) * sizeof(std::uint16_t));
    const std::int32_t blockRows = std::min(height, block[0] | block[1] << 8);
    for (std::int32_t r = 0; r < blockRows; ++r) {
        const std::uint32_t offset = rowOffset(block, r);
        if (offset == 0)
            continue;
        const std::uint8_t* run = block + offset;
        std::uint16_t* out = mLanes.data() + std::int64_t(r) * width * kLanesPerPixel;
        for (std::int32_t column = 0; column < width;) {
            const SRunHeader header = readRunHeader(run);
            if (header.length == 0)
                break;
            const std::uint8_t* data = run + header.headerBytes;
            // Clips a run at the row's end: with width 10 and column 8, a run of 5 writes 2
            // pixels.
            const std::int32_t length = std::min(header.length, width - column);
            if (header.kind != kTransparent)
                for (std::int32_t i = 0; i < length; ++i) {
                    // Coverage 128 becomes lanes 256, 256, 256, 0; an opaque pixel becomes 512 on
                    // all four.
                    const std::uint16_t w = header.kind == kTranslucent ? data[i] : kOpaqueWeight;
                    spreadWeight(w, out + (column + i) * kLanesPerPixel);
                    mIsBlank = mIsBlank && w == 0;
                }
            // Steps by the unclipped length, since the payload covers the whole run.
            run = data + payloadBytes(header.kind, header.length, 1);
            column += length;
        }
    }
}

} // namespace qlx
