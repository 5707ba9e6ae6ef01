// Captions: the scan of image tags (and the logged refusal of any other tag), measuring into the
// compact size, the shadow copies and the alignment, through the render pass of a window without a
// native window.
#include "ControlTestSupport.h"
#include "support/DebugLogRecorder.h"
#include "support/TestRenderPass.h"

#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Controls/CCaption.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Layout/CViewArea.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr const char* kCaptionColors = R"(<ui:dynamic-color name="CapText" palette="ui.palette" gradient-size="1" tone="d02010" contrast="0.5" opacity="1"/><ui:dynamic-color name="CapShadow" palette="ui.palette" gradient-size="1" tone="102030" contrast="0.5" opacity="1"/>)"
                                R"(<ui:dynamic-color name="Accent" palette="ui.palette" gradient-size="1" tone="20c040" contrast="0.5" opacity="1"/>)";

class Caption : public ControlFixture {
protected:
    void TearDown() override
    {
        mPass.reset(); // before the trees: it lends the sectors their bitmaps
        ControlFixture::TearDown();
    }
    // Compact unless the attributes give a size.
    CCaption* loadCaption(const std::string& attributes, double scale = 1.0)
    {
        const std::string sized =
            attributes.find("width=") == std::string::npos ? R"(width="compact" height="compact" )" + attributes : attributes;
        mRoot = load(kCaptionColors, R"(width="400" height="200")",
                     R"(<ui:caption name="c" font-name="shared::font" text-color="/CapText" )" + sized + "/>");
        if (!mRoot)
            return nullptr;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, 200, scale);
        mPass->run();
        return find<CCaption>(mRoot, "main.c");
    }
    const std::uint8_t* table(const char* name)
    {
        return find<CDynamicPalette>(mRoot, "ui.palette")->findColor(name, 0)->getTable();
    }

    CView* mRoot = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
};

TEST_F(Caption, CompactSizeFollowsTheTitleAndTheDisplayScale)
{
    CCaption* caption = loadCaption(R"(title="AB")");
    ASSERT_NE(caption, nullptr);
    // 6.6 floored for "A", rounded for the last character "B".
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-width"), 13);
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-height"), 13);
    CEventRecorder* recorder = record(mRoot, *caption, {"title-changed"});
    ASSERT_EQ(objecttest::takeFirstLine(caption->setAttrText("title", "ABC", true)), "");
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-width"), 19);
    ASSERT_EQ(objecttest::takeFirstLine(caption->setAttrText("title", "ABC", true)), "");
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"title-changed"});

    // At scale 2 the advance is 13.2: 13 + 13 + 13 = 39 window pixels, 19.5 unscaled; the layout
    // report of the new scale measured again.
    caption = loadCaption(R"(title="ABC")", 2.0);
    ASSERT_NE(caption, nullptr);
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-width"), 19.5);
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-height"), 13);
    // A fixed size is the compact size too.
    caption = loadCaption(R"(width="120" height="30" title="A")");
    ASSERT_NE(caption, nullptr);
    EXPECT_DOUBLE_EQ(caption->getAttrDouble("compact-width"), 120);
}

