// The body of CPreparedLayer::init, compiled once generic and once for AVX2 with FMA (with
// floating-point contraction off in both, so the two forms give the same records). Internal.
#pragma once

#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageTextureProvider.h"
#include "Other/Image/ScaledGeometry.h"

#include <algorithm>
#include <cstdint>

namespace qlx {

class CPreparedLayer;

template <class Record>
inline void prepareLayerRecord(Record& record, CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute,
                               double scale)
{
    if (!isAbsolute)
        opacity *= color.getOpacity();
    if (opacity < 0.005) {
        record.mOpacity = 0;
        return;
    }
    if (scale == layer->mScale) {
        record.mX = layer->mX;
        record.mY = layer->mY;
        record.mWidth = layer->mWidth;
        record.mHeight = layer->mHeight;
    } else {
        const double ratio = scale * layer->mInvScale;
        const SScaledSpan columns = scaleSpan(layer->mX, layer->mWidth, ratio);
        const SScaledSpan rows = scaleSpan(layer->mY, layer->mHeight, ratio);
        record.mX = columns.origin;
        record.mY = rows.origin;
        record.mWidth = columns.extent;
        record.mHeight = rows.extent;
    }
    if (record.mWidth <= 0 || record.mHeight <= 0) {
        record.mOpacity = 0;
        return;
    }
    record.mAtlasTexture = nullptr;
    if (layer->mTextureIndex >= 0 && layer->getTextureProvider())
        record.mAtlasTexture = layer->getTextureProvider()->getTexture(layer->mTextureIndex);
    record.mBytesPerPixel = layer->mBytesPerPixel;
    // Masks and tone layers index the table unchecked; a tableless colour draws them white, as a fill does.
    record.mColorTable = color.getTableOrWhite();
    if (record.mAtlasTexture) {
        record.mOpacity = std::int32_t(std::min<std::int64_t>(roundHalfAway(opacity * 64), 64));
        return;
    }
    record.mLayer = layer;
    record.mCoverage = layer->getCoverage();
    record.mOpacity = std::int32_t(roundHalfAway(opacity * 32768));
    record.mIsTranslucent = record.mOpacity < Record::kOpaqueWeight;
}

// The AVX2 form; only where the processor has it.
void prepareLayerAvx2(CPreparedLayer& record, CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute,
                      double scale);

} // namespace qlx
