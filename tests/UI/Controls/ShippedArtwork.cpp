// The program's own artwork (the generator's image sets, the data set's templates and palette) drawn
// headless at every interface scale a user may meet, 80 % to 175 %, and judged as shapes: frame
// edges alike along their length, a check box's tick one stroke centred in its box, a button's
// error look in its own colour, the colour
// editor's square a smooth gradient with its selector ring centred on the picked point, the
// style's flat-panels switch turned off in that editor, and the scroll bars' buttons showing
// arrows that point along the bar.
#include "Catalog.h"
#include "ShippedDataSetFixture.h"
#include "support/DebugLogRecorder.h"
#include "support/TestRenderPass.h"

#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CColorPicker.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CPicture.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CViewStateData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace controltest {
namespace {

using testsupport::CTestRenderPass;

constexpr double kInterfaceScales[] = {0.8, 0.85, 0.9, 1.0, 1.1, 1.25, 1.35, 1.5, 1.75};

// A rectangle of window pixels.
struct SPixelRect {
    int x, y, width, height;
};

SPixelRect pixelRect(const CAreaRect& area)
{
    const int x = int(std::lround(area.x)), y = int(std::lround(area.y));
    return {x, y, int(std::lround(area.x + area.width)) - x, int(std::lround(area.y + area.height)) - y};
}

class ShippedArtwork : public ShippedDataSetFixture {
protected:
    void SetUp() override
    {
        ShippedDataSetFixture::SetUp();
        mUiObjects += kManualTimerGroup;
    }
    void TearDown() override
    {
        mPass.reset();
        ShippedDataSetFixture::TearDown();
    }
    // A root view of width x height layout units, which draws nothing on the window's black,
    // holding the data set's templates named and the views given, drawn at scale.
    CView* load(double scale, int width, int height, std::initializer_list<const char*> templates,
                const std::string& views)
    {
        std::string blocks;
        for (const char* name : templates)
            blocks += testsupport::dataSetTemplate(name, true);
        mPass.reset();
        mRoot = ViewFixture::load(testsupport::shippedPaletteColors(),
                                  "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"",
                                  blocks + views);
        if (!mRoot)
            return nullptr;
        mScale = scale;
        mPass = std::make_unique<CTestRenderPass>(*mRoot, int(std::ceil(width * scale)), int(std::ceil(height * scale)),
                                                  scale);
        return mRoot;
    }
    // A view made under the root from a template of the data set, with these attributes.
    template <class T>
    T* make(const char* templateName, const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        CAttrMap assignments;
        for (const auto& [attribute, value] : attributes)
            assignments.valueFor(attribute).setText(value);
        CObject* made = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, templateName, name, true, &assignments, nullptr)), "");
        return dynamic_cast<T*>(made);
    }
    void draw()
    {
        mRoot->invalidate();
        mPass->run();
    }
    // Draws until the view's change of look, a short morph run by the passes, has ended.
    void drawSettled(const CView& view)
    {
        for (int pass = 0; pass < 100 && (pass == 0 || view.mStateData->isStateMorphing); ++pass) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pass ? 10 : 0));
            draw();
        }
        EXPECT_FALSE(view.mStateData->isStateMorphing);
    }
    // The window pixel (blue, green, red, alpha in one word).
    uint32_t pixel(int x, int y) const
    {
        uint32_t value;
        std::memcpy(&value, mPass->windowBitmap().pixelAt(x, y), 4);
        return value;
    }
    // The lightness of a window pixel: its greatest channel, 0..255.
    int brightest(int x, int y) const
    {
        const uint8_t* bgra = mPass->windowBitmap().pixelAt(x, y);
        return std::max({bgra[0], bgra[1], bgra[2]});
    }
    int darkest(int x, int y) const
    {
        const uint8_t* bgra = mPass->windowBitmap().pixelAt(x, y);
        return std::min({bgra[0], bgra[1], bgra[2]});
    }
    void save(const std::string& name) const { savePng(mPass->windowBitmap(), name); }
    std::string scaleName() const { return std::to_string(int(std::lround(mScale * 100))); }

    CView* mRoot = nullptr;
    double mScale = 1;
    std::unique_ptr<CTestRenderPass> mPass;
};

