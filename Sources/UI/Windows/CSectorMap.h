// CSectorMap: the grid of sectors over a window's bitmap, the views filed in each sector, and the
// set of dirty sectors the next render pass draws. Made and owned by the window's root view; used
// on the user-interface thread, its sectors also by the render threads during a pass.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/CCriticalSection.h"
#include "UI/Drawing/CLinearBitmapDC.h"
#include "UI/Layout/CAreaRect.h"
#include "UI/Windows/CSector.h"

#include <cstdint>

namespace qlx {

class CLinearBitmap;
class CView;

class CSectorMap : public CPooled {
public:
    static constexpr int32_t kInitialSectorWidth = 256;
    static constexpr int32_t kInitialSectorHeight = 128;

    CSectorMap();
    ~CSectorMap();
    CSectorMap(const CSectorMap&) = delete;
    CSectorMap& operator=(const CSectorMap&) = delete;

    // Lays the grid over a window of width x height bitmap pixels (each at least 1) at pixelScale
    // (at least 0.005) and files rootView's tree again when the grid changed.
    void resize(CView* rootView, double width, double height, double pixelScale);
    // Files view and its descendants in one sector.
    void addViewTree(CSector* sector, CView* view);
    // The sectors under rect, clamped to the grid; none (first > last) for an empty rect or grid.
    void getSectorRange(const CAreaRect& rect, int32_t& firstColumn, int32_t& lastColumn, int32_t& firstRow,
                        int32_t& lastRow) const;

    // Invalidation (user-interface thread, between render passes).
    // Marks the sectors under rect dirty and drops the static caches that hold view.
    void invalidateRect(const CAreaRect& rect, CView* view);
    // Marks the sectors under rect dirty for view, growing their dirty rectangles and the bounds.
    void invalidateViewRect(const CAreaRect& rect, CView* view);
    // A view leaves the window: its sectors under rect are marked and it is taken out of them.
    void invalidateViewArea(CView* view, const CAreaRect& rect);
    // The view's clip rectangle moved from oldRect to newRect: refiles it and marks both places.
    void moveView(CView* view, const CAreaRect& oldRect, const CAreaRect& newRect);
    // The topmost visible view under a point of the window bitmap, or with isHintSearch the nearest
    // one (or ancestor) with a "hint"; null outside the grid or over no view.
    CView* findHintView(double x, double y, bool isHintSearch, bool skipClickThrough) const;

    // Sector bitmaps of the render pass. acquire gives the sector the pool's top bitmap, else with
    // isCreationAllowed a new cleared one of tile size (else it keeps what it has); release puts it
    // back, under the render lock with isLocking (worker threads share the pool).
    void acquireSectorBitmap(CSector& sector, bool isCreationAllowed);
    void releaseSectorBitmap(CSector& sector, bool isLocking);
    // A new cleared bitmap of tile size for the sector, replacing the one it held.
    void createSectorBitmap(CSector& sector);

    static int32_t sectorKey(int32_t column, int32_t row) { return (row << 16) | column; }
    // The scale step of a pixel scale: round(100 s) reduced by 100 or 10 where that divides it.
    static int32_t scaleStep(double pixelScale);
    // Grows r by q: an empty r becomes q, an empty q changes nothing.
    static void growRect(CAreaRect& r, const CAreaRect& q);

    CSector* getSector(int32_t column, int32_t row) const { return mSectors[row * mColumnCount + column]; }

    double mPixelScale = 1.0;
    int32_t mSectorWidth = kInitialSectorWidth;
    int32_t mSectorHeight = kInitialSectorHeight;
    int32_t mColumnCount = 0;
    int32_t mRowCount = 0;
    bool mUsesWindowBitmap = false;
    // The window's back buffer: display scale s, pixel grid f, sized to the window rounded up to f.
    CLinearBitmapDC mWindowBitmap;
    CInlineArray<CSector*> mSectors; // owned, row-major
    CCriticalSection mRenderLock;
    CSector* mRenderedLast = nullptr;
    CSector* mRenderedFirst = nullptr;
    CAreaRect mDirtyBounds;
    CTreeMap<int32_t, bool> mDirtySectors;
    CInlineArray<CSector*> mPendingSectors;
    CInlineArray<CLinearBitmap*> mBitmapPool; // owned
    int64_t mPassCost = 0;
    int32_t mPassLayerCount = 0;

private:
    void destroySectors(int32_t firstIndex, int32_t endIndex);
    void destroyPooledBitmaps();
};

} // namespace qlx
