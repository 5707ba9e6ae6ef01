// The drawing side of CView: the render pass's preparation of a view, its rendering into one sector
// (opacity layer, look cross-fade, debug highlight) and the helpers that view classes draw with.
#include "UI/Views/CView.h"

#include "Core/Errors/DebugLog.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageSet.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/ELayoutOp.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CWindowSharedData.h"

#include <cstdint>
#include <string>

namespace qlx {

namespace {

// The debug highlight and the inversions: XOR masks alpha, red, green, blue.
void invertRect(CLinearBitmap& bitmap, const CIntRect& rect) { bitmap.xorRect(rect, 255, 255, 255, 64); }

// An image's box at scale s: (extent + extra) x s x the layer's inverse scale, cut toward zero.
int32_t boxExtent(int32_t extent, int32_t extra, double scale, double invScale)
{
    // With extent 15, extra 2, scale 1.5 and inverse scale 0.5 the product is 12.75, which gives
    // 12.
    return static_cast<int32_t>((extent + extra) * scale * invScale);
}

// Where an extent of length goes in the span (start, span): 0 centred, 1 at the far end, else the near.
int32_t alignIn(int32_t start, int32_t span, int32_t length, int32_t alignment)
{
    // A span of 100 and a length of 30 give an offset of 35. A length greater than the span gives
    // a negative offset, so a centred image of 16 in a span of 10 starts 3 before it and overhangs
    // both sides.
    if (alignment == 0)
        return start + static_cast<int32_t>(roundHalfAwayDouble((span - length) * 0.5));
    return alignment == 1 ? start + (span - length) : start;
}

// The first tile position and the least count of tiles covering [edge, edge + span) from position c
// in steps of size: tiles to the left of c down to the first one are all drawn.
void tileStart(int64_t c, int64_t size, int64_t edge, int64_t& first, int64_t& minimumCount)
{
    // Whole steps that end left of the edge are skipped: c = -25, size 10 and edge 0 give first =
    // -5, the tile that crosses the edge. One tile is the least; the caller's loop goes on to the
    // far edge. The size must be positive, which the caller checks before the division.
    if (c < edge) {
        first = c + size * ((edge - c) / size);
        minimumCount = 1;
    } else {
        // The division rounds up, so that the first tile starts at or before the edge. With c =
        // 25, size 10 and edge 0, k is 3, first is -5 and the count is 4: -5, 5, 15 and 25. When c
        // equals the edge, k is 0 and the tile at c is the first.
        const int64_t k = (c - edge + size - 1) / size;
        first = c - k * size;
        minimumCount = k + 1;
    }
}

} // namespace

bool CView::prepareForPass()
{
    // A shared colour set belongs to another view, so its state is left alone here; renderToSector
    // then reads whatever state the set is in instead of mDrawStates.
    if (!mIsColorShared) {
        const CViewStateData* data = mStateData;
        if (data && data->isStateMorphing) {
            // The target look is entered first and the current look last, so that prepareDraw runs
            // with the set in the current look's state. mDrawStates keeps both indices for the
            // sectors: 0 for the current look, 1 for the target.
            mColorSlots->setState(data->targetLook.colorState);
            mDrawStates[1] = mColorSlots->getCurrentState();
        }
        mColorSlots->setState(data ? data->currentLook.colorState : getEmptyString());
        mDrawStates[0] = mColorSlots->getCurrentState();
        if (!data || !data->isStateMorphing)
            mDrawStates[1] = mDrawStates[0];
    }
    const bool isDrawn = prepareDraw();
    // prepareDraw may enter states of its own; every one is resolved before a sector is drawn.
    mColorSlots->update();
    return isDrawn;
}

void CView::renderToSector(CSector& sector)
{
    const CAreaRect& clip = mArea->getClipRect();
    // Leaves before any scratch bitmap is filled when the visible area or the opacity is too small
    // to matter.
    if (clip.width <= 0.1 || clip.height <= 0.1)
        return;
    const double opacity = mEffectiveOpacity;
    if (opacity < 0.005)
        return;
    CLinearBitmap* const saved = sector.mTarget;
    const CIntRect& viewRect = sector.mDrawRect;
    const bool isTranslucent = opacity < 0.99;
    // The view is drawn at full strength on a copy of what lies behind it, and that copy is
    // blended back once at the end. Parts of the view that overlap therefore fade as one picture.
    // From 0.99 upward the copy is skipped and the drawing goes straight to the target.
    if (isTranslucent) {
        CLinearBitmap& layer = sector.getScratchBitmap(CSector::kScratchOpacity);
        layer.copyRect(*saved, viewRect);
        sector.mTarget = &layer;
    }
    // Bound once, before the morph redirects sector.mTarget to its scratch bitmaps: both looks are
    // blended into this bitmap, which is either the caller's target or the opacity layer.
    CLinearBitmap& layer = *sector.mTarget;
    // A drawing reads its colours by the state index in the sector; a shared set is read in the state
    // its owner left it in.
    auto selectState = [&](int look) {
        sector.mStateIndex = mIsColorShared ? mColorSlots->getCurrentState() : mDrawStates[look];
    };
    // Both looks are drawn in turn, each on its own copy of the layer. At progress 0.25 the
    // current look is blended with weight 0.75, then the target look with 0.25. A look whose
    // weight is 0.01 or less is not drawn, which saves a full draw at either end of the morph.
    if (mStateData && mStateData->isStateMorphing) {
        const double m = mStateData->morphProgress;
        CLinearBitmap& from = sector.getScratchBitmap(CSector::kScratchMorphFrom);
        from.copyRect(layer, viewRect);
        sector.mTarget = &from;
        if (1 - m > 0.01) {
            selectState(0);
            draw(sector);
            layer.blend(from, 1 - m, viewRect);
        }
        // This copy is taken after the first blend, so the target look is drawn over a background
        // that already holds the current one; the two halves cannot be swapped.
        CLinearBitmap& to = sector.getScratchBitmap(CSector::kScratchMorphTo);
        to.copyRect(layer, viewRect);
        sector.mTarget = &to;
        if (m > 0.01) {
            selectState(1);
            draw(sector);
            layer.blend(to, m, viewRect);
        }
    } else {
        selectState(0);
        draw(sector);
    }
    // The sector must leave with the target it came with, since the morph or the opacity layer has
    // pointed it at a scratch bitmap. The highlight and the final blend also write to that
    // original target.
    sector.mTarget = saved;
    CIntRect highlight;
    if (mIsDebugArea && clipDrawRectToSector(*mDrawRects[1], sector, highlight))
        invertRect(*saved, highlight);
    if (isTranslucent)
        saved->blend(sector.getScratchBitmap(CSector::kScratchOpacity), opacity, viewRect);
}

// Drawing helpers

void CView::fillDrawRect(CSector& sector, int32_t index, const CColor* color, int32_t entry)
{
    if (index < 0 || index >= mDrawRects.count())
        return;
    CIntRect rect = sector.mDrawRect;
    // Index 1 takes the sector's mDrawRect as it stands; the other rectangles must first be
    // clipped to the sector, and nothing is filled if that fails.
    if (index != 1 && !clipDrawRectToSector(*mDrawRects[index], sector, rect))
        return;
    // Comes before the null test: a disabled view fills with its disabled colour even where the
    // caller passed no colour.
    if (mIsDrawnDisabled)
        color = mColorSlots->getDisabledColor(); // resolved by prepareForPass
    if (!color || rect.isEmpty())
        return;
    sector.mTarget->fillRect(rect, *color, entry, mEffectiveDrawOpacity);
}

void CView::invertDrawRect(CSector& sector, int32_t index)
{
    CIntRect rect;
    if (index >= 0 && index < mDrawRects.count() && clipDrawRectToSector(*mDrawRects[index], sector, rect))
        invertRect(*sector.mTarget, rect);
}

void CView::drawPreparedImage(CSector& sector, const CPreparedImage& image, int32_t x, int32_t y, int32_t index,
                              bool tileX, bool tileY) const
{
    if (image.layers.isEmpty() || index < 0 || index >= mDrawRects.count())
        return;
    CIntRect clip = sector.mDrawRect;
    if (index != 1 && !clipDrawRectToSector(*mDrawRects[index], sector, clip))
        return;
    if (clip.isEmpty())
        return;
    CLinearBitmap& target = *sector.mTarget;
    const CIntRect& grid = sector.mGridRect;
    // Positions arrive in the coordinates of the whole grid and are drawn relative to the sector's
    // corner: left 300 with grid.x 256 lands at 44. They stay 64-bit until then, so that stepping
    // through tiles cannot overflow. Null layers are gaps left by prepareImageSetImage.
    auto drawAt = [&](int64_t left, int64_t top) {
        for (const CPreparedLayer* layer : image.layers)
            if (layer)
                target.drawPreparedLayer(*layer, int32_t(left - grid.x), int32_t(top - grid.y), clip);
    };
    if (!tileX && !tileY) {
        drawAt(x, y);
        return;
    }
    // A box of no (or, against the data model, negative) size would never leave the sector.
    if (image.width <= 0 || image.height <= 0)
        return;
    int64_t firstColumn = x, columnCount = 1, firstRow = y, rowCount = 1;
    if (tileX)
        tileStart(x, image.width, grid.x, firstColumn, columnCount);
    if (tileY)
        tileStart(y, image.height, grid.y, firstRow, rowCount);
    // A tiled axis runs until its least count is drawn and the sector's far edge is passed; an
    // axis without tiling runs once. For a sector of 0 to 20 and tiles of 10 from x = 25, the
    // columns are -5, 5, 15 and 25, the last falling outside the clip.
    const int64_t right = int64_t(grid.x) + grid.width, bottom = int64_t(grid.y) + grid.height;
    for (int64_t row = 0, top = firstRow; row < rowCount || (tileY && top < bottom); ++row, top += image.height)
        for (int64_t column = 0, left = firstColumn; column < columnCount || (tileX && left < right);
             ++column, left += image.width)
            drawAt(left, top);
}

const CColor* CView::getSlotColor(const CSector& sector, int32_t slot) const
{
    // Reads by the sector's state index and not by the set's current state, because during a morph
    // the same view is drawn once for each look.
    return mColorSlots->getSlotColorInState(slot, sector.mStateIndex);
}

CImage* CView::chooseImage(int32_t index, bool useStateRange) const
{
    if (!mImageSet)
        return nullptr;
    int32_t base = 0;
    if (useStateRange) {
        // A range given by the current look wins over the view's own "image-set-range". During a
        // morph this is still the current look's range, not the target's.
        const bool hasLookRange = mStateData && !mStateData->currentLook.imageSetRange.isEmpty();
        base = mImageSet->findRange(hasLookRange ? mStateData->currentLook.imageSetRange
                                                 : getAttrString("image-set-range"));
    }
    // The sum is made in 64 bits so that a large index cannot wrap into the valid range. Index 2
    // in a range that starts at 8 picks image 10; a slot below zero or past the last image gives
    // null.
    const int64_t slot = int64_t(index) + base;
    return slot >= 0 && slot < mImageSet->getImageCount() ? mImageSet->getImage(int32_t(slot)) : nullptr;
}

void CView::prepareLayer(CPreparedLayer*& itemSlot, CImageLayer* layer, const CColor* color, double opacityFactor,
                         bool isAbsoluteOpacity)
{
    CPreparedLayer* record = mWindowSharedData->takePreparedLayer();
    // The slot gets its pooled record before the colour is looked at, so it holds a record on
    // every path. The layer may be null only when the colour is null too.
    itemSlot = record;
    if (!color) { // no palette: the pooled record may hold an older layer
        record->mOpacity = 0;
        return;
    }
    const double opacity = mEffectiveDrawOpacity * opacityFactor;
    const double scale = getVisualScale();
    // A layer whose texture can be had is queued with the window's shared data for later
    // preparation; any other is initialised at once.
    CImageTextureProvider* provider = layer->getTextureProvider();
    if (layer->mTextureIndex >= 0 && provider && provider->getTexture(layer->mTextureIndex))
        mWindowSharedData->addPrepareItem(record, layer, color, opacity, isAbsoluteOpacity, scale);
    else
        record->init(layer, *color, opacity, isAbsoluteOpacity, scale);
}

void CView::prepareImageSetImage(CPreparedImage& image, int32_t index, bool useStateRange, double opacityFactor,
                                 bool isAbsoluteOpacity, const CColor* firstLayerColor)
{
    const CImage* source = chooseImage(index, useStateRange);
    if (!source) {
        // An empty layer list makes drawPreparedImage return at once, so an image from an earlier
        // pass does not linger.
        image.layers.clear();
        return;
    }
    image.layers.setCount(source->getLayerCount());
    if (source->getLayerCount() == 0)
        return;
    mColorSlots->update();
    for (int i = 0; i < source->getLayerCount(); ++i) {
        CImageLayer* layer = source->getLayer(i);
        if (!layer) {
            image.layers[i] = nullptr;
            continue;
        }
        // The disabled colour overrides everything, then the caller's colour applies to layer 0
        // alone, and the remaining layers take the colour of their slot.
        const CColor* color = mIsDrawnDisabled                ? mColorSlots->getDisabledColor()
                              : i == 0 && firstLayerColor ? firstLayerColor
                                                          : mColorSlots->getSlotColor(int32_t(layer->getColorSlot()));
        prepareLayer(image.layers[i], layer, color, opacityFactor, isAbsoluteOpacity);
    }
    // The first layer's box stands for the whole image; drawPreparedImage uses it as the step
    // between tiles.
    if (const CImageLayer* first = source->getLayer(0)) {
        const double scale = getVisualScale();
        image.width = boxExtent(first->mWidth, first->mExtraWidth, scale, first->mInvScale);
        image.height = boxExtent(first->mHeight, first->mExtraHeight, scale, first->mInvScale);
    }
}

void CView::prepareImage(CPreparedLayer*& itemSlot, CImageLayer* layer, const CColor* color, double opacityFactor,
                         bool isText, bool isAbsoluteOpacity)
{
    if (mIsDrawnDisabled) {
        mColorSlots->update();
        color = isText ? mColorSlots->getDisabledTextColor() : mColorSlots->getDisabledColor();
    }
    prepareLayer(itemSlot, layer, color, opacityFactor, isAbsoluteOpacity);
}

void CView::getImageSetColor(int32_t index, bool useStateRange, const CColor*& color, int32_t& entry)
{
    color = nullptr;
    entry = 0;
    const CImage* image = chooseImage(index, useStateRange);
    const CImageLayer* first = image && image->getLayerCount() > 0 ? image->getLayer(0) : nullptr;
    if (!first)
        return;
    // The slot of the first layer names a colour name here, not a slot name.
    color = mColorSlots->getColor(int32_t(first->getColorSlot()));
    // The factor is 65535 x 128, so the result is tone x 65535 / 65536 rounded down: 0 stays 0, 1
    // gives 0 and 256 gives 255. The product fits 32 bits for tones up to 512.
    entry = int32_t((uint32_t(first->mTone) * 8388480u) >> 23);
}

void CView::getImageSize(int32_t index, bool useStateRange, double& width, double& height, bool withVisualScale) const
{
    width = height = 0;
    const CImage* image = chooseImage(index, useStateRange);
    const CImageLayer* first = image && image->getLayerCount() > 0 ? image->getLayer(0) : nullptr;
    if (!first)
        return;
    // Without the visual scale the layer's own inverse scale still applies. A missing image or
    // first layer leaves both sizes 0.
    const double scale = withVisualScale ? getVisualScale() : 1.0;
    width = boxExtent(first->mWidth, first->mExtraWidth, scale, first->mInvScale);
    height = boxExtent(first->mHeight, first->mExtraHeight, scale, first->mInvScale);
}

void CView::getAlignedImageCoords(int32_t index, bool useStateRange, int32_t alignH, int32_t alignV,
                                  int32_t rectIndex, int32_t& x, int32_t& y) const
{
    if (rectIndex == 0) {
        const char* message = "getAlignedImageCoords CLIP 0";
        const CFlexString& name = getAttrString("full-name");
        writeDebugLog(name.isEmpty() ? message : (std::string(message) + " // " + narrowForDebugLog(name)).c_str());
    }
    const CImage* image = chooseImage(index, useStateRange);
    const CImageLayer* first = image && image->getLayerCount() > 0 ? image->getLayer(0) : nullptr;
    // x and y are left untouched here, so the caller must give them values beforehand. Rectangle 0
    // is only logged above and then handled like the others.
    if (!first || rectIndex < 0 || rectIndex >= mDrawRects.count())
        return;
    const CDrawRect& r = *mDrawRects[rectIndex];
    const double scale = getVisualScale();
    x = alignIn(r.fullX, r.fullWidth, boxExtent(first->mWidth, first->mExtraWidth, scale, first->mInvScale), alignH);
    y = alignIn(r.fullY, r.fullHeight, boxExtent(first->mHeight, first->mExtraHeight, scale, first->mInvScale),
                alignV);
}

} // namespace qlx
