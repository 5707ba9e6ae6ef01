#include "UI/Drawing/CPreparedLayer.h"

#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageTextureProvider.h"
#include "Other/Image/ScaledGeometry.h"

#include <algorithm>

namespace qlx {

void CPreparedLayer::init(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale)
{
    if (!isAbsolute)
        opacity *= color.getOpacity();
    if (opacity < 0.005) {
        mOpacity = 0;
        return;
    }
    if (scale == layer->mScale) {
        mX = layer->mX;
        mY = layer->mY;
        mWidth = layer->mWidth;
        mHeight = layer->mHeight;
    } else {
        const double ratio = scale * layer->mInvScale;
        const SScaledSpan columns = scaleSpan(layer->mX, layer->mWidth, ratio);
        const SScaledSpan rows = scaleSpan(layer->mY, layer->mHeight, ratio);
        mX = columns.origin;
        mY = rows.origin;
        mWidth = columns.extent;
        mHeight = rows.extent;
    }
    if (mWidth <= 0 || mHeight <= 0) {
        mOpacity = 0;
        return;
    }
    mAtlasTexture = nullptr;
    if (layer->mTextureIndex >= 0 && layer->getTextureProvider())
        mAtlasTexture = layer->getTextureProvider()->getTexture(layer->mTextureIndex);
    mBytesPerPixel = layer->mBytesPerPixel;
    // Masks and tone layers index the table unchecked; a tableless colour draws them white, as a fill does.
    mColorTable = color.getTableOrWhite();
    if (mAtlasTexture) {
        mOpacity = std::int32_t(std::min<std::int64_t>(roundHalfAway(opacity * 64), 64));
        return;
    }
    mLayer = layer;
    mOpacity = std::int32_t(roundHalfAway(opacity * 32768));
    mIsTranslucent = mOpacity < kOpaqueWeight;
}

} // namespace qlx
