/*
 * Keeps a grid of sectors over the window bitmap, so that a change marks only the sectors it
 * touches. resize builds the grid and files the view tree in it. The invalidate methods and
 * moveView turn rectangles into sector ranges through getSectorRange, mark those sectors in
 * mDirtySectors and, where a view leaves or moves, update the filing by z-index that findHintView
 * searches. Emptying a sector's mStaticLayers declares its cached static views out of date. Sector
 * bitmaps circulate between the sectors and mBitmapPool.
 */
#include "UI/Windows/CSectorMap.h"

#include "Core/Errors/CErrorChain.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/ELayoutOp.h"
#include "UI/Views/CView.h"

#include <cassert>
#include <cmath>

namespace qlx {

namespace {

bool holdsView(const CInlineArray<CView*>& views, CView* view) { return views.indexOf(view) >= 0; }

void removeView(CInlineArray<CView*>& views, CView* view)
{
    const int index = views.indexOf(view);
    if (index >= 0)
        views.removeAt(index);
}

// Bounds are inclusive. The empty range 0 .. -1 from getSectorRange holds no sector and makes the
// loops over it run zero times.
struct CSectorRange {
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    bool holds(int32_t column, int32_t row) const
    {
        return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
    }
    bool operator==(const CSectorRange&) const = default;
};

} // namespace

CSectorMap::CSectorMap() = default;

CSectorMap::~CSectorMap()
{
    destroySectors(0, mSectors.count());
    destroyPooledBitmaps();
}

void CSectorMap::destroySectors(int32_t firstIndex, int32_t endIndex)
{
    for (int32_t index = firstIndex; index < endIndex; ++index) {
        delete mSectors[index];
        mSectors[index] = nullptr;
    }
}

void CSectorMap::destroyPooledBitmaps()
{
    for (int32_t index = mBitmapPool.count() - 1; index >= 0; --index)
        delete mBitmapPool[index];
    mBitmapPool.clear();
}

// Ownership moves from the pool to the sector. A pooled bitmap is handed over without being
// cleared here, unlike one from createSectorBitmap.
void CSectorMap::acquireSectorBitmap(CSector& sector, bool isCreationAllowed)
{
    if (!mBitmapPool.isEmpty()) {
        delete sector.mBitmap;
        sector.mBitmap = mBitmapPool[mBitmapPool.count() - 1];
        mBitmapPool.removeAt(mBitmapPool.count() - 1);
        return;
    }
    if (isCreationAllowed)
        createSectorBitmap(sector);
}

void CSectorMap::createSectorBitmap(CSector& sector)
{
    delete sector.mBitmap;
    sector.mBitmap = new CLinearBitmap;
    // A failed resize is only logged, so callers get no error and mBitmap is non-null either way.
    if (CErrorChain* error = sector.mBitmap->resize(mSectorWidth, mSectorHeight, true)) {
        logError(error);
        discardError(error);
    }
}

// Ownership moves from the sector to the pool. The sector must hold a bitmap, since a null
// appended here would be handed out by a later acquireSectorBitmap. Pass isLocking false only when
// no other thread can touch the pool or the caller already guards it.
void CSectorMap::releaseSectorBitmap(CSector& sector, bool isLocking)
{
    if (isLocking)
        enterBySpinning(mRenderLock);
    mBitmapPool.append(sector.mBitmap);
    sector.mBitmap = nullptr;
    if (isLocking)
        mRenderLock.leave();
}

// Works in whole hundredths: 2.0 gives 200 and so 2, 1.5 gives 150 and so 15, 1.25 stays 125.
// resize divides by the result, so a scale that rounds to 0 hundredths must not reach it.
int32_t CSectorMap::scaleStep(double pixelScale)
{
    const int32_t p = static_cast<int32_t>(roundHalfAwayDouble(pixelScale * 100));
    if (p % 100 == 0)
        return p / 100;
    if (p % 10 == 0)
        return p / 10;
    return p;
}

void CSectorMap::growRect(CAreaRect& r, const CAreaRect& q)
{
    if (r.isEmpty()) {
        r = q;
        return;
    }
    if (q.isEmpty())
        return;
    // The far edges are taken before x and y change, because they depend on the old origin.
    const double right = std::max(r.x + r.width, q.x + q.width);
    const double bottom = std::max(r.y + r.height, q.y + q.height);
    r.x = std::min(r.x, q.x);
    r.y = std::min(r.y, q.y);
    r.width = right - r.x;
    r.height = bottom - r.y;
}

void CSectorMap::getSectorRange(const CAreaRect& rect, int32_t& firstColumn, int32_t& lastColumn, int32_t& firstRow,
                                int32_t& lastRow) const
{
    // The grid test matters as well as the rectangle test: with a count of 0 the clamp below would
    // yield index -1 for both ends, a range of one sector that does not exist.
    if (rect.isEmpty() || mColumnCount == 0 || mRowCount == 0) {
        firstColumn = firstRow = 0;
        lastColumn = lastRow = -1;
        return;
    }
    // The far edge is exclusive, hence the ceil and the -1. With sectors 240 wide, a rectangle
    // from 0 to 240 ends in column (240 - 1) / 240 = 0, while one to 240.5 ends in (241 - 1) / 240
    // = 1.
    firstColumn = static_cast<int32_t>(std::floor(rect.x)) / mSectorWidth;
    lastColumn = (static_cast<int32_t>(std::ceil(rect.x + rect.width)) - 1) / mSectorWidth;
    firstRow = static_cast<int32_t>(std::floor(rect.y)) / mSectorHeight;
    lastRow = (static_cast<int32_t>(std::ceil(rect.y + rect.height)) - 1) / mSectorHeight;
    // Clamping moves a rectangle wholly outside the grid to the nearest border sectors; it does
    // not make the range empty.
    auto clamp = [](int32_t& value, int32_t count) { value = std::min(std::max(value, 0), count - 1); };
    clamp(firstColumn, mColumnCount);
    clamp(lastColumn, mColumnCount);
    clamp(firstRow, mRowCount);
    clamp(lastRow, mRowCount);
}

void CSectorMap::resize(CView* rootView, double width, double height, double pixelScale)
{
    const int32_t oldWidth = mSectorWidth, oldHeight = mSectorHeight;
    const int32_t oldColumns = mColumnCount, oldRows = mRowCount;
    mPixelScale = pixelScale;
    const int32_t f = scaleStep(pixelScale);
    const int32_t baseWidth = width < height ? 144 : 240;
    const int32_t baseHeight = width < height ? 240 : 144;
    // Rounds the base size up to a multiple of f, so that sector edges fall on the pixel grid. For
    // f = 15, 240 stays 240 and 144 becomes (14 + 144) / 15 * 15 = 150.
    mSectorWidth = ((f - 1 + baseWidth) / f) * f;
    mSectorHeight = ((f - 1 + baseHeight) / f) * f;
    const int32_t w = static_cast<int32_t>(roundHalfAwayDouble(width));
    const int32_t h = static_cast<int32_t>(roundHalfAwayDouble(height));
    // Rounded up, so a partly covered last column or row gets sectors too: w = 1000 with sectors
    // 240 wide gives (239 + 1000) / 240 = 5 columns.
    mColumnCount = (mSectorWidth - 1 + w) / mSectorWidth;
    mRowCount = (mSectorHeight - 1 + h) / mSectorHeight;
    mWindowBitmap.mDisplayScale = pixelScale;
    mWindowBitmap.mPixelGrid = f;
    // The bitmap is rounded up to whole steps of f and can exceed the window: w = 1000 with f = 15
    // gives 15 * 67 = 1005.
    mWindowBitmap.mPlacementRect = {0, 0, f * ((w + f - 1) / f), f * ((h + f - 1) / f)};
    if (CErrorChain* error =
            mWindowBitmap.resize(mWindowBitmap.mPlacementRect.width, mWindowBitmap.mPlacementRect.height, false)) {
        logError(error);
        discardError(error);
    }
    mUsesWindowBitmap = true;
    mDirtyBounds = {0, 0, width, height};
    // What the last column covers of the window: 1000 - 4 * 240 = 40 in the example of five
    // columns.
    const int32_t lastValidWidth = w - (mColumnCount - 1) * mSectorWidth;
    const int32_t lastValidHeight = h - (mRowCount - 1) * mSectorHeight;
    // With the same grid the sectors keep their filed views and caches. Only the last column and
    // row can have a new valid size, and no sector is added to mDirtySectors here.
    if (mSectorWidth == oldWidth && mSectorHeight == oldHeight && mColumnCount == oldColumns && mRowCount == oldRows) {
        for (CSector* sector : mSectors) {
            if (sector->mColumn == mColumnCount - 1)
                sector->mValidRect.width = lastValidWidth;
            if (sector->mRow == mRowCount - 1)
                sector->mValidRect.height = lastValidHeight;
        }
        return;
    }
    // Sectors and pooled bitmaps can be carried over only while the tile size is unchanged,
    // because their bitmaps are of that size.
    const bool reuse = mSectorWidth == oldWidth && mSectorHeight == oldHeight;
    CInlineArray<CSector*> oldSectors(std::move(mSectors));
    if (!reuse) {
        for (CSector*& sector : oldSectors) {
            delete sector;
            sector = nullptr;
        }
        destroyPooledBitmaps();
    }
    mSectors.clear();
    mSectors.setCount(mColumnCount * mRowCount);
    // Old keys may name columns or rows that the new grid lacks.
    mDirtySectors.clear();
    for (int32_t row = 0; row < mRowCount; ++row) {
        for (int32_t column = 0; column < mColumnCount; ++column) {
            CSector* sector = nullptr;
            // The old index uses the old column count as its stride. The swap leaves null in
            // oldSectors, so the final loop deletes only the sectors that found no place in the
            // new grid.
            if (reuse && column < oldColumns && row < oldRows)
                std::swap(sector, oldSectors[row * oldColumns + column]);
            if (!sector)
                sector = new CSector(mSectorWidth, mSectorHeight);
            mSectors[row * mColumnCount + column] = sector;
            sector->mColumn = column;
            sector->mRow = row;
            sector->mValidRect = {0, 0, column == mColumnCount - 1 ? lastValidWidth : mSectorWidth,
                                  row == mRowCount - 1 ? lastValidHeight : mSectorHeight};
            sector->mGridRect = {column * mSectorWidth, row * mSectorHeight, mSectorWidth, mSectorHeight};
            // A sector taken over still has the filing and cache of the old layout. Both are
            // emptied before addViewTree, which appends without looking for duplicates.
            sector->mStaticLayers.clear();
            sector->mZLevels.clear();
            addViewTree(sector, rootView);
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
        }
    }
    for (CSector* sector : oldSectors)
        delete sector; // those not taken over
}

void CSectorMap::addViewTree(CSector* sector, CView* view)
{
    if (!view)
        return;
    // A view without an area gets an empty rectangle and so a range that holds no sector; it is
    // not filed, but its children are still visited.
    CSectorRange range;
    getSectorRange(view->mArea ? view->mArea->getClipRect() : CAreaRect{}, range.firstColumn, range.lastColumn,
                   range.firstRow, range.lastRow);
    // Only this view's own filing depends on the test. The recursion below goes on regardless, so
    // a child can be filed where its parent is not. Parents are appended before their children,
    // which puts children later in a level they share.
    if (view->mArea && view->mArea->isEffectiveVisible() && range.holds(sector->mColumn, sector->mRow))
        sector->mZLevels.findOrInsert(view->mZIndex)->value.append(view);
    for (CObject* child : view->getChildren()) {
        CView* childView = dynamic_cast<CView*>(child);
        if (childView && childView->mParentView)
            addViewTree(sector, childView);
    }
}

// Unlike invalidateViewRect, this leaves mDirtyBounds and the sectors' mDirtyRect as they are, and
// it drops a cache holding the view whether or not the view is dynamic.
void CSectorMap::invalidateRect(const CAreaRect& rect, CView* view)
{
    if (rect.isEmpty())
        return;
    CSectorRange range;
    getSectorRange(rect, range.firstColumn, range.lastColumn, range.firstRow, range.lastRow);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            CSector* sector = getSector(column, row);
            if (holdsView(sector->mStaticLayers, view))
                sector->mStaticLayers.clear();
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
        }
}

