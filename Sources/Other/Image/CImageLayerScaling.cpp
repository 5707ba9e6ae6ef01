// CImageLayer::getScaled: the copies of an atlas layer for other display scales, resampled with a
// pooled rescaler and kept in the layer under the image-scale lock.
#include "Other/Image/CImageLayer.h"

#include "Other/Image/CImageTexture.h"
#include "Other/Image/CImageTextureProvider.h"
#include "Other/Image/CLanczosScaler.h"
#include "Other/Image/CRescalerList.h"
#include "Other/Image/ScaledGeometry.h"

#include <algorithm>

namespace qlx {
namespace {

// The match is an exact comparison of doubles, so two scales that differ only in the last bit get
// two copies. The caller holds the rescaler list's lock, because another thread may be appending
// to the same array.
CImageLayer* findCopy(COwnedArray<CImageLayer>& copies, double scale)
{
    for (int i = 0; i < copies.count(); ++i)
        if (copies[i]->mScale == scale)
            return copies[i];
    return nullptr;
}

// The source position of destination pixel 0's centre on one axis, anchored as alignment asks.
double sampleStart(const SScaledSpan& span, std::int32_t size, double ratio, std::uint32_t anchoring)
{
    // For a ratio of 2 the step is 0.5 source pixels; with a gridOffset of 0 the start is (0.5 -
    // 1) / 2 = -0.25, as the centre of a half-size pixel lies a quarter pixel before that of
    // source pixel 0.
    const double step = 1.0 / ratio;
    double start = span.gridOffset + (step - 1.0) / 2.0;
    const double exact = ratio * (size - span.gridOffset);
    if (anchoring == CImageLayerData::kAlignCentre)
        start += step * (span.extent - exact) / 2.0;
    else if (anchoring == CImageLayerData::kAlignFar)
        start += step * (span.extent - exact);
    return start;
}

} // namespace

CImageLayer* CImageLayer::getScaled(double scale)
{
    if (mTextureIndex < 0 || !mTextureProvider)
        return this;
    CImageTexture* texture = mTextureProvider->getTexture(mTextureIndex);
    if (!texture)
        return this;
    CRescalerList& rescalers = CRescalerList::instance();
    {
        // Only the lookup runs under the spin lock. The slow resampling below runs without it,
        // which is why the array is searched again before the new copy is appended.
        CSpinLock lock(rescalers.getLock());
        if (CImageLayer* copy = findCopy(mScaledCopies, scale))
            return copy;
    }
    CLanczosScaler* scaler = rescalers.take();
    CImageLayer* copy = new CImageLayer();
    const std::int32_t textureStride = texture->getRowByteCount();
    // The offset is counted in pixels and then multiplied by the layer's mBytesPerPixel. That
    // holds only if the texture has the same pixel size, which CImageSet::checkLayerTextures
    // enforces on loading.
    const std::uint8_t* source =
        texture->getPixels() + (std::int64_t(mTextureY) * texture->getWidth() + mTextureX) * mBytesPerPixel;
    if (scale == mScale) {
        copy->encode(mColorSlot, source, mWidth, mHeight, mBytesPerPixel * 8, mX, mY, 0, 0, mAlignment, 0.0,
                     mBytesPerPixel, -scale, false, textureStride, std::int32_t(mTone));
    } else {
        const double ratio = mInvScale * scale;
        const SScaledSpan columns = scaleSpan(mX, mWidth, ratio);
        const SScaledSpan rows = scaleSpan(mY, mHeight, ratio);
        const double step = 1.0 / ratio;
        const double startX = sampleStart(columns, mWidth, ratio, mAlignment & 3);
        const double startY = sampleStart(rows, mHeight, ratio, mAlignment >> kVerticalAlignShift & 3);
        CInlineBuf<std::uint8_t> scaled;
        scaled.allocate(std::max(0, columns.extent) * std::max(0, rows.extent) * mBytesPerPixel);
        // Negative steps tell rescale that the starts are final sample positions; with positive
        // ones it would add the half-pixel shift a second time. With an extent below 1 it returns
        // without touching the buffer.
        scaler->rescale(source, mWidth, mHeight, textureStride, scaled.data(), columns.extent, rows.extent, 0,
                        mBytesPerPixel, -step, -step, startX, startY);
        copy->encode(mColorSlot, scaled.data(), std::max(0, columns.extent), std::max(0, rows.extent),
                     mBytesPerPixel * 8, columns.origin, rows.origin, 0, 0, mAlignment, 0.0, mBytesPerPixel, -scale,
                     false, 0, std::int32_t(mTone));
    }
    rescalers.give(scaler);
    CImageLayer* kept;
    {
        CSpinLock lock(rescalers.getLock());
        kept = findCopy(mScaledCopies, scale);
        if (!kept)
            kept = mScaledCopies.append(copy);
    }
    // Another thread made the same copy meanwhile: its copy stays, ours goes (outside the lock).
    if (kept != copy)
        delete copy;
    return kept;
}

} // namespace qlx
