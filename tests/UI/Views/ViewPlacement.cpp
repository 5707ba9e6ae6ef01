// The view base from data sets: z-indices, the border, width and opacity forms with their errors,
// the pixel snapping of draw rectangles and the auto ratios of the area report, and the init errors;
// visibility as data sets set it.
#include "ViewTestSupport.h"

#include "UI/Layout/CViewArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace viewtest {
namespace {

// Checks how single views turn attribute text and area reports into numbers. Most tests load a
// small window under "main", look up views by dotted path, then run a table of inputs through one
// setter, parser or report. Setters and updates return an error whose first line is compared, with
// an empty one meaning success. Rows of a table often act on the same view in turn, so state left
// by one row is still there for the next. The last test instead loads documents that must fail and
// compares the load error.
class ViewPlacement : public ViewFixture {};

TEST_F(ViewPlacement, ZIndexFromParentPositionAndText)
{
    // The position counts from 1 among siblings. A view directly under "main" gets 1000 + position
    // + position * 100000, so "b" has 201002. "p" carries the text "x", which adds nothing and
    // raises no load error.
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")", R"(
        <ui:view name="a" width="10" height="10"/>
        <ui:view name="b" width="10" height="10"/>
        <ui:view name="c" width="10" height="10" z-index="topmost 5"/>
        <ui:view name="d" width="10" height="10" z-index="10 main.a"/>
        <ui:view name="e" width="10" height="10" z-index="10 main.nothing"/>
        <ui:view name="p" width="100" height="100" z-index="x">
            <ui:view name="p1" width="10" height="10"/><ui:view name="p2" width="10" height="10"/>
            <ui:view name="p3" width="10" height="10"/>
        </ui:view>)");
    ASSERT_TRUE(root);
    // A target replaces the view's own base: "d" is fourth, yet gets 101001 + 10 from "main.a". A
    // nested view adds only 1000 + its position to its parent's index, so "p3" has 601006 + 1003.
    const struct {
        const char* path;
        int64_t zIndex;
    } cases[] = {
        {"main.b", 1000 + 2 + 2 * 100000},
        {"main.c", 1000 + 3 + 3 * 100000 + 5 + 200000000},
        {"main.d", 1000 + 1 + 100000 + 10},
        {"main.e", 1000 + 5 + 5 * 100000}, // a missing target: the number is not added
        {"main.p.p3", 1000 + 6 + 6 * 100000 + 1000 + 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find<CView>(root, c.path)->mZIndex, c.zIndex) << c.path;
}

TEST_F(ViewPlacement, BorderSyntax)
{
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")", "");
    ASSERT_TRUE(root);
    // A bare number sets all four sides and a lettered one overrides its side, in either case.
    // With "*" the side's number is added to what is there: 4 + 2 = 6. At the unknown "x3" parsing
    // stops with one log line, so "L9" has no effect and the sides stay at 5.
    const struct {
        const char* text;
        bool round, scale;
        double left, top, right, bottom;
        int debugLines;
    } cases[] = {
        {"8 L0", false, false, 0, 8, 8, 8, 0},
        {"4 *L2", false, false, 6, 4, 4, 4, 0},
        {"T4 b2", false, false, 0, 4, 0, 2, 0},
        {"L", false, false, 0, 0, 0, 0, 0}, // a lone side sets nothing
        {"5 x3 L9", false, false, 5, 5, 5, 5, 1},
        {"2.4", true, false, 2, 2, 2, 2, 0},
    };
    for (const auto& c : cases) {
        // Starting at 1 shows that sides the text leaves out are reset to 0 rather than kept.
        double left = 1, top = 1, right = 1, bottom = 1;
        // A new recorder for each row, so the count covers this text alone.
        objecttest::LogRecorder log;
        parseBorderSyntax(*root, c.text, left, top, right, bottom, c.round, c.scale);
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(top, c.top) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
        EXPECT_EQ(bottom, c.bottom) << c.text;
        EXPECT_EQ(int(log.lines.size()), c.debugLines) << c.text;
    }
}

