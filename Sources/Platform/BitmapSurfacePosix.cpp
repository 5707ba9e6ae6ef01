// Bitmap surfaces over the images of a window backend: clipping, stretching and waiting for puts.
#include "Platform/BitmapSurface.h"

#include <algorithm>
#include <cerrno>

namespace qlx {

namespace {

constexpr int64_t kMaxByteCount = INT32_MAX; // the images' byte counts are ints

// The part of (x, y, width, height) inside a surface of surfaceWidth x surfaceHeight, moving the
// destination point with the clipped source.
bool clipSource(int32_t surfaceWidth, int32_t surfaceHeight, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                int32_t& destinationX, int32_t& destinationY)
{
    // Cutting off the left part moves the destination by the same amount: x = -10, width = 50,
    // destinationX = 100 becomes x = 0, width = 40, destinationX = 110.
    if (x < 0) {
        width += x, destinationX -= x, x = 0;
    }
    if (y < 0) {
        height += y, destinationY -= y, y = 0;
    }
    // Cutting the right and bottom edges leaves the destination point alone. A start beyond the
    // surface makes the size zero or negative, which the result reports as nothing to draw.
    width = std::min(width, surfaceWidth - x);
    height = std::min(height, surfaceHeight - y);
    return width > 0 && height > 0;
}

} // namespace

CSystemError CBitmapSurface::resizeOn(INativeWindows& backend, int32_t width, int32_t height, EStage& failedStage)
{
    release();
    failedStage = EStage::memory;
    if (width <= 0 || height <= 0)
        return {"malloc", EINVAL};
    // Computed in 64 bits: 32768 x 16384 pixels need 2147483648 bytes, one more than the limit,
    // and are refused.
    if (int64_t(width) * height * 4 > kMaxByteCount)
        return {"malloc", ENOMEM};
    std::unique_ptr<ISurfaceImage> image;
    if (const CSystemError error = backend.createSurfaceImage(width, height, image, failedStage); error.isFailure())
        return error;
    // Set only once the image exists, so after a failure the surface stays as release left it.
    mBackend = &backend;
    mImage = std::move(image);
    mPixels = mImage->pixels();
    mWidth = width;
    mHeight = height;
    return {};
}

void CBitmapSurface::release()
{
    // Must come first: the server may still be reading shared pixels that the resets below free.
    flush();
    mStretchScratch.reset();
    mImage.reset();
    mBackend = nullptr;
    mPixels = nullptr;
    mWidth = mHeight = 0;
}

void CBitmapSurface::put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                         int32_t y)
{
    if (!mImage || !drawable || !clipSource(mWidth, mHeight, sourceX, sourceY, width, height, x, y))
        return;
    mImage->put(drawable, sourceX, sourceY, width, height, x, y);
    mHasPendingPut = true;
}

void CBitmapSurface::stretchPut(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                int32_t sourceHeight, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mImage || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // The scratch surface is made on the first stretch and kept for the next ones. It only grows,
    // on each axis separately: after 200 x 50, a request for 100 x 80 makes it 200 x 80.
    if (!mStretchScratch)
        mStretchScratch = std::make_unique<CBitmapSurface>();
    CBitmapSurface& scratch = *mStretchScratch;
    if (scratch.width() < width || scratch.height() < height) {
        EStage stage;
        if (scratch.resizeOn(*mBackend, std::max(width, scratch.width()), std::max(height, scratch.height()), stage)
                .isFailure())
            return;
    }
    // The server may still be reading the previous stretch from these pixels, which are about to
    // be overwritten.
    scratch.flush();
    // Each destination pixel takes the source pixel under its centre.
    for (int32_t row = 0; row < height; ++row) {
        // Doubling both sides expresses the half-pixel centre in integers. Stretching 2 source
        // rows to 4 gives 2/8, 6/8, 10/8 and 14/8, so rows 0, 0, 1, 1.
        const int64_t sourceRow = sourceY + (int64_t(2 * row + 1) * sourceHeight) / (2 * int64_t(height));
        auto* out = reinterpret_cast<uint32_t*>(scratch.pixels() + int64_t(row) * scratch.strideBytes());
        // The source rectangle is not clipped, which would change the scale; parts of it outside
        // the surface come out as zero pixels.
        if (sourceRow < 0 || sourceRow >= mHeight) {
            std::fill(out, out + width, 0u);
            continue;
        }
        const auto* in = reinterpret_cast<const uint32_t*>(mPixels + sourceRow * strideBytes());
        for (int32_t column = 0; column < width; ++column) {
            const int64_t sourceColumn = sourceX + (int64_t(2 * column + 1) * sourceWidth) / (2 * int64_t(width));
            out[column] = sourceColumn >= 0 && sourceColumn < mWidth ? in[sourceColumn] : 0u;
        }
    }
    scratch.put(drawable, 0, 0, width, height, x, y);
}

void CBitmapSurface::flush()
{
    // A stretched put is pending on the scratch surface and not on this one, so the wait has to be
    // passed on.
    if (mStretchScratch)
        mStretchScratch->flush();
    if (mImage && mHasPendingPut)
        mImage->flush();
    mHasPendingPut = false;
}

} // namespace qlx
