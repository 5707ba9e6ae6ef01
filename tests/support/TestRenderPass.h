// The render pass of one window, for view tests without a native window, in the order the window
// renderer runs it: the shared clock, "render" from the object the root view names as its window,
// the layout pass, the redraw queue to dirty sectors, a draw list per dirty sector (each listed view
// prepared once per pass), the prepare step, then every dirty sector drawn view by view through
// renderToSector into a bitmap of its own (sectors shared out over the given number of threads) and
// copied into the window bitmap. The window renderer replaces it.
#pragma once

#include "support/ErrorText.h"

#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CAreaQueue.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport {

class CTestRenderPass {
public:
    // The window of root: width x height bitmap pixels at the visual scale (bitmap pixels per layout
    // unit) and pixel factor given; the window bitmap starts transparent black.
    CTestRenderPass(qlx::CView& root, int width, int height, double visualScale = 1.0, double pixelFactor = 1.0)
        : mRoot(root), mWidth(width), mHeight(height), mScale(visualScale)
    {
        double* scales = root.mArea->getScaleRecord();
        scales[0] = pixelFactor;
        scales[1] = 1 / pixelFactor;
        scales[2] = visualScale;
        scales[3] = 1 / visualScale;
        root.mArea->setScale(visualScale, pixelFactor);
        EXPECT_EQ(mWindow.resize(width, height, true), nullptr);
    }
    ~CTestRenderPass()
    {
        for (auto& [sector, bitmap] : mSectorBitmaps)
            sector->mBitmap = nullptr;
    }

    // One pass; the sectors are drawn on threadCount threads (1: the calling thread alone).
    void run(int threadCount = 1)
    {
        mRoot.mWindowSharedData->updateTime();
        if (qlx::CObject* window = mRoot.findObject(mRoot.getAttrString("window"))) {
            EXPECT_EQ(takeFirstLine(window->sendEvent("render")), "");
        }
        EXPECT_EQ(takeFirstLine(mRoot.mArea->updateLayout()), "");
        qlx::CSectorMap& map = *mRoot.mSectorMap;
        if (!mIsSized) {
            map.resize(&mRoot, mWidth, mHeight, mScale);
            mIsSized = true;
        }
        flushRedraws(map);
        const int32_t pass = ++sPassNumber;
        mDrawnSectors.clear();
        for (const auto& dirty : map.mDirtySectors) {
            qlx::CSector* sector = map.getSector(dirty.key & 0xFFFF, dirty.key >> 16);
            buildDrawList(*sector, pass);
            mDrawnSectors.push_back(sector);
        }
        mRoot.mWindowSharedData->prepare(0);
        drawSectors(std::max(threadCount, 1));
        map.mDirtySectors.clear();
        for (qlx::CSector* sector : mDrawnSectors)
            sector->mDirtyRect = {};
    }

    qlx::CLinearBitmap& windowBitmap() { return mWindow; }
    const std::vector<qlx::CSector*>& drawnSectors() const { return mDrawnSectors; }

private:
    // The redraw requests of the views whose areas the solver queued become dirty sectors.
    void flushRedraws(qlx::CSectorMap& map)
    {
        std::unique_ptr<qlx::CAreaQueue> queue(mRoot.mArea->getSolver()->takeQueue(qlx::queueRedraw));
        if (!queue)
            return;
        for (int32_t position = 0; position < queue->endPosition(); ++position) {
            qlx::CViewArea* area = queue->at(position);
            auto* view = area ? dynamic_cast<qlx::CView*>(area->getUpdateHandler()) : nullptr;
            if (!view)
                continue;
            if (view->mIsFullRedraw || view->mDirtyRects.isEmpty())
                map.invalidateViewRect(area->getClipRect(), view);
            else
                for (const qlx::CAreaRect& rect : view->mDirtyRects)
                    map.invalidateViewRect(rect, view);
            view->mIsFullRedraw = false;
            view->mDirtyRects.clear();
        }
    }

