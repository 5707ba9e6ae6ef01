// Frames: the border measured and shrunk to the frame, the caption gap following the caption's
// title, the corners-only, plain-fill and textured forms, through the render pass of a window
// without a native window.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Controls/CFrame.h"
#include "UI/Drawing/CLinearBitmap.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr const char* kFrameColors = R"(<core:object name="Panel" tone="d02010"/><core:object name="CapText" tone="102030"/>)";

// The nine pieces: edges 4 long, left corners 10 wide, right ones 14, top and bottom 14 high; the
// centre texture's first two columns are covered, the other two empty.
constexpr int kLeft = 10, kRight = 14, kEdge = 14;

class Frame : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        CImageSet images;
        const auto full = [](int, int) { return 255; };
        const int sizes[8][2] = {{4, kEdge},     {kLeft, 4},     {kRight, 4},     {4, kEdge},
                                 {kLeft, kEdge}, {kRight, kEdge}, {kLeft, kEdge}, {kRight, kEdge}};
        for (int image = 0; image < 8; ++image)
            addCoverageImage(images, image, sizes[image][0], sizes[image][1], full);
        addCoverageImage(images, 8, 4, 4, [](int x, int) { return x < 2 ? 255 : 0; });
        addImageSet("frameis", images);
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    CFrame* loadFrame(const std::string& attributes, int width, int height, const std::string& extra = "")
    {
        mRoot = load(kFrameColors, R"(width="200" height="100")",
                     R"(<ui:frame-base name="f" image-set="shared::frameis" placement="left" width=")" +
                         std::to_string(width) + R"(" height=")" + std::to_string(height) + R"(" )" + attributes +
                         "/>" + extra);
        if (!mRoot)
            return nullptr;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 200, 100);
        mPass->run();
        return find<CFrame>(mRoot, "main.f");
    }
    // The piece's draw rectangle relative to the frame: x, width; y, height.
    std::array<int, 4> piece(CFrame& frame, int column, int row)
    {
        const CDrawRect& r = *frame.mDrawRects[frame.getPieceRect(column, row)];
        const CDrawRect& whole = *frame.mDrawRects[1];
        return {r.fullX - whole.fullX, r.fullWidth, r.fullY - whole.fullY, r.fullHeight};
    }
    // Whether the frame drew the window pixel at (x, y) from its top-left (the window starts black).
    bool isPainted(int x, int y)
    {
        const CDrawRect& whole = *find<CFrame>(mRoot, "main.f")->mDrawRects[1];
        const std::uint8_t* pixel = mPass->windowBitmap().pixelAt(whole.fullX + x, whole.fullY + y);
        return pixel[0] || pixel[1] || pixel[2];
    }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(Frame, BorderIsShrunkEquallyWhenTheFrameIsTooSmall)
{
    const struct {
        int width, height;
        std::array<int, 4> left, middle, right; // along x; the rows along y
        std::array<int, 4> top, centre, bottom;
    } cases[] = {
        // Corners 10 and 14 in 20: 8 and 12, no middle column.
        {20, 40, {0, 8, 14, 12}, {0, 0, 0, 0}, {8, 12, 14, 12}, {0, 8, 0, 14}, {0, 0, 0, 0}, {8, 12, 26, 14}},
        {100, 60, {0, 10, 14, 32}, {10, 76, 14, 32}, {86, 14, 14, 32}, {0, 10, 0, 14}, {10, 76, 14, 32},
         {86, 14, 46, 14}},
    };
    for (const auto& c : cases) {
        CFrame* frame = loadFrame(R"(has-borders="true" has-center="true")", c.width, c.height);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isGeometryValid());
        EXPECT_EQ(piece(*frame, 0, 1), c.left) << c.width;
        EXPECT_EQ(piece(*frame, 1, 1), c.middle) << c.width;
        EXPECT_EQ(piece(*frame, 2, 1), c.right) << c.width;
        EXPECT_EQ(piece(*frame, 0, 0), c.top) << c.width;
        EXPECT_EQ(piece(*frame, 1, 1), c.centre) << c.width;
        EXPECT_EQ(piece(*frame, 2, 2), c.bottom) << c.width;
        // Every pixel of the frame is painted: borders and the centre fill.
        int unpainted = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                unpainted += !isPainted(x, y);
        EXPECT_EQ(unpainted, 0) << c.width;
        EXPECT_FALSE(isPainted(c.width, 0));
    }
}