// Every frame range of the shipped sets, drawn alone: along each edge between the corners every
// row (top and bottom edges) or column (left and right edges) is one colour, so the tiles of an
// edge meet without a seam.
TEST_F(ShippedArtwork, FrameEdgesAreAlikeAlongTheirLengthAtEveryScale)
{
    int frames = 0;
    for (const gfxgen::SImageSetDef& set : gfxgen::kImageSets)
        for (int index = 0; index < set.rangeCount; ++index) {
            const gfxgen::SRangeDef& range = set.ranges[index];
            const int pieces = range.last - range.first + 1;
            if (pieces != gfxgen::kFrameImageCount && pieces != gfxgen::kFrameImageCount - 1)
                continue;
            ++frames;
            for (const double scale : kInterfaceScales) {
                const std::string where = std::string(set.objectName) + " \"" + range.name + "\" at " +
                                          std::to_string(int(std::lround(scale * 100))) + " %";
                SCOPED_TRACE(where);
                ASSERT_TRUE(load(scale, 180, 120, {},
                                 std::string(R"(<ui:frame-base name="f" placement="overlay" outer-border="L10 T10" )"
                                             R"(width="160" height="100" has-borders="true" has-center="true" )"
                                             R"(second-layer-color="Action" image-set="shared::is.)") +
                                     set.objectName + "\" image-set-range=\"" + range.name + "\"/>"));
                draw();
                auto* frame = find<CFrame>(mRoot, "main.f");
                ASSERT_TRUE(frame && frame->isGeometryValid());
                int seams = 0;
                std::string first;
                for (const auto& [column, row] : {std::pair{1, 0}, {1, 2}, {0, 1}, {2, 1}}) {
                    const CDrawRect& r = *frame->mDrawRects[frame->getPieceRect(column, row)];
                    const bool isAlongX = row != 1;
                    ASSERT_GT(isAlongX ? r.fullWidth : r.fullHeight, 20 * scale);
                    for (int across = 0; across < (isAlongX ? r.fullHeight : r.fullWidth); ++across)
                        for (int along = 1; along < (isAlongX ? r.fullWidth : r.fullHeight); ++along) {
                            const int x = r.fullX + (isAlongX ? along : across);
                            const int y = r.fullY + (isAlongX ? across : along);
                            const int x0 = isAlongX ? r.fullX : x, y0 = isAlongX ? y : r.fullY;
                            if (pixel(x, y) != pixel(x0, y0) && seams++ == 0)
                                first = "piece " + std::to_string(column) + "," + std::to_string(row) + " at " +
                                        std::to_string(x) + "," + std::to_string(y);
                        }
                }
                EXPECT_EQ(seams, 0) << "pixels unlike the edge's first, the first: " << first;
                if (seams && scale == 0.8)
                    save(std::string("seams-") + set.objectName + range.name);
            }
        }
    EXPECT_GE(frames, 13);
}

// A check box as the Settings window ships it (Tablet Mode), empty and ticked, at every scale: the
// tick is one connected stroke of ink, its bounds centred in the box, and the empty box holds no such
// ink.
TEST_F(ShippedArtwork, ACheckBoxsTickIsOneStrokeCentredInItsBox)
{
    for (const double scale : kInterfaceScales) {
        SCOPED_TRACE(std::to_string(int(std::lround(scale * 100))) + " %");
        ASSERT_TRUE(load(scale, 40, 40, {"ui:view-command"},
                         testsupport::shippedControl("ui:win-global-settings", "tablet-mode.check", "checkbox", true)));
        auto* box = make<CButton>("checkbox", "box", {{"placement", "overlay"}, {"outer-border", "L11 T11"}});
        ASSERT_NE(box, nullptr);
        draw();
        const SPixelRect rect = pixelRect(box->mArea->getTotalRect());
        // The inside of the box, clear of its border.
        const int inset = int(std::ceil(2 * scale));
        const int left = rect.x + inset, top = rect.y + inset, side = rect.width - 2 * inset;
        ASSERT_GT(side, 6);
        std::vector<int> empty(size_t(side) * side), ticked(empty.size());
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                empty[size_t(y) * side + x] = brightest(left + x, top + y);
        ASSERT_EQ(objecttest::takeFirstLine(box->setAttrText("is-active", "1", true)), "");
        drawSettled(*box);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ticked[size_t(y) * side + x] = brightest(left + x, top + y);
        if (scale == 1.5)
            save("checkbox-ticked-" + scaleName());
        // Ink: darker than halfway between the ticked box's ground and its tick.
        const auto [low, high] = std::minmax_element(ticked.begin(), ticked.end());
        const int threshold = (*low + *high) / 2;
        ASSERT_GT(*high - *low, 60) << "the tick stands out from its ground";
        std::vector<int> component(ticked.size(), 0);
        int components = 0, inkCount = 0, minX = side, maxX = -1, minY = side, maxY = -1;
        for (int start = 0; start < int(ticked.size()); ++start) {
            if (ticked[size_t(start)] > threshold || component[size_t(start)])
                continue;
            std::vector<int> stack{start};
            component[size_t(start)] = ++components;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int x = at % side, y = at / side;
                ++inkCount;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy, next = ny * side + nx;
                        if (nx >= 0 && ny >= 0 && nx < side && ny < side && !component[size_t(next)] &&
                            ticked[size_t(next)] <= threshold) {
                            component[size_t(next)] = components;
                            stack.push_back(next);
                        }
                    }
            }
        }
        EXPECT_EQ(components, 1) << "the tick is one stroke";
        EXPECT_GT(inkCount, side * side / 12) << "the tick is drawn whole";
        const double middle = (side - 1) / 2.0;
        EXPECT_NEAR((minX + maxX) / 2.0, middle, 1.0) << "the tick is centred across";
        EXPECT_NEAR((minY + maxY) / 2.0, middle, 1.0) << "the tick is centred down";
        EXPECT_GT(maxX - minX, side / 2) << "the tick spans the box";
        EXPECT_EQ(std::count_if(empty.begin(), empty.end(), [&](int value) { return value <= threshold; }), 0)
            << "the empty box holds no ink";
    }
}

