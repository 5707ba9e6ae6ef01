// The window renderer's render pass and paint: dirty sectors to draw lists, the sectors drawn on
// the user-interface thread and borrowed worker threads, composed into the window bitmap, and
// the window bitmap put into the native window.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Rounding.h"
#include "Core/System/CWorkerThreadPool.h"
#include "Core/System/ProcessValues.h"
#include "Platform/SystemClock.h"
#include "UI/Layout/CAreaQueue.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRendererThread.h"
#include "UI/Windows/CWindowSharedData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qlx {

namespace {

// The work one worker thread is worth: pixels drawn, each draw-list entry counting as 400.
constexpr double kWorkPerThread = 600000;
// Cast to 64 bits before multiplying by an entry count, so the sum with the pixel area cannot
// overflow 32 bits.
constexpr int64_t kWorkPerEntry = 400;
constexpr int32_t kMaxWorkerThreads = 8;

// Tests the view itself first and then each parent up to the root, so one disabled ancestor is
// enough.
bool isDisabledUp(const CViewBasePlacement* view)
{
    for (; view; view = view->mParentView)
        if (view->mIsDisabled)
            return true;
    return false;
}

// The rectangle of doubles widened to whole pixels.
CIntRect widenToPixels(const CAreaRect& rect)
{
    // The far edge is rounded up, not the width, so a fractional origin cannot cut off the last
    // pixel: x 1.6 with width 2.5 ends at 4.1, giving left 1 and width 4, where rounding the width
    // alone gives 3.
    const auto left = int32_t(std::floor(rect.x)), top = int32_t(std::floor(rect.y));
    return {left, top, int32_t(std::ceil(rect.x + rect.width)) - left, int32_t(std::ceil(rect.y + rect.height)) - top};
}

void clearRect(CLinearBitmap& bitmap, const CIntRect& rect)
{
    // Cleared row by row because the rectangle may span only part of a bitmap row; a pixel takes 4
    // bytes.
    for (int32_t row = 0; row < rect.height; ++row)
        std::memset(bitmap.pixelAt(rect.x, rect.y + row), 0, std::size_t(rect.width) * 4);
}

} // namespace

// Takes 37 percent of the processors, rounded up, less one for the calling thread, which draws
// too. 8 processors give 3 - 1 = 2 workers, 1 processor gives 0, and from 25 on the result stays
// at 8.
int32_t CWindowRenderer::workerThreadLimit(int32_t processorCount)
{
    const auto threads = int32_t(std::ceil(0.37 * processorCount));
    return threads > 9 ? kMaxWorkerThreads : threads - 1;
}

// A pass too small to fill half a thread's share gets no worker. 2,073,600 pixels with 100 entries
// make 2,113,600 units, or 3.52 shares, so 4 workers if the limit allows.
int32_t CWindowRenderer::workerThreadCount(int64_t pixelArea, int32_t entryCount, int32_t limit)
{
    const double work = double(pixelArea + kWorkPerEntry * entryCount);
    return int32_t(std::min<int64_t>(limit, roundHalfAway(work / kWorkPerThread)));
}