TEST_F(ViewPlacement, WidthFormsAndTheirErrors)
{
    CView* root =
        load(kGreyPanelColors, R"(width="400" height="300")", R"(<ui:view name="v" width="10" height="10"/>)");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    // The height shares the width's parser and its wording, so a bad height also reports "width".
    // A text that starts as a compact form but has a broken number gets its own message.
    const struct {
        const char* attribute;
        const char* text;
        const char* error; // the first line
    } cases[] = {
        {"width", "abc", ""},
        {"width", "bogus", "Invalid width syntax 'bogus'."},
        {"width", "compact50%", "Invalid width syntax 'compact50%'."},
        {"height", "balancedx", "Invalid width syntax 'balancedx'."},
        {"width", "compact 4 0%", "Invalid compact width syntax 'compact 4 0%'."},
        {"width", "", "Width cannot be empty."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testsupport::takeFirstLine(view->setAttrText(c.attribute, c.text, true)), c.error) << c.text;
    // A compact percentage takes an inline view out of its row first.
    ASSERT_EQ(testsupport::takeFirstLine(view->setAttrText("placement", "inline", true)), "");
    EXPECT_EQ(testsupport::takeFirstLine(view->setAttrText("height", "compact 40%", true)), "");
    // Setting the height has changed a second attribute: the placement was "inline" just before.
    EXPECT_EQ(testsupport::text(view->getAttrString("placement")), "left");
}

TEST_F(ViewPlacement, OpacityFormsAndTheirProductDownTheTree)
{
    CView* root = load(
        kGreyPanelColors, R"(width="400" height="300")",
        R"(<ui:view name="v" width="10" height="10"><ui:view name="w" width="5" height="5" opacity="0.5"/></ui:view>)");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    CView* child = find<CView>(root, "main.v.w");
    // Percentages and plain fractions are both accepted, and results are clamped to 0..1. The
    // fractions are exact in binary, so plain equality is enough here.
    const struct {
        const char* text;
        double opacity;
    } cases[] = {{"50%", 0.5}, {"150%", 1}, {"-3", 0}, {"none", 0}, {"0.25", 0.25}};
    for (const auto& c : cases) {
        ASSERT_EQ(testsupport::takeFirstLine(view->setAttrText("opacity", c.text, true)), "");
        EXPECT_EQ(view->mOpacity, c.opacity) << c.text;
        // Only the parent is set, so its setter must carry the change down without a render pass.
        // At "150%" the parent clamps to 1 and the child gets 1 * 0.5.
        EXPECT_EQ(child->mEffectiveOpacity, c.opacity * 0.5) << c.text;
    }
    // "none" means the opposite here: full draw opacity, where for "opacity" it gives 0.
    ASSERT_EQ(testsupport::takeFirstLine(view->setAttrText("draw-opacity", "none", true)), "");
    EXPECT_EQ(view->mDrawOpacity, 1);
}

// A data set leaves out assignments of "false", the value an absent boolean reads as; "is-visible"
// absent reads as true, so its "false" must still hide the view.
TEST_F(ViewPlacement, DataSetHidesThroughEitherVisibilityAttribute)
{
    // "shown" writes out the values that both attributes have when absent, while the other two
    // views each hide through one attribute alone.
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")", R"(
        <ui:view name="shown" width="10" height="10" is-visible="true" is-hidden="false"/>
        <ui:view name="hidden" width="10" height="10" is-hidden="true"/>
        <ui:view name="invisible" width="10" height="10" is-visible="false"/>)");
    ASSERT_TRUE(root);
    const struct {
        const char* path;
        bool isVisible;
    } cases[] = {{"main.shown", true}, {"main.hidden", false}, {"main.invisible", false}};
    for (const auto& c : cases)
        EXPECT_EQ(find<CView>(root, c.path)->mArea->isOwnVisible(), c.isVisible) << c.path;
}