    static bool isDisabledUp(const qlx::CView* view)
    {
        for (; view; view = view->mParentCView)
            if (view->mIsDisabled)
                return true;
        return false;
    }

    // The part of the view's draw rectangle 1 in the sector, in sector-bitmap pixels.
    static qlx::CIntRect viewRectIn(const qlx::CView& view, const qlx::CSector& sector)
    {
        const qlx::CDrawRect& whole = *view.mDrawRects[1];
        qlx::CIntRect rect{whole.x, whole.y, whole.width, whole.height};
        const qlx::CIntRect& grid = sector.mGridRect;
        qlx::intersectIntRect(rect, {grid.x, grid.y, sector.mValidRect.width, sector.mValidRect.height});
        return {rect.x - grid.x, rect.y - grid.y, rect.width, rect.height};
    }

    void buildDrawList(qlx::CSector& sector, int32_t pass)
    {
        sector.mDrawList.clear();
        sector.mDrawRects.clear();
        for (const auto& level : sector.mZLevels)
            for (qlx::CView* view : level.value) {
                const qlx::CIntRect rect = viewRectIn(*view, sector);
                if (!view->mArea->isEffectiveVisible() || rect.isEmpty() || view->mEffectiveOpacity < 0.005)
                    continue;
                if (view->mPreparedPass < pass) {
                    view->mPreparedPass = -1;
                    view->mIsDrawnDisabled = isDisabledUp(view);
                    view->mIsDrawnInPass = view->prepareForPass();
                    view->mPreparedPass = pass;
                }
                if (!view->mIsDrawnInPass)
                    continue;
                sector.mDrawList.append(view);
                sector.mDrawRects.append(rect);
            }
    }

    void drawSector(qlx::CSector& sector)
    {
        qlx::CLinearBitmap& bitmap = *sector.mBitmap;
        std::memset(bitmap.getPixels(), 0, std::size_t(bitmap.getStride()) * bitmap.getHeight());
        for (int index = 0; index < sector.mDrawList.count(); ++index) {
            sector.mTarget = &bitmap;
            sector.mDrawRect = sector.mDrawRects[index];
            sector.mDrawList[index]->renderToSector(sector);
        }
        const qlx::CIntRect valid{0, 0, sector.mValidRect.width, sector.mValidRect.height};
        mWindow.blit(bitmap, sector.mGridRect.x, sector.mGridRect.y, valid);
    }

    void drawSectors(int threadCount)
    {
        for (qlx::CSector* sector : mDrawnSectors) {
            std::unique_ptr<qlx::CLinearBitmap>& bitmap = mSectorBitmaps[sector];
            if (!bitmap) {
                bitmap = std::make_unique<qlx::CLinearBitmap>();
                EXPECT_EQ(bitmap->resize(sector->mTileWidth, sector->mTileHeight, true), nullptr);
            }
            sector->mBitmap = bitmap.get();
        }
        // Sectors go to the threads in turn; each copies into its own part of the window bitmap.
        std::vector<std::thread> threads;
        for (int thread = 1; thread < threadCount; ++thread)
            threads.emplace_back([this, thread, threadCount] {
                for (std::size_t index = thread; index < mDrawnSectors.size(); index += threadCount)
                    drawSector(*mDrawnSectors[index]);
            });
        for (std::size_t index = 0; index < mDrawnSectors.size(); index += threadCount)
            drawSector(*mDrawnSectors[index]);
        for (std::thread& thread : threads)
            thread.join();
    }

    static inline std::atomic<int32_t> sPassNumber = 0;
    qlx::CView& mRoot;
    int mWidth, mHeight;
    double mScale;
    bool mIsSized = false;
    qlx::CLinearBitmap mWindow;
    std::map<qlx::CSector*, std::unique_ptr<qlx::CLinearBitmap>> mSectorBitmaps;
    std::vector<qlx::CSector*> mDrawnSectors;
};

} // namespace testsupport