// Passes true because no paint is under way: the drawn area has to be invalidated to reach the
// native window.
CErrorChain* CWindowRenderer::onRenderTimer()
{
    if (CErrorChain* error = renderWindow(true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Runs one pass in a fixed order: event, layout and redraw requests, draw lists, drawing, window
// placement, invalidation. Each step reads what the one before it left in the sector map or the
// views.
CErrorChain* CWindowRenderer::renderWindow(bool isInvalidating)
{
    if (CWindowSharedData* sharedData = getSharedData())
        sharedData->updateTime();
    // onPaint sets mIsPainted at the first paint and detach clears it, so timer ticks outside that
    // span only update the shared time.
    if (!mIsPainted || !mRootView || !mRootView->mSectorMap)
        return nullptr;
    // Also the pass number by which buildSectorDrawList prepares a view once, and the sign for
    // onPaint that the first render has happened.
    ++mRenderCount;
    if (CErrorChain* error = sendEvent("render"))
        return QLX_PASS_OBJ(error, getFullName());
    // Drags read the pointer of the pass, not one that moves while it draws.
    if (CWindowSharedData* sharedData = getSharedData()) {
        sharedData->getHIDInfo().mFrameX = sharedData->getHIDInfo().mCursorX;
        sharedData->getHIDInfo().mFrameY = sharedData->getHIDInfo().mCursorY;
    }
    // Comes before the dirty sectors are read, since it turns the queued view redraws into
    // invalidated map areas. The error already carries this object's name.
    if (CErrorChain* error = flushLayoutAndRedraws())
        return error;
    CSectorMap& map = *mRootView->mSectorMap;
    map.mPendingSectors.clear();
    map.mRenderedFirst = map.mRenderedLast = nullptr;
    map.mPassCost = 0;
    map.mPassLayerCount = 0;
    // Pushed from the largest key down, so that they are taken row by row from the top left.
    CInlineArray<int32_t> keys;
    for (const auto& dirty : map.mDirtySectors)
        keys.append(dirty.key);
    // A key holds the first sector index in its low 16 bits and the second above them: 0x00020003
    // is getSector(3, 2). renderNextSector takes from the end of the list, hence the backward
    // walk.
    for (int32_t index = keys.count() - 1; index >= 0; --index) {
        CSector* sector = map.getSector(keys[index] & 0xFFFF, keys[index] >> 16);
        buildSectorDrawList(*sector);
        if (sector->mDrawList.isEmpty())
            continue;
        map.mPendingSectors.append(sector);
        map.mPassLayerCount += sector->mDrawList.count();
    }
    map.mDirtySectors.clear();
    if (!map.mPendingSectors.isEmpty()) {
        // An override of 0 or more replaces the computed limit; 0 leaves all drawing to this
        // thread.
        const int32_t limit = sWorkerLimitOverride >= 0 ? sWorkerLimitOverride : workerThreadLimit(processorCount());
        if (CWindowSharedData* sharedData = getSharedData())
            sharedData->prepare(limit);
        // The display may still be reading the pixels of the last paint.
        map.mWindowBitmap.flush();
        CWorkerThreadPool pool;
        for (int32_t count = workerThreadCount(map.mPassCost, map.mPassLayerCount, limit); count > 0; --count)
            if (CErrorChain* error = pool.addJob(new CWindowRendererThread(*this))) {
                // The sectors are drawn all the same, by the threads that did start.
                error = QLX_PASS_OBJ(error, getFullName());
                logError(error);
                discardError(error);
            }
        pool.startJobs();
        // This thread draws alongside the workers, so the pass completes even when no worker was
        // added or started.
        while (renderNextSector()) {
        }
        // The loop above ends when no sector is left to take, while workers may still be drawing
        // theirs. The wait must come before anything below uses the bitmap, and the threads are
        // released before an error is returned.
        CErrorChain* error = pool.waitJobs(true);
        pool.releaseThreads();
        if (error)
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (mIsScaleChanged) {
        // A window whose parent still has its own scale change pending keeps its flag and tries
        // again in a later pass, so the parent's position is restored first.
        CWindowRenderer* parent = getParentWindow();
        if (!parent || !parent->mIsScaleChanged) {
            mIsScaleChanged = false;
            if (CErrorChain* error = restoreWindowPosition())
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    bool isSizeChanged = false;
    if (CErrorChain* error = applyWindowRect(isSizeChanged))
        return QLX_PASS_OBJ(error, getFullName());
    if (isInvalidating && map.mRenderedFirst && !isSizeChanged) {
        const CAreaRect& bounds = map.mDirtyBounds;
        const double f = map.mWindowBitmap.mDisplayScale;
        // The dirty bounds are widened outwards to multiples of the display scale, so that partly
        // touched display pixels are included. With f = 1.5, x 10 and width 20, left becomes 1.5 *
        // 6 = 9 and right 1.5 * 20 = 30.
        const auto left = int32_t(roundHalfAway(f * std::floor(bounds.x / f)));
        const auto top = int32_t(roundHalfAway(f * std::floor(bounds.y / f)));
        const auto right = int32_t(roundHalfAway(f * std::ceil((bounds.x + bounds.width) / f)));
        const auto bottom = int32_t(roundHalfAway(f * std::ceil((bounds.y + bounds.height) / f)));
        CIntRect area{left, top, right - left, bottom - top};
        const CPixelRect& placed = map.mWindowBitmap.mPlacementRect;
        intersectIntRect(area, {placed.x, placed.y, placed.width, placed.height});
        invalidateUpdatedArea(area);
    }
    // Reached only when the pass succeeds; an error return above leaves the bounds standing.
    map.mDirtyBounds = {};
    return nullptr;
}

// Updates the layout first, so that the clip rectangles read below are current, then hands each
// queued view's redraw areas to the sector map.
CErrorChain* CWindowRenderer::flushLayoutAndRedraws()
{
    CViewArea* rootArea = mRootView->mArea;
    if (CErrorChain* error = rootArea->updateLayout()) {
        error = QLX_PASS_OBJ(error, mRootView->getFullName());
        return QLX_PASS_OBJ(error, getFullName());
    }
    // The queue is taken over and freed here; null means that no redraw was requested.
    std::unique_ptr<CAreaQueue> queue(rootArea->getSolver()->takeQueue(queueRedraw));
    if (!queue)
        return nullptr;
    CSectorMap& map = *mRootView->mSectorMap;
    for (int32_t position = 0; position < queue->endPosition(); ++position) {
        CViewArea* area = queue->at(position);
        auto* view = area ? dynamic_cast<CView*>(area->getUpdateHandler()) : nullptr;
        if (!view)
            continue;
        // A view queued without rectangles counts as a full redraw, limited to its clip rectangle.
        if (view->mIsFullRedraw || view->mDirtyRects.isEmpty())
            map.invalidateViewRect(area->getClipRect(), view);
        else
            for (const CAreaRect& rect : view->mDirtyRects)
                map.invalidateViewRect(rect, view);
        view->mIsFullRedraw = false;
        view->mDirtyRects.clear();
    }
    return nullptr;
}

// Runs on the user-interface thread before any worker starts, so the views are prepared without a
// lock. mDrawList and mDrawRects stay parallel: an index means the same view in both, in z-level
// order.
void CWindowRenderer::buildSectorDrawList(CSector& sector)
{
    CSectorMap& map = *mRootView->mSectorMap;
    const CIntRect whole{0, 0, sector.mValidRect.width, sector.mValidRect.height};
    CIntRect redrawn = whole;
    // Only a sector with a cached background can be redrawn in part. Without one the whole sector
    // is drawn, since the new cache is captured from it. Dirty rectangles are moved to sector
    // coordinates: in a sector at x 256, x 300.5 with width 10 becomes x 44 with width 11.
    if (!sector.mStaticLayers.isEmpty()) {
        redrawn = widenToPixels(sector.mDirtyRect);
        redrawn.x -= sector.mGridRect.x;
        redrawn.y -= sector.mGridRect.y;
        intersectIntRect(redrawn, whole);
    }
    sector.mDrawRect = redrawn;
    sector.mDrawList.clear();
    sector.mDrawRects.clear();
    const auto pass = int32_t(mRenderCount);
    for (const auto& level : sector.mZLevels)
        for (CView* view : level.value) {
            CIntRect rect;
            if (!view->mArea->isEffectiveVisible() || view->mEffectiveOpacity < 0.005 || view->mDrawRects.count() < 2 ||
                !clipDrawRectToSector(*view->mDrawRects[1], sector, rect))
                continue;
            // A view lying in several sectors is prepared for the first one and its answer reused
            // for the rest. The disabled state is set beforehand, so prepareForPass can already
            // read it.
            if (view->mPreparedPass < pass) {
                view->mPreparedPass = -1;
                view->mIsDrawnDisabled = isDisabledUp(view);
                view->mIsDrawnInPass = view->prepareForPass();
                view->mPreparedPass = pass;
            }
            if (!view->mIsDrawnInPass)
                continue;
            map.mPassCost += int64_t(rect.width) * rect.height;
            sector.mDrawList.append(view);
            sector.mDrawRects.append(rect);
        }
}

// Called by the user-interface thread and the workers at once. Returns whether sectors were still
// pending when this one was taken, which lets the callers stop without another locked look.
bool CWindowRenderer::renderNextSector()
{
    CSectorMap& map = *mRootView->mSectorMap;
    CSector* sector = nullptr;
    bool isMorePending = false;
    {
        // The lock covers the pending list, the rendered chain and the bitmap pick, but not the
        // drawing, which would otherwise run one sector at a time.
        CSpinLock lock(map.mRenderLock);
        if (map.mPendingSectors.isEmpty())
            return false;
        sector = map.mPendingSectors[map.mPendingSectors.count() - 1];
        map.mPendingSectors.removeAt(map.mPendingSectors.count() - 1);
        // Cleared because the link may still point to a sector of an earlier pass.
        sector->mNextRendered = nullptr;
        if (map.mRenderedLast)
            map.mRenderedLast->mNextRendered = sector;
        else
            map.mRenderedFirst = sector;
        map.mRenderedLast = sector;
        map.acquireSectorBitmap(*sector, false);
        isMorePending = !map.mPendingSectors.isEmpty();
    }
    // Creating a missing bitmap is left until the lock is released, so the other threads need not
    // wait for it.
    if (!sector->mBitmap)
        map.createSectorBitmap(*sector);
    renderSector(*sector);
    map.releaseSectorBitmap(*sector, true);
    return isMorePending;
}

void CWindowRenderer::renderSector(CSector& sector) { composeSector(sector, mRootView->mSectorMap->mWindowBitmap); }

// Keeps the static views below the first dynamic one as a cached background. For A and B static, C
// dynamic, D static, the first pass draws A and B, copies them to the cache at C, then draws C and
// D; the next starts from the cache, skips A and B and draws C and D.
void CWindowRenderer::composeSector(CSector& sector, CLinearBitmap& window)
{
    const CIntRect redrawn = sector.mDrawRect;
    CLinearBitmap& scratch = *sector.mBitmap;
    sector.mTarget = &scratch;
    const bool hasBackground = !sector.mStaticLayers.isEmpty();
    if (hasBackground)
        scratch.copyRect(sector.mStaticCache, redrawn);
    else
        clearRect(scratch, redrawn); // a pooled bitmap still holds another sector's pixels
    // isCaptured means the cache is filled and takes no more layers; isInPrefix means that no
    // dynamic view has come yet, so cached layers may be skipped.
    bool isCaptured = hasBackground, isInPrefix = hasBackground;
    for (int32_t index = 0; index < sector.mDrawList.count(); ++index) {
        CView* view = sector.mDrawList[index];
        if (view->mIsDynamic) {
            isInPrefix = false;
            if (!isCaptured) {
                sector.mStaticCache.copyFrom(scratch);
                isCaptured = true;
            }
        } else if (isInPrefix && sector.mStaticLayers.indexOf(view) >= 0) {
            continue; // its pixels came from the cache
        } else if (!isCaptured) {
            sector.mStaticLayers.append(view);
        }
        // mDrawRect carries the clip of the view being drawn; the sector's own rectangle is put
        // back after the loop.
        sector.mDrawRect = sector.mDrawRects[index];
        view->renderToSector(sector);
    }
    // With no dynamic view in the list nothing triggered the capture, so the finished picture is
    // cached whole.
    if (!isCaptured && !sector.mStaticLayers.isEmpty())
        sector.mStaticCache.copyFrom(scratch);
    window.blit(scratch, sector.mGridRect.x, sector.mGridRect.y, redrawn);
    sector.mDrawRect = redrawn;
    sector.mDirtyRect = {};
}

// Converts bitmap pixels to native window units with the inverse pixel factor: at factor 2, a
// width of 100 becomes 50. An empty result or a missing window invalidates nothing.
void CWindowRenderer::invalidateUpdatedArea(const CIntRect& rect)
{
    const double q = mRootView->mArea->getScaleRecord()[1];
    const CPixelRect area{int32_t(roundHalfAway(rect.x * q)), int32_t(roundHalfAway(rect.y * q)),
                          int32_t(roundHalfAway(rect.width * q)), int32_t(roundHalfAway(rect.height * q))};
    if (area.width < 1 || area.height < 1 || !mWindowHandle)
        return;
    invalidateWindowRect(WindowHandle(mWindowHandle), &area);
}

CErrorChain* CWindowRenderer::onPaint(CAttrMap& parameters)
{
    if (!mRootView || !mRootView->mSectorMap)
        return nullptr;
    // The first paint renders at once so that there are pixels to show. mIsPainted must be set
    // before the call, or renderWindow returns without drawing, and false is passed because this
    // paint shows the result itself.
    if (mRenderCount == 0) {
        mIsPainted = true;
        const int64_t start = readPerformanceCounter();
        if (CErrorChain* error = renderWindow(false))
            return QLX_PASS_OBJ(error, getFullName());
        const double duration = double(readPerformanceCounter() - start) / performanceCounterFrequency();
        char line[1024];
        std::snprintf(line, sizeof line, "First render time: %.4f s @ %.4f s", duration, secondsSinceStart());
        const CFlexString& name = getFullName();
        if (name.isEmpty()) {
            writeDebugLog(line);
        } else {
            char named[1280];
            std::snprintf(named, sizeof named, "%s // %s", line, name.toUtf8().c_str());
            writeDebugLog(named);
        }
    }
    // The reverse of invalidateUpdatedArea: the paint rectangle goes from window units to bitmap
    // pixels, so at factor 2 an x of 10 reads from 20.
    const double p = mRootView->mArea->getScaleRecord()[0];
    auto scaled = [&](const char* name) {
        return int32_t(roundHalfAway(parameters.valueFor(name).getDouble() * p));
    };
    const CPixelRect rect{scaled("x"), scaled("y"), scaled("width"), scaled("height")};
    if (rect.width > 0 && rect.height > 0)
        mRootView->mSectorMap->mWindowBitmap.drawToDC(mPaintDrawable, rect);
    return nullptr;
}

} // namespace qlx