// A button of the data set (a segment of a selector row) in its error state, which a drop-down
// takes for a value outside its list, draws in the palette's error colour: reddish, not the
// palette's grey for a colour it lacks.
TEST_F(ShippedArtwork, AButtonInItsErrorStateDrawsItsErrorColour)
{
    ASSERT_TRUE(load(1.0, 100, 40, {"ui:view-command", "ui:selector-button"}, ""));
    auto* button = make<CButton>("ui:selector-button", "button",
                                 {{"placement", "overlay"}, {"width", "80"}, {"outer-border", "L10 T9"}});
    ASSERT_NE(button, nullptr);
    draw();
    const SPixelRect rect = pixelRect(button->mArea->getTotalRect());
    // A point of the face clear of the caption, which is empty.
    const int x = rect.x + rect.width / 4, y = rect.y + rect.height / 2;
    const uint32_t atRest = pixel(x, y);
    testsupport::DebugLogRecorder log;
    ASSERT_EQ(objecttest::takeFirstLine(button->setState("error", false)), "");
    drawSettled(*button);
    const uint8_t* face = mPass->windowBitmap().pixelAt(x, y);
    EXPECT_NE(pixel(x, y), atRest);
    EXPECT_GT(face[2], face[1] + 30) << "the face is reddish";
    for (const std::string& line : log.take())
        EXPECT_EQ(line.find("Color not found"), std::string::npos) << line;
}

// The colour editor as the data set builds it. Its square, the hue's fill under a white gradient
// along x and a black one along y, grows lighter to the right only by its white and darker
// downwards only by its black, in small steps from pixel to pixel (no line of twice blended
// rows); its selector ring's ink is centred on the point pressed.
class ShippedColourEditor : public ShippedArtwork {
protected:
    // The editor with the palette's colour of that name chosen, as a click in its list would.
    CColorPicker* loadEditor(double scale, const char* colorName = "Panel")
    {
        if (!load(scale, 720, 480, {}, testsupport::withoutRenderer(testsupport::dataSetTemplate("ui:uicolor-editor", true))))
            return nullptr;
        CAttrMap assignments;
        for (const char* name : {"is-root-view", "is-popup-window"})
            assignments.valueFor(name).setText("false");
        CObject* made = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, "ui:uicolor-editor", "editor", true, &assignments, nullptr)),
                  "");
        auto* picker = find<CColorPicker>(mRoot, "main.editor.picker");
        auto* list = find<CTextView>(mRoot, "main.editor.picker.color-selector.list");
        auto* colours = dynamic_cast<CValueList*>(mRoot->findObject("ui.palette.color-list"));
        if (!picker || !list || !colours)
            return nullptr;
        int paragraph = 0;
        while (paragraph < colours->getValues().count() &&
               !colours->getValues()[paragraph]->toUtf8().ends_with(std::string(";") + colorName))
            ++paragraph;
        EXPECT_LT(paragraph, colours->getValues().count()) << colorName << " is not in the colour list";
        list->getWrapper()->mSelectedParagraph = paragraph;
        EXPECT_EQ(objecttest::takeFirstLine(picker->runEvent("color-index-update")), "");
        return picker;
    }
    CView* editorView(const char* path) { return find<CView>(mRoot, ("main.editor.picker.color-editor." + std::string(path)).c_str()); }
};