void CSectorMap::invalidateViewRect(const CAreaRect& rect, CView* view)
{
    if (rect.isEmpty())
        return;
    growRect(mDirtyBounds, rect);
    CSectorRange range;
    getSectorRange(rect, range.firstColumn, range.lastColumn, range.firstRow, range.lastRow);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            CSector* sector = getSector(column, row);
            // A change to a dynamic view does not touch the cache, so static views stay cached
            // while it redraws. A static view drops the cache only where it is part of it.
            if (!view->mIsDynamic && holdsView(sector->mStaticLayers, view))
                sector->mStaticLayers.clear();
            growRect(sector->mDirtyRect, rect);
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
        }
}

// rect and the view's mZIndex must still be those it was filed under. Sectors outside rect, or a
// level under another z-index, would keep a pointer to the departed view, which the sector does
// not own.
void CSectorMap::invalidateViewArea(CView* view, const CAreaRect& rect)
{
    growRect(mDirtyBounds, rect);
    if (rect.isEmpty())
        return;
    CSectorRange range;
    getSectorRange(rect, range.firstColumn, range.lastColumn, range.firstRow, range.lastRow);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            CSector* sector = getSector(column, row);
            auto* level = sector->mZLevels.find(view->mZIndex);
            // No level for this z-index means the view was never drawn from this sector's filing,
            // so the sector is not marked.
            if (!level)
                continue;
            if (!view->mIsDynamic && holdsView(sector->mStaticLayers, view))
                sector->mStaticLayers.clear();
            else
                growRect(sector->mDirtyRect, rect);
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
            removeView(level->value, view);
        }
}

