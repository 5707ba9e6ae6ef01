// The render pass's worker threads by processors and by work, the window bitmap's grid, and a
// pooled sector bitmap composed without a static cache.
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qlx {
namespace {

TEST(RenderPass, WorkerThreadLimitsAndCounts)
{
    const struct {
        int32_t processors, limit;
    } limits[] = {{1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {8, 2}, {9, 3}, {10, 3}, {13, 4}, {21, 7}, {22, 8}, {64, 8}};
    for (const auto& c : limits)
        EXPECT_EQ(CWindowRenderer::workerThreadLimit(c.processors), c.limit) << c.processors;
    EXPECT_EQ(CWindowRenderer::workerThreadCount(1920 * 1080, 40, 8), 3);
    EXPECT_EQ(CWindowRenderer::workerThreadCount(100 * 100, 2, 8), 0);
    EXPECT_EQ(CWindowRenderer::workerThreadCount(1920 * 1080, 40, 2), 2);
}

TEST(RenderPass, WindowBitmapFollowsTheScaleStep)
{
    CSectorMap map;
    map.resize(nullptr, 1001, 700, 1.5);
    EXPECT_EQ(map.mWindowBitmap.mPixelGrid, 15);
    EXPECT_EQ(map.mWindowBitmap.mDisplayScale, 1.5);
    EXPECT_EQ(map.mWindowBitmap.mPlacementRect.width, 1005);
    EXPECT_EQ(map.mWindowBitmap.mPlacementRect.height, 705);
}

// A pooled bitmap still holds the pixels of the sector drawn in it before: without a cache to
// restore, the redrawn part starts transparent.
TEST(RenderPass, SectorWithoutCacheIsClearedBeforeItIsDrawn)
{
    CLinearBitmap pooled, window;
    ASSERT_EQ(pooled.resize(16, 16, true), nullptr);
    ASSERT_EQ(window.resize(32, 32, true), nullptr);
    std::memset(pooled.getPixels(), 0xAB, std::size_t(pooled.getStride()) * 16);
    std::memset(window.getPixels(), 0x55, std::size_t(window.getStride()) * 32);
    CSector sector(16, 16);
    sector.mGridRect = {16, 8, 16, 16};
    sector.mValidRect = {0, 0, 16, 16};
    sector.mBitmap = &pooled;
    sector.mDrawRect = {0, 0, 16, 16};
    CWindowRenderer::composeSector(sector, window);
    sector.mBitmap = nullptr; // the sector owns what it holds: a failed check must not free the test's
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const bool isSector = x >= 16 && y >= 8 && y < 24;
            ASSERT_EQ(window.pixelAt(x, y)[0], isSector ? 0 : 0x55) << x << ", " << y;
        }
}

} // namespace
} // namespace qlx
