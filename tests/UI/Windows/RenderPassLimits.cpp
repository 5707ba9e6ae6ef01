// The render pass's worker threads by processors and by work, and the window bitmap's grid.
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qlx
