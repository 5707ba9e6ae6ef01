// The device-context bitmap over the layer's bitmap surface.
#include "UI/Drawing/CLinearBitmapDC.h"

#include "UI/Drawing/GridCopyArea.h"

#include <cmath>

namespace qlx {

namespace {

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain
// floor(value + 0.5) would give -2.
int32_t roundHalfAwayToInt32(double value)
{
    return int32_t(value >= 0 ? std::floor(value + 0.5) : -std::floor(0.5 - value));
}

} // namespace

CErrorChain* CLinearBitmapDC::resize(int32_t width, int32_t height, bool clear)
{
    if (width == mWidth && height == mHeight)
        return nullptr;
    // The old surface goes before the new one is requested, so every failure below returns with no
    // pixels and a zero size.
    releaseBitmapDC();
    if (width == 0 || height == 0)
        return nullptr;
    CBitmapSurface::EStage stage;
    const CSystemError error = mSurface.resize(width, height, stage);
    if (error.isFailure()) {
        // The stage tells which step of the surface's set-up failed and so picks the message.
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
    // Set only after success; the pointer stays valid until the surface is released or resized.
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
    if (mSurface.isEmpty())
        return;
    const CPixelRect& placed = mPlacementRect;
    const CIntRect area =
        gridCopyArea({placed.x, placed.y, mWidth, mHeight}, {rect.x, rect.y, rect.width, rect.height}, mPixelGrid);
    if (area.isEmpty())
        return;
    // From window coordinates to the bitmap's own: with the bitmap placed at x = 100, an area
    // starting at 120 reads from column 20.
    const int32_t sourceX = area.x - placed.x, sourceY = area.y - placed.y;
    const double scale = mDisplayScale;
    if (scale == 1.0) {
        mSurface.put(drawable, sourceX, sourceY, area.width, area.height, area.x, area.y);
        return;
    }
    // The source rectangle stays in bitmap pixels while the target is in device pixels. Position
    // and size are rounded separately: at scale 1.5, x = 30 and width 9 land exactly on 20 and 6,
    // but x = 10 and width 20 become 7 and 13.
    mSurface.stretchPut(drawable, sourceX, sourceY, area.width, area.height, roundHalfAwayToInt32(double(area.x) / scale),
                        roundHalfAwayToInt32(double(area.y) / scale), roundHalfAwayToInt32(area.width / scale),
                        roundHalfAwayToInt32(area.height / scale));
}

} // namespace qlx