TEST_F(ViewPlacement, AreaReportSnapsDrawRectanglesAndSetsAutoRatios)
{
    CView* root = load(kGreyPanelColors, R"(width="400" height="300")",
                       R"(<ui:view name="v" width="10" height="10" is-scrollable="true" is-auto-ratio-x="true"/>)");
    ASSERT_TRUE(root);
    CView* view = find<CView>(root, "main.v");
    // Left and right edges are rounded separately and the width is their difference, so it can
    // exceed the rounded width: 10.4 and 30.6 become 10 and 31, giving 21. Halves round away from
    // zero (-10.5 to -11), and a small tolerance takes 10.49999 up to 11.
    const struct {
        CAreaRect total;
        int32_t x, width;
    } cases[] = {
        {{10.4, 0, 20.2, 5}, 10, 21},
        {{10.49999, 0, 20, 5}, 11, 20},
        {{-10.5, 0, 20, 5}, -11, 21},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(testsupport::takeFirstLine(view->handleViewAreaUpdate(c.total, {0, 0, 400, 300})), "");
        EXPECT_EQ(view->mDrawRects[1]->fullX, c.x) << c.total.x;
        EXPECT_EQ(view->mDrawRects[1]->fullWidth, c.width) << c.total.x;
    }
    // A compact width three times the visible one: ratio 1/3, and the offset kept within 1 - ratio.
    view->mArea->setCompactWidth(300);
    EXPECT_EQ(testsupport::takeFirstLine(root->mArea->updateLayout()), "");
    // The layout pass must keep the width set by hand, since the ratios below divide by it.
    ASSERT_EQ(view->mArea->getValue(varCompactWidth), 300);
    // 0.9 is past the limit of 1 - 1/3, so the next report has to pull it back to 2/3.
    ASSERT_EQ(testsupport::takeFirstLine(view->setAttrDouble("offset-x", 0.9, true)), "");
    ASSERT_EQ(testsupport::takeFirstLine(view->handleViewAreaUpdate({0, 0, 100, 10}, {0, 0, 100, 10})), "");
    EXPECT_DOUBLE_EQ(view->getAttrDouble("ratio-x"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(view->getAttrDouble("offset-x"), 2.0 / 3);
    ASSERT_EQ(testsupport::takeFirstLine(view->handleViewAreaUpdate({0, 0, 298.5, 10}, {0, 0, 298.5, 10})), "");
    EXPECT_EQ(view->getAttrDouble("ratio-x"), 1); // 0.995 counts as all of it
}

TEST_F(ViewPlacement, InitErrors)
{
    const std::string window = R"(<core:object name="win"/>)";
    // The first three documents each supply what the one before lacked, so loading gets one lookup
    // further. The last has no "ui.palette" either, yet fails on "Dark": a palette named on the
    // view is looked up in place of the default.
    const struct {
        const char* what;
        std::string xml;
        const char* error;
    } cases[] = {
        {"no shared data", R"(<root><ui:view name="main" is-root-view="true"/></root>)",
         "Unable to find object 'ui.window-shared-data' ('ui.window-shared-data')"},
        {"no palette", R"(<root><core:object name="ui"><ui:window-shared-data name="window-shared-data"/></core:object>)"
                       R"(<ui:view name="main" is-root-view="true"/></root>)",
         "Unable to find object 'ui.palette' ('ui.palette')"},
        {"shared colour missing",
         R"(<root><core:object name="ui"><ui:window-shared-data name="window-shared-data"/><ui:dynamic-palette name="palette" color-list="ui.palette.color-list"><ui:value-list-manual name="color-list"/></ui:dynamic-palette></core:object>)"
         R"(<ui:view name="main" is-root-view="true"><ui:view name="v" shared-color="main.none"/></ui:view></root>)",
         "Unable to find shared color."},
        {"unknown palette object",
         R"(<root><core:object name="ui"><ui:window-shared-data name="window-shared-data"/></core:object>)"
         R"(<ui:view name="main" is-root-view="true" palette="Dark"/></root>)",
         "Unable to find palette object 'Dark'."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(loadXml(c.xml, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A root view ignores "shared-color"; a colour slot under an object that is not a view fails.
    std::string error;
    // The same missing colour makes the load fail in the table above, where a child view names it.
    EXPECT_TRUE(load(kGreyPanelColors, R"(shared-color="main.none")", ""));
    EXPECT_FALSE(loadXml(R"(<root><core:object name="x"><ui:view-color-slot name="s"/></core:object></root>)", &error));
    EXPECT_EQ(error, "Parent object is not a view.");
}

} // namespace
} // namespace viewtest