TEST_F(Caption, OnlyImageTagsAreKnownAndTheirColoursComeFromTheTag)
{
    testsupport::DebugLogRecorder log;
    CCaption* caption = loadCaption(R"(title="a[B]b")");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->getRuns().count(), 2); // "a" and "b"; the tag takes no room
    bool isLogged = false;
    for (const std::string& line : log.take())
        isLogged |= line == "Errors in caption: a[B]b // main.c";
    EXPECT_TRUE(isLogged);

    struct SCase {
        const char* title;
        const char* imageColor;
    } cases[] = {
        {"[IMG=is#tall]x", "CapText"},
        {"[IMG=is#tall:Accent]x", "Accent"},
        {"[IMG=is#tall]x:Accent]", "CapText"}, // a later ":" is not the tag's
        {"[IMG=is#nosuch:Accent]x", "Accent"}, // the set's first image
    };
    for (const SCase& c : cases) {
        caption = loadCaption(std::string("title=\"") + c.title + "\"");
        ASSERT_NE(caption, nullptr);
        ASSERT_GE(caption->getRuns().count(), 2) << c.title;
        const CCaption::SRun& image = caption->getRuns()[0];
        EXPECT_EQ(image.layer->mColorTable, table(c.imageColor)) << c.title;
        EXPECT_EQ(caption->getRuns()[1].layer->mColorTable, table("CapText")) << c.title;
        // The image is centred in the area and the glyph follows its rounded width.
        const CAreaRect area = caption->mArea->getTotalRect();
        EXPECT_EQ(image.y, int(std::round(area.y + (area.height - kImageHeight) * 0.5))) << c.title;
        EXPECT_EQ(caption->getRuns()[1].x - image.x, kImageWidth) << c.title;
    }
    // An unknown set gives an item without a layer: no room, no run.
    caption = loadCaption(R"(title="[IMG=nowhere#tall]x")");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getRuns().count(), 1);
}

TEST_F(Caption, ShadowCopiesComeFirstInTheShadowColour)
{
    CCaption* caption = loadCaption(R"(title="AB[IMG=is#tall:Accent]" shadow-color="/CapShadow")", 2.0);
    ASSERT_NE(caption, nullptr);
    // Four outline copies, round(2) diagonal ones at 0.75 and 1.5 pixels, then the text.
    ASSERT_EQ(caption->getRuns().count(), 7 * 3);
    const CCaption::SRun* text = &caption->getRuns()[18];
    const int offsets[6][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {1, 1}, {2, 2}};
    for (int copy = 0; copy < 6; ++copy) {
        const CCaption::SRun& glyph = caption->getRuns()[3 * copy];
        EXPECT_EQ(glyph.x - text->x, offsets[copy][0]) << copy;
        EXPECT_EQ(glyph.y - text->y, offsets[copy][1]) << copy;
        for (int item = 0; item < 3; ++item)
            EXPECT_EQ(caption->getRuns()[3 * copy + item].layer->mColorTable, table("CapShadow")) << copy;
        // The image is centred without the copy's vertical offset.
        EXPECT_EQ(caption->getRuns()[3 * copy + 2].y, text[2].y) << copy;
    }
    EXPECT_EQ(text[0].layer->mColorTable, table("CapText"));
    EXPECT_EQ(text[2].layer->mColorTable, table("Accent"));
}

TEST_F(Caption, AlignmentKeepsTheGapAndTheBorderFreeAndNeverStartsLeftOfTheArea)
{
    struct SCase {
        const char* attributes;
        double expectedOffset; // of the first glyph from the area's left
    } cases[] = {
        {R"(width="200" height="30" title="AB")", 0},
        {R"(width="200" height="30" title="AB" text-alignment="right" right-side-gap="5" inner-border="R3")",
         200 - 13 - 5 - 3},
        {R"(width="200" height="30" title="AB" text-alignment="center")", std::round((200 - 13) * 0.5)},
        {R"(width="10" height="30" title="ABCDEF" text-alignment="center")", 0},
    };
    for (const SCase& c : cases) {
        CCaption* caption = loadCaption(c.attributes);
        ASSERT_NE(caption, nullptr);
        ASSERT_FALSE(caption->getRuns().isEmpty()) << c.attributes;
        EXPECT_EQ(caption->getRuns()[0].x - caption->mArea->getTotalRect().x, c.expectedOffset) << c.attributes;
    }
    // Vertical: the line box of ascent + descent (13) at the top, centred or at the bottom of 30.
    const double tops[] = {0, 8.5, 17};
    const char* alignments[] = {"top", "center", "bottom"};
    for (int index = 0; index < 3; ++index) {
        CCaption* caption =
            loadCaption(std::string(R"(width="200" height="30" title="A" text-alignment-v=")") + alignments[index] + "\"");
        ASSERT_NE(caption, nullptr);
        const double baseline = caption->mArea->getTotalRect().y + tops[index] + texttest::kAscent;
        EXPECT_EQ(caption->getRuns()[0].y, int(std::round(baseline))) << alignments[index];
    }
}

// A path wider than its caption keeps its end, the file name, after "..." in place of its start;
// one that fits is drawn whole.
TEST_F(Caption, AnElidedTextKeepsItsEndAfterDots)
{
    const struct {
        const char* title;
        double width;
        int runs; // glyphs drawn
    } cases[] = {
        {"/music/a.wav", 200, 12},
        {"/music/long/folder/a.wav", 60, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CCaption* caption = loadCaption(std::string(R"(height="30" is-elided-at-start="true" width=")") +
                                        std::to_string(int(c.width)) + R"(" title=")" + c.title + "\"");
        ASSERT_NE(caption, nullptr);
        const auto& runs = caption->getRuns();
        ASSERT_FALSE(runs.isEmpty());
        const double left = caption->mArea->getTotalRect().x;
        EXPECT_EQ(runs[0].x - left, 0);
        if (c.runs > 0) {
            EXPECT_EQ(runs.count(), c.runs);
            continue;
        }
        // Dots, then the last characters of the title, all inside the caption.
        double width = 0, height = 0;
        caption->measureText(width, height);
        EXPECT_GT(width, c.width);
        EXPECT_LT(runs.count(), int(std::string(c.title).size()));
        EXPECT_GT(runs.count(), 3 + 1);
        for (const auto& run : runs)
            EXPECT_LT(run.x - left, c.width) << "a glyph starts past the caption's right edge";
    }
}

} // namespace
} // namespace controltest
