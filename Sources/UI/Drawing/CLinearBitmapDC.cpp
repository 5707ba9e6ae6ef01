// The device-context bitmap over the layer's bitmap surface.
#include "UI/Drawing/CLinearBitmapDC.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

int32_t roundHalfAwayToInt32(double value)
{
    return int32_t(value >= 0 ? std::floor(value + 0.5) : -std::floor(0.5 - value));
}

} // namespace

CErrorChain* CLinearBitmapDC::resize(int32_t width, int32_t height, bool clear)
{
    if (width == mWidth && height == mHeight)
        return nullptr;
    releaseBitmapDC();
    if (width == 0 || height == 0)
        return nullptr;
    CBitmapSurface::EStage stage;
    const CSystemError error = mSurface.resize(width, height, stage);
    if (error.isFailure()) {
        switch (stage) {
        case CBitmapSurface::EStage::context:
            return QLX_ERROR("@qlxstr_CLinearBitmapDC_resize_CreateCompatibleDC CreateCompatibleDC() execution error %1.",
                             unsigned(error.code));
        case CBitmapSurface::EStage::memory:
            return QLX_ERROR("@qlxstr_CLinearBitmapDC_resize_CreateDIBSection CreateDIBSection() error %1 (width=%2, "
                             "height=%3).",
                             unsigned(error.code), width, height);
        case CBitmapSurface::EStage::image:
            return QLX_ERROR("@qlxstr_CLinearBitmapDC_initBitmapDC_SelectObject SelectObject() error %1.",
                             unsigned(error.code));
        }
    }
    mPixels = mSurface.pixels();
    mWidth = width;
    mHeight = height;
    mStride = mSurface.strideBytes();
    return nullptr;
}

void CLinearBitmapDC::releaseBitmapDC()
{
    // The pixels belong to the surface: the base must never free them.
    mPixels = nullptr;
    mWidth = mHeight = 0;
    mSurface.release();
}

void CLinearBitmapDC::drawToDC(uint64_t drawable, const CPixelRect& rect)
{
    const CPixelRect& placed = mPlacementRect;
    const int64_t x0 = std::max<int64_t>(placed.x, rect.x);
    const int64_t y0 = std::max<int64_t>(placed.y, rect.y);
    const int64_t x1 = std::min<int64_t>(int64_t(placed.x) + placed.width, int64_t(rect.x) + rect.width);
    const int64_t y1 = std::min<int64_t>(int64_t(placed.y) + placed.height, int64_t(rect.y) + rect.height);
    if (x1 <= x0 || y1 <= y0 || mSurface.isEmpty() || x0 < 0 || y0 < 0)
        return;
    const int64_t grid = std::max(mPixelGrid, 1);
    const int64_t left = grid * (x0 / grid), top = grid * (y0 / grid);
    // Widening stays inside the bitmap, also one not sized to the grid.
    const int64_t right = std::min(grid * ((x1 + grid - 1) / grid), int64_t(placed.x) + mWidth);
    const int64_t bottom = std::min(grid * ((y1 + grid - 1) / grid), int64_t(placed.y) + mHeight);
    const int32_t width = int32_t(right - left), height = int32_t(bottom - top);
    const int32_t sourceX = int32_t(left - placed.x), sourceY = int32_t(top - placed.y);
    const double scale = mDisplayScale;
    if (scale == 1.0) {
        mSurface.put(drawable, sourceX, sourceY, width, height, int32_t(left), int32_t(top));
        return;
    }
    mSurface.stretchPut(drawable, sourceX, sourceY, width, height, roundHalfAwayToInt32(double(left) / scale),
                        roundHalfAwayToInt32(double(top) / scale), roundHalfAwayToInt32(width / scale),
                        roundHalfAwayToInt32(height / scale));
}

} // namespace qlx