// Works in three passes: mark all old sectors, file the view in sectors it newly reaches, then
// unfile it from those it left. Moving from columns 0 .. 1 to 1 .. 2 marks 0 and 1, files it in 2
// and removes it from 0. mZIndex must be unchanged since filing, as the removal looks the level up
// by it.
void CSectorMap::moveView(CView* view, const CAreaRect& oldRect, const CAreaRect& newRect)
{
    growRect(mDirtyBounds, oldRect);
    growRect(mDirtyBounds, newRect);
    CSectorRange o, n;
    getSectorRange(oldRect, o.firstColumn, o.lastColumn, o.firstRow, o.lastRow);
    getSectorRange(newRect, n.firstColumn, n.lastColumn, n.firstRow, n.lastRow);
    for (int32_t column = o.firstColumn; column <= o.lastColumn; ++column)
        for (int32_t row = o.firstRow; row <= o.lastRow; ++row) {
            CSector* sector = getSector(column, row);
            growRect(sector->mDirtyRect, oldRect);
            // A sector under both places draws the view anew where it went, and its cache no
            // longer shows a static view where it was.
            if (n.holds(column, row)) {
                growRect(sector->mDirtyRect, newRect);
                if (!view->mIsDynamic && holdsView(sector->mStaticLayers, view))
                    sector->mStaticLayers.clear();
            }
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
        }
    // With the same sectors under both places the filing is already right, and the first pass has
    // marked everything.
    if (o == n)
        return;
    for (int32_t column = n.firstColumn; column <= n.lastColumn; ++column)
        for (int32_t row = n.firstRow; row <= n.lastRow; ++row) {
            if (o.holds(column, row))
                continue;
            CSector* sector = getSector(column, row);
            growRect(sector->mDirtyRect, newRect);
            // The cache holds the sector's static views without this one, which may lie under some
            // of them: restored, it would show those under the view drawn over it.
            if (!view->mIsDynamic)
                sector->mStaticLayers.clear();
            CInlineArray<CView*>& level = sector->mZLevels.findOrInsert(view->mZIndex)->value;
            // A view must be filed at most once per level, because removeView takes out only one
            // entry.
            if (!holdsView(level, view))
                level.append(view);
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
        }
    for (int32_t column = o.firstColumn; column <= o.lastColumn; ++column)
        for (int32_t row = o.firstRow; row <= o.lastRow; ++row) {
            // Sectors still under the view keep it filed. The rest were marked by the first pass;
            // what remains for them is the removal.
            if (n.holds(column, row))
                continue;
            CSector* sector = getSector(column, row);
            auto* level = sector->mZLevels.find(view->mZIndex);
            if (!level)
                continue;
            if (!view->mIsDynamic && holdsView(sector->mStaticLayers, view))
                sector->mStaticLayers.clear();
            else
                growRect(sector->mDirtyRect, oldRect);
            mDirtySectors.findOrInsert(sectorKey(column, row))->value = true;
            removeView(level->value, view);
        }
}