TEST_F(ShippedColourEditor, TheSquareIsASmoothGradientAtEveryScale)
{
    for (const double scale : kInterfaceScales) {
        SCOPED_TRACE(std::to_string(int(std::lround(scale * 100))) + " %");
        ASSERT_NE(loadEditor(scale), nullptr);
        CView* grad = editorView("grad-frame.grad");
        CView* selector = editorView("grad-frame.grad.selector");
        ASSERT_TRUE(grad && selector);
        ASSERT_EQ(objecttest::takeFirstLine(selector->setAttrText("is-hidden", "1", true)), "");
        draw();
        const SPixelRect square = pixelRect(grad->mArea->getTotalRect());
        // Two levels back are rounding (of a nearly opaque black, too); the gradients' first levels
        // are so faint that the layers' encoding leaves them out, so the first visible level lies a
        // few steps from none.
        constexpr int kRoundingStep = 2, kGreatestStep = 6;
        int faults = 0;
        std::string first;
        const auto fault = [&](int x, int y, const char* what) {
            if (faults++ == 0)
                first = std::string(what) + " at " + std::to_string(x - square.x) + "," + std::to_string(y - square.y);
        };
        for (int y = square.y; y < square.y + square.height; ++y)
            for (int x = square.x; x < square.x + square.width; ++x) {
                if (y > square.y) {
                    const int step = brightest(x, y - 1) - brightest(x, y);
                    if (step < -kRoundingStep || step > kGreatestStep)
                        fault(x, y, "a step down the square");
                }
                if (x > square.x) {
                    const int step = darkest(x - 1, y) - darkest(x, y);
                    if (step < -kRoundingStep || step > kGreatestStep)
                        fault(x, y, "a step along the square");
                }
            }
        EXPECT_GT(brightest(square.x + square.width / 2, square.y) - brightest(square.x + square.width / 2, square.y + square.height - 1), 200)
            << "the square shows its gradient";
        EXPECT_EQ(faults, 0) << "the first: " << first;
        if (faults)
            save("colour-square-" + scaleName());
    }
}

TEST_F(ShippedColourEditor, TheSelectorRingIsCentredOnThePickedPoint)
{
    for (const double scale : kInterfaceScales) {
        SCOPED_TRACE(std::to_string(int(std::lround(scale * 100))) + " %");
        CColorPicker* picker = loadEditor(scale);
        ASSERT_NE(picker, nullptr);
        draw();
        CView* grad = editorView("grad-frame.grad");
        CView* selector = editorView("grad-frame.grad.selector");
        ASSERT_TRUE(grad && selector);
        const CAreaRect square = grad->mArea->getTotalRect();
        const CAreaRect& own = picker->mArea->getTotalRect();
        // A point of the square well inside it (saturation 0.3, value 0.6).
        const double pointX = square.x + 0.3 * square.width, pointY = square.y + 0.4 * square.height;
        CAttrMap point;
        point.valueFor("x").setDouble(pointX - own.x);
        point.valueFor("y").setDouble(pointY - own.y);
        ASSERT_EQ(objecttest::takeFirstLine(picker->runEvent("mouse-press", point)), "");
        ASSERT_EQ(objecttest::takeFirstLine(picker->runEvent("mouse-release", point)), "");
        draw();
        std::vector<uint32_t> shown;
        const SPixelRect area = pixelRect(square);
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                shown.push_back(pixel(x, y));
        ASSERT_EQ(objecttest::takeFirstLine(selector->setAttrText("is-hidden", "1", true)), "");
        draw();
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if (shown[size_t(y - area.y) * area.width + (x - area.x)] != pixel(x, y)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
        ASSERT_GT(count, 20) << "the ring is drawn";
        EXPECT_NEAR(sumX / count, pointX, 1.0) << "the ring is centred across on the point";
        EXPECT_NEAR(sumY / count, pointY, 1.0) << "the ring is centred down on the point";
    }
}

// The style's switch "FlatPanels", chosen in the editor, shows the editor's Enable group; turning
// its checkbox off switches the flat look off, and the panels' soft highlight shows.
TEST_F(ShippedColourEditor, FlatPanelsAreSwitchedOffInTheEditor)
{
    mUiObjects += R"(<ui:style name="style" ui-shadows="false" ui-spotlight="false" ui-textures="false"/>)";
    CColorPicker* picker = loadEditor(1.0, "FlatPanels");
    ASSERT_NE(picker, nullptr);
    draw();
    auto* style = mRoot->findObject("ui.style");
    CView* group = editorView("color-frame.enabled-checkbox");
    CView* checkbox = editorView("color-frame.enabled-checkbox.checkbox");
    auto* palette = dynamic_cast<CDynamicPalette*>(mRoot->findObject("ui.palette"));
    ASSERT_TRUE(style && group && checkbox && palette);
    EXPECT_FALSE(group->getAttrBool("is-hidden")) << "the Enable group shows";
    EXPECT_EQ(checkbox->getAttrInt("checked"), 1);
    EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.0);
    ASSERT_EQ(objecttest::takeFirstLine(checkbox->setAttrInt("checked", 0, true)), "");
    ASSERT_EQ(objecttest::takeFirstLine(picker->runEvent("update-timer")), "");
    EXPECT_FALSE(palette->findDynamicColor("FlatPanels")->isOn());
    EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 1.0) << "the panels' highlight shows";
}

