// A round stroke brush for tests and benchmarks: a disc of the given radius centred in tiles of
// size c, at 2^d x 2^d sub-pixel shifts, each pixel's coverage from 4 x 4 samples.
#pragma once

#include "UI/Drawing/CStrokeBrush.h"

#include <cstdint>

namespace testsupport {

inline qlx::CStrokeBrush discBrush(int c, int d, double radius)
{
    qlx::CStrokeBrush brush;
    brush.mSize = c;
    brush.mSubPixelBits = d;
    brush.mOrigin = c / 2.0;
    brush.mSpacing = 1.0;
    const int phases = 1 << d, stride = c * phases;
    brush.mMask.allocate(stride * stride);
    for (int py = 0; py < phases; ++py)
        for (int px = 0; px < phases; ++px)
            for (int k = 0; k < c; ++k)
                for (int i = 0; i < c; ++i) {
                    int inside = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx) {
                            const double x = i + (sx + 0.5) / 4 - c / 2.0 - double(px) / phases;
                            const double y = k + (sy + 0.5) / 4 - c / 2.0 - double(py) / phases;
                            inside += x * x + y * y <= radius * radius;
                        }
                    brush.mMask[c * (px + py * stride) + k * stride + i] = std::uint8_t(inside * 255 / 16);
                }
    return brush;
}

} // namespace testsupport