TEST_F(Frame, CaptionGapFollowsTheCaptionsTitle)
{
    const std::string caption =
        R"(<ui:caption name="cap" font-name="shared::font" text-color="/CapText" width="compact" height="compact" placement="overlay"/>)";
    CFrame* frame = loadFrame(R"(has-borders="true" path-caption="main.cap")", 100, 60, caption);
    ASSERT_NE(frame, nullptr);
    // An empty title leaves the top edge whole and the second piece empty.
    EXPECT_EQ(piece(*frame, 1, 0), (std::array<int, 4>{10, 76, 0, 14}));
    EXPECT_EQ(piece(*frame, 3, 0)[1], 0);

    // "AB" is 13 pixels wide: each piece (76 - 13) / 2 - 5 = 26.5, the second at 10 + 26.5 + 10 + 13.
    ASSERT_EQ(objecttest::takeFirstLine(find<CView>(mRoot, "main.cap")->setAttrText("title", "AB", true)), "");
    mPass->run();
    EXPECT_EQ(piece(*frame, 1, 0), (std::array<int, 4>{10, 27, 0, 14}));
    EXPECT_EQ(piece(*frame, 3, 0), (std::array<int, 4>{60, 26, 0, 14}));
    for (int x = 10; x < 90; ++x)
        EXPECT_EQ(isPainted(x, 13), x < 37 || x >= 60) << x;

    // A caption wider than the top edge leaves no top-edge piece at all, not one of negative width.
    ASSERT_EQ(objecttest::takeFirstLine(find<CView>(mRoot, "main.cap")->setAttrText("title", "ABABABABABABAB", true)), "");
    mPass->run();
    EXPECT_EQ(piece(*frame, 1, 0)[1], 0);
    EXPECT_EQ(piece(*frame, 3, 0)[1], 0);
    for (int x = 10; x < 86; ++x)
        EXPECT_FALSE(isPainted(x, 13)) << x;
}

TEST_F(Frame, CornersOnlyPlainFillAndTexture)
{
    // Corners only: the edges stay empty, the centre is still filled.
    CFrame* frame = loadFrame(R"(has-corners-only="true" has-center="true")", 100, 60);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(isPainted(0, 0) && isPainted(99, 59) && isPainted(50, 30));
    EXPECT_FALSE(isPainted(50, 0) || isPainted(0, 30) || isPainted(99, 30) || isPainted(50, 59));

    // A plain fill: no pieces, the whole area in the colour of image 5.
    frame = loadFrame("", 30, 20);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mDrawRects.count(), 2);
    EXPECT_TRUE(isPainted(0, 0) && isPainted(29, 19));
    EXPECT_FALSE(isPainted(30, 0));

    // The texture replaces the centre fill; its offset shifts the tiling of the middle column.
    for (const int offset : {0, 1}) {
        frame = loadFrame(R"(has-borders="true" has-center="true" is-textured-background="true" )"
                          R"(textured-background-offset-x=")" + std::to_string(offset) + "\"", 100, 60);
        ASSERT_NE(frame, nullptr);
        for (int x = 10; x < 86; ++x)
            EXPECT_EQ(isPainted(x, 30), (x - 10 - offset + 4) % 4 < 2) << offset << " " << x;
    }
}

TEST_F(Frame, FixedFrameIsDrawnAroundItsVisiblePart)
{
    // A frame 100 wide of which a parent 60 wide shows the left part.
    for (const bool isFixed : {false, true}) {
        mRoot = load(kFrameColors, R"(width="200" height="100")",
                     R"(<ui:view name="clip" placement="left" width="60" height="60">)"
                     R"(<ui:frame-base name="f" image-set="shared::frameis" placement="left" width="100" height="60" )"
                     R"(has-borders="true" is-fixed-frame=")" + std::string(isFixed ? "true" : "false") + R"("/></ui:view>)");
        ASSERT_NE(mRoot, nullptr);
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 200, 100);
        mPass->run();
        auto* frame = find<CFrame>(mRoot, "main.clip.f");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(piece(*frame, 2, 1)[0], isFixed ? 60 - kRight : 100 - kRight) << isFixed;
        EXPECT_EQ(piece(*frame, 1, 0)[1], isFixed ? 60 - kLeft - kRight : 100 - kLeft - kRight) << isFixed;
    }
}

} // namespace
} // namespace controltest
