// The style: its fourteen attributes from the palette's switch colours and its own switches, and
// the recompute that the palette's update starts.
#include "UI/Binding/CStyle.h"

#include "../Views/ViewTestSupport.h"

#include <string>

namespace {

using namespace viewtest;

class Styles : public ViewFixture {
protected:
    // A palette with the switch colours given and a style under "ui".
    CStyle* loadStyle(const std::string& colors)
    {
        CView* root = load(colors, "", "");
        // A null return reports the failed load. gtest's ASSERT macros cannot be used in a
        // function that returns a value, so the caller asserts on the pointer.
        if (!root)
            return nullptr;
        CObject* ui = root->findObject("ui");
        CObject* style = nullptr;
        EXPECT_EQ(testsupport::takeFirstLine(ui->addChild(style, "ui:style", "style", false)), "");
        auto* typed = dynamic_cast<CStyle*>(style);
        EXPECT_EQ(testsupport::takeFirstLine(typed->init()), "");
        return typed;
    }
    static std::string attributes(CObject* style)
    {
        std::string line;
        // The order of the names fixes the order of the words in the expected strings. A blank
        // follows each text, the last included, so fourteen unset attributes give fourteen blanks
        // and each expected string ends with one.
        for (const char* name : {"title-frame-spread", "title-frame-caption-border", "title-frame-spread-overlays",
                                 "meter-inner-border", "meter-inner-border-spread", "meter-inner-border-spread2",
                                 "is-global-light-hidden", "is-shadow-hidden", "overlay-gradient-opacity",
                                 "scroller-shadow-opacity", "overlay-texture-opacity", "overlay-texture-opacity-bg",
                                 "panel-color", "panel-gradient-color"})
            line += testsupport::text(style->getAttrString(name)) + " ";
        return line;
    }
};

TEST_F(Styles, SwitchesGiveTheFourteenAttributes)
{
    const struct {
        const char* colors;
        const char* shadows;
        const char* spotlight;
        const char* textures;
        // In these rows the first three words follow LargerPanelBorder and the next three
        // MeterInnerBorder: brightness 1 turns "1 B5.5 -1" into "0 B3 -2", and 0.5 turns "0 2 4"
        // into "1 3 5". For FlatPanels just brightness 0 gives RealisticPanel; 0.2, -1 and a
        // missing colour give Panel. PanelGradient comes with textures on, RealisticPanelGradient
        // with textures off.
        const char* expected;
    } cases[] = {
        // No switch colours: flat on, larger and meter off.
        {"", "false", "false", "false", "1 B5.5 -1 0 2 4 1 1 0.0000 0.0000 0.0000 0.0000 Panel RealisticPanelGradient "},
        {R"(<core:object name="FlatPanels" brightness="0"/>)", "false", "true", "false",
         "1 B5.5 -1 0 2 4 0 1 0.6600 0.0000 0.3300 0.0000 RealisticPanel RealisticPanelGradient "},
        {R"(<core:object name="FlatPanels" brightness="0.2"/><core:object name="LargerPanelBorder" brightness="1"/>)"
         R"(<core:object name="MeterInnerBorder" brightness="0.5"/>)",
         "true", "false", "true", "0 B3 -2 1 3 5 1 0 0.0000 0.3300 0.7500 1.0000 Panel PanelGradient "},
        {R"(<core:object name="FlatPanels" brightness="-1"/>)", "false", "false", "true",
         "1 B5.5 -1 0 2 4 1 1 1.0000 0.0000 1.0000 1.0000 Panel PanelGradient "},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.colors);
        // Each row needs a style of its own: the blank check below holds just for one that has not
        // been recomputed yet.
        CStyle* style = loadStyle(testCase.colors);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(attributes(style), std::string(14, ' ')) << "init does not recompute";
        // The switches are set one after another and the attributes compared once, after the
        // third, so the values in between stay unchecked.
        EXPECT_EQ(testsupport::takeFirstLine(style->setAttrText("ui-shadows", testCase.shadows, true)), "");
        EXPECT_EQ(testsupport::takeFirstLine(style->setAttrText("ui-spotlight", testCase.spotlight, true)), "");
        EXPECT_EQ(testsupport::takeFirstLine(style->setAttrText("ui-textures", testCase.textures, true)), "");
        EXPECT_EQ(attributes(style), testCase.expected);
    }
}

TEST_F(Styles, ThePalettesUpdateAndAnyFlatPanelsValueRecompute)
{
    CStyle* style = loadStyle(R"(<core:object name="FlatPanels" brightness="1"/>)");
    ASSERT_NE(style, nullptr);
    CObject* palette = style->findObject("ui.palette");
    EXPECT_EQ(testsupport::takeFirstLine(palette->sendEvent("dynamic-palette-updated")), "");
    EXPECT_EQ(testsupport::text(style->getAttrString("panel-color")), "Panel");

    // The flat switch goes off with its colour's brightness; the update brings it in.
    CObject* flat = palette->findChild("FlatPanels");
    EXPECT_EQ(testsupport::takeFirstLine(flat->setAttrText("brightness", "0", true)), "");
    // The new brightness does not reach the style by itself: panel-color keeps the value of the
    // last recompute until the event below.
    EXPECT_EQ(testsupport::text(style->getAttrString("panel-color")), "Panel");
    EXPECT_EQ(testsupport::takeFirstLine(palette->sendEvent("dynamic-palette-updated")), "");
    EXPECT_EQ(testsupport::text(style->getAttrString("panel-color")), "RealisticPanel");

    EXPECT_EQ(testsupport::takeFirstLine(flat->setAttrText("brightness", "1", true)), "");
    // The written text is neither a number nor a flag. What counts is the write, which sets off
    // the recompute without the palette's event; Panel then matches the brightness of 1 set just
    // before.
    EXPECT_EQ(testsupport::takeFirstLine(style->setAttrText("ui-flat-panels", "anything", true)), "");
    EXPECT_EQ(testsupport::text(style->getAttrString("panel-color")), "Panel");
}

} // namespace
