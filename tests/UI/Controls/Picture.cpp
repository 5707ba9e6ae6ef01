// Pictures: the image aligned in the picture's area or another view's, clipped to crop margins,
// tiled across the sector, and the compact size, judged on the pixels of a render pass of a window
// without a native window.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Controls/CPicture.h"
#include "UI/Layout/CViewArea.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr int kWindowWidth = 400, kWindowHeight = 100;

class Picture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        addImageSet("block", "pic", {{100, 20}});
        // Columns 0 and 60 of 64 opaque: each tile leaves two marks 60 pixels apart.
        addImageSet("comb", "pic", {{64, 8}}, 4, [](int x, int) { return x == 0 || x == 60 ? 0xffffffffu : 0u; });
        addImageSet("small", "pic", {{32, 16}});
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // The window's views, drawn once at the visual scale.
    bool draw(const std::string& views, double scale = 1.0)
    {
        mRoot = load("", "width=\"" + std::to_string(kWindowWidth / scale) + "\" height=\"" +
                             std::to_string(kWindowHeight / scale) + "\"",
                     views);
        if (!mRoot)
            return false;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, kWindowWidth, kWindowHeight, scale);
        mPass->run();
        return true;
    }
    bool isPainted(int x, int y)
    {
        const CLinearBitmap& bitmap = mPass->windowBitmap();
        return bitmap.getPixels()[y * bitmap.getStride() + 4 * x + 3] != 0;
    }
    // The box around every painted pixel: {left, top, right, bottom}, right and bottom exclusive.
    std::vector<int> paintedBox()
    {
        std::vector<int> box{kWindowWidth, kWindowHeight, 0, 0};
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x)
                if (isPainted(x, y))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        return box;
    }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(Picture, TheImageIsAlignedAndClippedToItsCropRectangle)
{
    const struct {
        const char* attributes;
        double scale;
        std::vector<int> box;
    } cases[] = {
        // 100 x 20 in 251 x 50: centred at round(75.5) = 76 and round(15) = 15.
        {R"(width="251" height="50" pic-alignment-h="center" pic-alignment-v="center")", 1, {76, 15, 176, 35}},
        {R"(width="251" height="50" pic-alignment-h="right" pic-alignment-v="bottom")", 1, {151, 30, 251, 50}},
        {R"(width="251" height="50" pic-alignment-h="Center" pic-alignment-v="middle")", 1, {0, 0, 100, 20}},
        {R"(width="251" height="50")", 1, {0, 0, 100, 20}},
        // The crop rectangle is the alignment's too.
        {R"(width="251" height="50" crop="L10 R10" pic-alignment-h="right")", 1, {141, 0, 241, 20}},
        // A lone number crops all four sides; without cropping only the area clips.
        {R"(width="60" height="16" crop="5")", 1, {5, 5, 55, 11}},
        {R"(width="60" height="16" crop="0")", 1, {0, 0, 60, 16}},
        {R"(width="60" height="16")", 1, {0, 0, 60, 16}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(draw(std::string(R"(<ui:picture name="p" image-set="shared::block" image-set-range="pic" )") +
                             c.attributes + "/>",
                         c.scale));
        EXPECT_EQ(paintedBox(), c.box) << c.attributes << " at " << c.scale;
    }
}

TEST_F(Picture, TilesRepeatBothWaysFromTheAlignedPositionAcrossTheSector)
{
    // Aligned at x = 10 by a target there, drawn over the whole width: copies at -54, 10, 74, 138
    // and 202 leave marks at their columns 0 and 60 inside the picture.
    ASSERT_TRUE(draw(R"(<ui:view name="spacer" width="10" height="100" placement="left"/>
                        <ui:view name="t" width="64" height="100" placement="left" image-set="shared::comb" image-set-range="pic"/>
                        <ui:picture name="p" width="400" height="100" placement="overlay" image-set="shared::comb"
                                    image-set-range="pic" crop="0" is-tiling-x="true" pic-alignment-target="^t"/>)"));
    auto* picture = find<CPicture>(mRoot, "main.p");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->getX(), 10);
    std::vector<int> marks;
    for (int x = 0; x < kWindowWidth; ++x)
        if (isPainted(x, 4))
            marks.push_back(x);
    std::vector<int> expected;
    for (int tile = -54; tile < kWindowWidth; tile += 64)
        for (int column : {0, 60})
            if (tile + column >= 0 && tile + column < kWindowWidth)
                expected.push_back(tile + column);
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(expected[0], 6) << "the copy at -54 shows its column 60";
}

TEST_F(Picture, ACropIndexTheTargetLacksAlignsInTheTargetsArea)
{
    // The picture's crop rectangle has index 2; the target has rectangles 0 and 1 only.
    ASSERT_TRUE(draw(R"(<ui:view name="spacer" width="200" height="100" placement="left"/>
                        <ui:view name="t" width="100" height="100" placement="left" image-set="shared::block" image-set-range="pic"/>
                        <ui:picture name="p" width="400" height="100" placement="overlay" image-set="shared::block"
                                    image-set-range="pic" crop="L10" pic-alignment-target="^t" pic-alignment-h="center"/>)"));
    auto* picture = find<CPicture>(mRoot, "main.p");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getX(), 200);
    EXPECT_EQ(paintedBox(), (std::vector<int>{200, 0, 300, 20}));
}

TEST_F(Picture, TheCompactSizeIsTheImagesUnscaledSize)
{
    for (double scale : {1.0, 2.0}) {
        ASSERT_TRUE(draw(R"(<ui:picture name="p" width="compact" height="compact" image-set="shared::small" image-set-range="pic"/>)",
                         scale));
        auto* picture = find<CPicture>(mRoot, "main.p");
        ASSERT_NE(picture, nullptr);
        EXPECT_DOUBLE_EQ(picture->getAttrDouble("compact-width"), 32) << scale;
        EXPECT_DOUBLE_EQ(picture->getAttrDouble("compact-height"), 16) << scale;
        EXPECT_DOUBLE_EQ(picture->mArea->getTotalRect().width, 32 * scale) << scale;
    }
}

} // namespace
} // namespace controltest
