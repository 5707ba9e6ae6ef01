/*
 * Manages the pixel block and fills, inverts, copies and blends rectangles of it row by row.
 * Opacity becomes an integer weight on a scale of 32768, and that weight decides whether an
 * operation does nothing, writes exact pixels or hands rows to a blending kernel. The whole-bitmap
 * and rectangle copies first bring this bitmap to the source's size through the virtual resize, so
 * a derived bitmap supplies its own storage; blit and blend keep the size they find.
 */
#include "UI/Drawing/CLinearBitmap.h"

#include "Core/Memory/CBlockPool.h"
#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/CStrokeCoverage.h"
#include "UI/Drawing/PixelKernels.h"

#include <algorithm>
#include <cstring>

namespace qlx {
namespace {

// Weights up to this one, 1/256 of full opacity, draw nothing; negative opacities fall below it
// too and need no test of their own.
constexpr std::int32_t kInvisibleWeight = 128;

// Opacities far beyond 1 draw as opaque as 1 does; bounding them keeps the conversion defined.
constexpr double kMaxOpacity = 1024.0;

} // namespace

std::int32_t opacityWeight(double opacity)
{
    // An opacity of 0.5 gives 16384; the largest bounded value, 1024 x 32768 = 33554432, still
    // fits 32 bits.
    return std::int32_t(roundHalfAway(32768.0 * std::clamp(opacity, -kMaxOpacity, kMaxOpacity)));
}

CLinearBitmap::~CLinearBitmap()
{
    // The device-context form has cleared mPixels in its own destructor by now, so only a pooled
    // block reaches freeBlock.
    if (mPixels)
        freeBlock(mPixels);
    delete mStrokeCoverage;
}

CErrorChain* CLinearBitmap::resize(std::int32_t width, std::int32_t height, bool clear)
{
    if (width == mWidth && height == mHeight)
        return nullptr;
    if (mPixels)
        freeBlock(mPixels);
    mPixels = nullptr;
    // Zeroed before the new size is tested, so a zero or negative side leaves a consistently empty
    // bitmap.
    mWidth = mHeight = mStride = 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    mWidth = width;
    mHeight = height;
    mStride = width * 4;
    // Multiplied as size_t: 32768 x 32768 pixels need 4 GiB, more than 32 bits can count.
    const std::size_t byteCount = std::size_t(mStride) * std::size_t(height);
    mPixels = static_cast<std::uint8_t*>(poolAlloc(byteCount));
    if (clear)
        std::memset(mPixels, 0, byteCount);
    return nullptr;
}

void CLinearBitmap::fillRect(const CIntRect& rect, const CColor& color, std::int32_t index, double opacity)
{
    const std::int32_t weight = opacityWeight(opacity * color.getOpacity());
    if (weight <= kInvisibleWeight || rect.isEmpty())
        return;
    const std::uint32_t pixel = pixels::opaquePixel(color.getEntryOrWhite(index));
    const pixels::SPixelKernels& kernels = pixels::activeKernels();
    // Rows that span the bitmap lie end to end: one run saves the per-row calls and alignment.
    const bool isWhole = rect.x == 0 && rect.width == mWidth && std::int64_t(rect.width) * rect.height <= INT32_MAX;
    // isWhole has checked the product in 64 bits, so it cannot overflow here; a full 1920 x 1080
    // fill is one run of 2073600 pixels.
    const std::int32_t runLength = isWhole ? rect.width * rect.height : rect.width;
    for (std::int32_t row = 0; row < (isWhole ? 1 : rect.height); ++row) {
        std::uint8_t* at = pixelAt(rect.x, rect.y + row);
        if (weight >= CPreparedLayer::kOpaqueWeight)
            kernels.fillPixels(at, runLength, pixel);
        else
            kernels.blendPixels(at, runLength, pixel, weight);
    }
}

void CLinearBitmap::xorRect(const CIntRect& rect, std::uint8_t alpha, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue)
{
    if (rect.isEmpty())
        return;
    // Blue sits in the lowest byte to match the B, G, R, A order in memory. Masks of 0 for alpha
    // and 255 for the colours give 0x00FFFFFF, which inverts the colours and keeps alpha.
    const std::uint32_t mask = std::uint32_t(blue) | std::uint32_t(green) << 8 | std::uint32_t(red) << 16 |
                               std::uint32_t(alpha) << 24;
    const pixels::SPixelKernels& kernels = pixels::activeKernels();
    for (std::int32_t row = 0; row < rect.height; ++row)
        kernels.xorPixels(pixelAt(rect.x, rect.y + row), rect.width, mask);
}

bool CLinearBitmap::matchSize(const CLinearBitmap& source)
{
    if (source.mWidth == mWidth && source.mHeight == mHeight)
        return true;
    // Nothing is cleared, so after a change of size the pixels that copyRect does not cover are
    // undefined.
    if (CErrorChain* error = resize(source.mWidth, source.mHeight, false)) {
        discardError(error);
        return false;
    }
    return true;
}

void CLinearBitmap::copyRows(const CLinearBitmap& source, const CIntRect& rect)
{
    for (std::int32_t row = 0; row < rect.height; ++row)
        std::memcpy(pixelAt(rect.x, rect.y + row), source.pixelAt(rect.x, rect.y + row), std::size_t(rect.width) * 4);
}

void CLinearBitmap::copyFrom(const CLinearBitmap& source)
{
    // Two empty bitmaps match in size but have no pixels, hence the second test.
    if (!matchSize(source) || !mPixels)
        return;
    if (source.mStride == mStride) {
        std::memcpy(mPixels, source.mPixels, std::size_t(mStride) * std::size_t(mHeight));
        return;
    }
    // Strides can differ when one side takes its stride from a system surface, so only the visible
    // bytes of each row are copied.
    for (std::int32_t row = 0; row < mHeight; ++row)
        std::memcpy(pixelAt(0, row), source.pixelAt(0, row), std::size_t(mWidth) * 4);
}

void CLinearBitmap::copyRect(const CLinearBitmap& source, const CIntRect& rect)
{
    if (!matchSize(source) || !mPixels)
        return;
    // Only the extent is compared: a rectangle inside the bitmap with its full size must start at
    // (0, 0).
    if (source.mStride == mStride && rect.width == mWidth && rect.height == mHeight) {
        std::memcpy(mPixels, source.mPixels, std::size_t(mStride) * std::size_t(mHeight));
        return;
    }
    // A negative width would turn into a huge byte count in copyRows.
    if (rect.width > 0)
        copyRows(source, rect);
}

void CLinearBitmap::blit(const CLinearBitmap& source, std::int32_t offsetX, std::int32_t offsetY,
                         const CIntRect& sourceRect)
{
    const std::int32_t dx = offsetX + sourceRect.x;
    const std::int32_t skip = dx < 0 ? -dx : 0;
    if (skip >= sourceRect.width)
        return;
    // w counts from the rectangle's left edge, skipped columns included. With dx = -3, a 200 wide
    // rectangle and a 100 wide bitmap, skip is 3 and w is 103, so 100 pixels are copied from
    // source column 3 on.
    const std::int32_t w = dx + sourceRect.width > mWidth ? mWidth - dx : sourceRect.width;
    // w is below 1 when the rectangle starts beyond the right edge, and equals skip when this
    // bitmap has no width.
    if (w < 1 || w <= skip)
        return;
    const std::int32_t dy = offsetY + sourceRect.y;
    const std::int32_t rowSkip = dy < 0 ? -dy : 0;
    if (rowSkip >= sourceRect.height)
        return;
    const std::int32_t h = dy + sourceRect.height > mHeight ? mHeight - dy : sourceRect.height;
    if (h < 1 || h <= rowSkip)
        return;
    for (std::int32_t row = rowSkip; row < h; ++row)
        std::memcpy(pixelAt(dx + skip, dy + row), source.pixelAt(sourceRect.x + skip, sourceRect.y + row),
                    std::size_t(w - skip) * 4);
}

void CLinearBitmap::blend(const CLinearBitmap& source, double opacity, const CIntRect& rect)
{
    if (rect.width <= 0 || source.mWidth != mWidth || source.mHeight != mHeight)
        return;
    const std::int32_t weight = opacityWeight(opacity);
    if (weight <= kInvisibleWeight)
        return;
    // From this weight on the source pixels replace the old ones exactly, without the rounding of
    // a blend.
    if (weight >= CPreparedLayer::kOpaqueWeight) {
        if (source.mStride == mStride && rect.width == mWidth && rect.height == mHeight)
            std::memcpy(mPixels, source.mPixels, std::size_t(mStride) * std::size_t(mHeight));
        else
            copyRows(source, rect);
        return;
    }
    const pixels::SPixelKernels& kernels = pixels::activeKernels();
    for (std::int32_t row = 0; row < rect.height; ++row)
        kernels.blendRow(pixelAt(rect.x, rect.y + row), source.pixelAt(rect.x, rect.y + row), rect.width, weight);
}

} // namespace qlx
