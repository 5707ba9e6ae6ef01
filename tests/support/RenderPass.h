// The render pass of one window, for views without a native window, in the order the window
// renderer runs it: the shared clock, "render" from the object the root view names as its window,
// the layout pass, the redraw queue to dirty sectors, the renderer's draw list per dirty sector
// (each listed view prepared once per pass), the prepare step, then every dirty sector composed by
// the renderer into its thread's scratch bitmap (sectors shared out over the given number of threads,
// each thread reusing one scratch bitmap as the renderer's pool does) and copied into the caller's
// window bitmap. Free of the test framework, so that benchmarks use it too;
// CTestRenderPass (TestRenderPass.h) checks its errors in tests.
#pragma once

#include "support/ErrorText.h"

#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class CRenderPass {
public:
    // The window of root: width x height bitmap pixels at the visual scale (bitmap pixels per layout
    // unit) and pixel factor given; the window bitmap starts transparent black.
    CRenderPass(qlx::CView& root, int width, int height, double visualScale = 1.0, double pixelFactor = 1.0)
        : mRoot(root), mWidth(width), mHeight(height), mScale(visualScale)
    {
        double* scales = root.mArea->getScaleRecord();
        scales[0] = pixelFactor;
        scales[1] = 1 / pixelFactor;
        scales[2] = visualScale;
        scales[3] = 1 / visualScale;
        root.mArea->setScale(visualScale, pixelFactor);
        keep(mWindow.resize(width, height, true));
    }
    CRenderPass(const CRenderPass&) = delete;
    CRenderPass& operator=(const CRenderPass&) = delete;

    // One pass; the sectors are drawn on threadCount threads (1: the calling thread alone). The
    // first lines of the errors of the steps that failed are kept (takeErrors).
    void run(int threadCount = 1)
    {
        mRoot.mWindowSharedData->updateTime();
        if (qlx::CObject* window = mRoot.findObject(mRoot.getAttrString("window")))
            keep(window->sendEvent("render"));
        keep(mRoot.mArea->updateLayout());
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

    // The errors kept since the last call.
    std::vector<std::string> takeErrors() { return std::move(mErrors); }

    qlx::CLinearBitmap& windowBitmap() { return mWindow; }
    const std::vector<qlx::CSector*>& drawnSectors() const { return mDrawnSectors; }

private:
    void keep(qlx::CErrorChain* error)
    {
        if (const std::string line = takeFirstLine(error); !line.empty())
            mErrors.push_back(line);
    }
    void drawSectors(int threadCount)
    {
        const qlx::CSectorMap& map = *mRoot.mSectorMap;
        while (int(mScratchBitmaps.size()) < threadCount)
            mScratchBitmaps.push_back(std::make_unique<qlx::CLinearBitmap>());
        for (const auto& bitmap : mScratchBitmaps) // kept as it is while the sector size stays
            keep(bitmap->resize(map.mSectorWidth, map.mSectorHeight, true));
        // Sectors go to the threads in turn; each copies into its own part of the window bitmap.
        auto drawShare = [this, threadCount](int thread) {
            for (std::size_t index = thread; index < mDrawnSectors.size(); index += threadCount) {
                qlx::CSector& sector = *mDrawnSectors[index];
                sector.mBitmap = mScratchBitmaps[thread].get();
                qlx::CWindowRenderer::composeSector(sector, mWindow);
                sector.mBitmap = nullptr; // the scratch bitmap stays the pass's
            }
        };
        std::vector<std::thread> threads;
        for (int thread = 1; thread < threadCount; ++thread)
            threads.emplace_back(drawShare, thread);
        drawShare(0);
        for (std::thread& thread : threads)
            thread.join();
    }

    static inline std::atomic<int32_t> sPassNumber = 0;
    qlx::CView& mRoot;
    int mWidth, mHeight;
    double mScale;
    bool mIsSized = false;
    qlx::CLinearBitmap mWindow;
    std::vector<std::unique_ptr<qlx::CLinearBitmap>> mScratchBitmaps; // one per drawing thread
    std::vector<qlx::CSector*> mDrawnSectors;
    std::vector<std::string> mErrors;
};

} // namespace testsupport
