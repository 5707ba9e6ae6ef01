// The render pass of one window, for view tests without a native window, in the order the window
// renderer runs it: the shared clock, "render" from the object the root view names as its window,
// the layout pass, the redraw queue to dirty sectors, the renderer's draw list per dirty sector
// (each listed view prepared once per pass), the prepare step, then every dirty sector composed by
// the renderer into a bitmap of its own (sectors shared out over the given number of threads) and
// copied into the test's window bitmap.
#pragma once

#include "support/ErrorText.h"

#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
        qlx::CWindowRenderer::flushRedrawQueue(mRoot);
        const int32_t pass = ++sPassNumber;
        mDrawnSectors.clear();
        for (const auto& dirty : map.mDirtySectors) {
            qlx::CSector* sector = map.getSector(dirty.key & 0xFFFF, dirty.key >> 16);
            qlx::CWindowRenderer::buildSectorDrawList(*sector, map, pass);
            mDrawnSectors.push_back(sector);
        }
        mRoot.mWindowSharedData->prepare(0);
        drawSectors(std::max(threadCount, 1));
        map.mDirtySectors.clear();
    }

    qlx::CLinearBitmap& windowBitmap() { return mWindow; }
    const std::vector<qlx::CSector*>& drawnSectors() const { return mDrawnSectors; }

private:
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
                    qlx::CWindowRenderer::composeSector(*mDrawnSectors[index], mWindow);
            });
        for (std::size_t index = 0; index < mDrawnSectors.size(); index += threadCount)
            qlx::CWindowRenderer::composeSector(*mDrawnSectors[index], mWindow);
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