// A scroll bar of each axis, made from the data set's template and shown: each of its two buttons
// shows an arrow, centred in the button, pointing away from the bar's middle (its ink widens
// towards the bar).
TEST_F(ShippedArtwork, TheScrollBarsButtonsShowTheirArrows)
{
    for (const double scale : kInterfaceScales)
        for (const bool isVertical : {true, false}) {
            SCOPED_TRACE(std::to_string(int(std::lround(scale * 100))) + (isVertical ? " % vertical" : " % horizontal"));
            ASSERT_TRUE(load(scale, 200, 200, {"ui:update-timer", "ui:view-command", "scroller-v", "scroller-h"}, ""));
            auto* bar = make<CPicture>(isVertical ? "scroller-v" : "scroller-h", "scroller", {});
            ASSERT_NE(bar, nullptr);
            ASSERT_EQ(objecttest::takeFirstLine(bar->setState("shown", true)), "");
            draw();
            for (const char* name : {"button-prev", "button-next"}) {
                SCOPED_TRACE(name);
                auto* button = find<CView>(mRoot, (std::string("main.scroller.") + name).c_str());
                ASSERT_NE(button, nullptr);
                const SPixelRect rect = pixelRect(button->mArea->getTotalRect());
                ASSERT_GT(rect.width, 10);
                ASSERT_GT(rect.height, 10);
                // The ink's extent across the bar, line by line along it.
                std::vector<int> widths;
                double sumX = 0, sumY = 0;
                int count = 0;
                const int lines = isVertical ? rect.height : rect.width, span = isVertical ? rect.width : rect.height;
                for (int along = 0; along < lines; ++along) {
                    int width = 0;
                    for (int across = 0; across < span; ++across) {
                        const int x = rect.x + (isVertical ? across : along), y = rect.y + (isVertical ? along : across);
                        if (brightest(x, y) > 40) {
                            ++width;
                            sumX += x + 0.5;
                            sumY += y + 0.5;
                            ++count;
                        }
                    }
                    if (width)
                        widths.push_back(width);
                }
                ASSERT_GT(count, 6) << "an arrow is drawn";
                EXPECT_NEAR(sumX / count, rect.x + rect.width / 2.0, 0.25 * rect.width);
                EXPECT_NEAR(sumY / count, rect.y + rect.height / 2.0, 0.25 * rect.height);
                ASSERT_GE(widths.size(), 3u);
                // The ink of the half towards the bar outweighs that of the half towards the tip.
                const size_t half = widths.size() / 2;
                int outer = 0, inner = 0;
                for (size_t line = 0; line < half; ++line) {
                    outer += widths[line];
                    inner += widths[widths.size() - 1 - line];
                }
                if (std::string(name) == "button-next")
                    std::swap(outer, inner);
                EXPECT_LT(outer, inner) << "the arrow points away from the bar";
            }
            if (scale == 1.5)
                save(std::string("scroller-") + (isVertical ? "v-" : "h-") + scaleName());
        }
}

} // namespace
} // namespace controltest