// Searches only the sector under the point, from the top down, and returns at the first match. For
// a plain search that is the view itself; for a hint search it may be an ancestor of the view hit.
CView* CSectorMap::findHintView(double x, double y, bool isHintSearch, bool skipClickThrough) const
{
    const int32_t column = static_cast<int32_t>(roundHalfAwayDouble(x)) / mSectorWidth;
    const int32_t row = static_cast<int32_t>(roundHalfAwayDouble(y)) / mSectorHeight;
    if (column < 0 || row < 0 || column >= mColumnCount || row >= mRowCount)
        return nullptr;
    const CSector* sector = getSector(column, row);
    // Levels from the largest z-index down: collect them in key order first.
    CInlineArray<const CInlineArray<CView*>*> levels;
    for (const auto& level : sector->mZLevels)
        levels.append(&level.value);
    // The map yields ascending keys, so the last level is the topmost. Within a level the last
    // view filed counts as topmost, in keeping with addViewTree filing parents before children.
    for (int levelIndex = levels.count() - 1; levelIndex >= 0; --levelIndex) {
        const CInlineArray<CView*>& views = *levels[levelIndex];
        for (int index = views.count() - 1; index >= 0; --index) {
            CView* view = views[index];
            // A decorative view is passed over, except in a hint search when it has a hint of its
            // own; a hint on its ancestor does not count for this test.
            const bool hasHint = !view->getAttrString("hint").isEmpty();
            if (!view->mArea->isEffectiveVisible() || (view->mIsDecorative && (!isHintSearch || !hasHint)) ||
                (skipClickThrough && view->mIsClickThrough))
                continue;
            const CAreaRect& clip = view->mArea->getClipRect();
            // The far edges are exclusive, so a point on the edge shared by two adjacent views
            // belongs to only one of them.
            if (x < clip.x || y < clip.y || x >= clip.x + clip.width || y >= clip.y + clip.height)
                continue;
            if (!isHintSearch)
                return view;
            // Starts with the view itself and climbs its parents. If none has a hint the outer
            // loops go on, so a view without one does not hide the hint of a view beneath it.
            for (CView* candidate = view; candidate; candidate = candidate->mParentCView)
                if (!candidate->getAttrString("hint").isEmpty())
                    return candidate;
        }
    }
    return nullptr;
}

} // namespace qlx
