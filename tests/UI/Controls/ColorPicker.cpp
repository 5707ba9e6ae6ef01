// The colour editor: its arithmetic against Python's colorsys and the worked cases, then the
// controller in a tree of the data set's paths around a small palette, driven by synthetic mouse
// events, list selections and update-timer ticks, judged on the views' attributes, the selectors'
// solved positions, the hue fill's pixels and the palette colours' attributes.
#include "ControlTestSupport.h"
#include "support/DebugLogRecorder.h"
#include "support/TestRenderPass.h"

#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CColorPicker.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/ColorPickerMath.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace controltest {
namespace {

using namespace qlx::colorpicker;

// The hex parser is held to whole strings of hex digits: a sign, a prefix, a space or any other
// character refuses the text, and so does an empty one. Up to eight digits pass as a 32-bit
// number, except ffffffff, which is -1 and stands for no colour.
TEST(ColorPickerMath, ReadoutTextsGiveTheseColoursOrNone)
{
    const struct {
        const char* text;
        bool isColor;
        std::int32_t packed;
    } cases[] = {
        {"ff0000", true, 0xff0000}, {"FF8000", true, 0xff8000}, {"fF8000", true, 0xff8000},
        {"f80", true, 0x000f80},    // no short form
        {"1ff8000", true, 0x1ff8000}, // only the low 24 bits count when shown
        {"ffffffff", false, 0},     // -1: no colour
        {"", false, 0},           {"#ff0000", false, 0}, {"0xff0000", false, 0}, {"ff 000", false, 0},
        {"-ff0000", false, 0},    {"ff-000", false, 0},  {"ggg", false, 0},
    };
    for (const auto& c : cases) {
        // 7 is a sentinel that no row uses as its colour. A refused text has to leave the output
        // untouched, so a caller can keep the colour it had before the call.
        std::int32_t packed = 7;
        EXPECT_EQ(parseReadout(c.text, packed), c.isColor) << c.text;
        EXPECT_EQ(packed, c.isColor ? c.packed : 7) << c.text;
        // UTF-16 text reads the same.
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        packed = 7;
        EXPECT_EQ(parseReadout(CFlexString(wide.c_str()), packed), c.isColor) << c.text;
    }
    // The bits above the low 24 are dropped here and not in the parser, so 1ff8000 is shown as
    // ff8000. The second value shows the padding: 0a0b0c keeps its leading zero and its six
    // lower-case digits.
    EXPECT_EQ(formatReadout(0x1ff8000).toUtf8(), "ff8000");
    EXPECT_EQ(formatReadout(0x0a0b0c).toUtf8(), "0a0b0c");
}

// Hue is counted in turns from 0 to 1, with red at 0, so yellow is 1/6 and magenta 5/6. A grey has
// equal channels, which leaves no difference to divide by: its hue and saturation are both 0.
// Black likewise has no maximum to divide by and gives 0 for all three.
TEST(ColorPickerMath, HueSaturationAndValueOfReadouts)
{
    const struct {
        std::int32_t packed;
        double hue, saturation, value;
    } cases[] = {
        {0xff0000, 0, 1, 1},       {0xffff00, 1.0 / 6, 1, 1}, // red and green share the maximum
        {0x00ffff, 0.5, 1, 1},     {0xff00ff, 5.0 / 6, 1, 1},
        {0x808080, 0, 0, 128 / 255.0}, {0x000000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double hue, saturation, value;
        unpackHsv(c.packed, hue, saturation, value);
        EXPECT_NEAR(hue, c.hue, 1e-12) << std::hex << c.packed;
        EXPECT_NEAR(saturation, c.saturation, 1e-12) << std::hex << c.packed;
        EXPECT_NEAR(value, c.value, 1e-12) << std::hex << c.packed;
    }
    const double red[3] = {1, 0, 0};
    // packColor first mixes the hue colour with white by the saturation and then scales by the
    // value. For red at saturation 0.5 the green channel is 255 x (1 - 0.5 + 0.5 x 0) = 127.5,
    // which rounds up to 0x80.
    EXPECT_EQ(packColor(red, 0.5, 1), 0xff8080) << "127.5 is taken to 128";
    EXPECT_EQ(packColor(red, 0, 1), 0xffffff);
    EXPECT_EQ(packColor(red, 1, 0), 0);
}

// The two conversions between a slider in 0 .. 1 and a brightness in its own range are tested at
// their edges: ties, an empty range, huge numbers and NaN.
TEST(ColorPickerMath, SlidersAndBrightness)
{
    // The brightness is min + slider x (max - min), rounded with ties away from zero: -37.5 + 0.5
    // x 50 = -12.5 becomes -13. The clamp to the 32-bit limits has to come before the cast,
    // because converting a double outside the integer's range is undefined in C++. NaN would
    // survive a clamp and gives 0.
    const struct {
        double slider, min, max;
        std::int32_t brightness;
    } writes[] = {
        {0.5, -12.5, 37.5, 13},   // 12.5 is written as 13
        {0.5, -37.5, 12.5, -13},  // and -12.5 as -13
        {0.5, 10, 10, 10},        // an empty range writes its minimum
        {1e300, 0, 60, INT32_MAX}, // clamped before the conversion
        {-1e300, 0, 60, INT32_MIN},
        {std::nan(""), 0, 60, 0},
    };
    for (const auto& w : writes)
        EXPECT_EQ(sliderToBrightness(w.slider, w.min, w.max), w.brightness) << w.slider << " " << w.min;
    // The slider is (brightness - min) / (max - min), held to 0 .. 1. A brightness of 100 in -5 ..
    // 60 would give 105 / 65 and shows 1, while -20 lies below the range and shows 0.
    const struct {
        double brightness, min, max, slider;
    } shows[] = {
        {60, -5, 60, 1}, {100, -5, 60, 1}, {-20, -5, 60, 0}, {0, -25, 25, 0.5},
        {10, 10, 10, 0}, // an empty range shows 0 instead of dividing by zero
        {std::nan(""), -25, 25, 0},
    };
    for (const auto& s : shows)
        EXPECT_EQ(brightnessToSlider(s.brightness, s.min, s.max), s.slider) << s.brightness << " " << s.min;
}

// Python's colorsys as the judge of both directions on a seeded table of colours.
TEST(ColorPickerMath, AgreesWithColorsysOnASeededTable)
{
    // The standard fixes the sequence of mt19937 for a given seed, so every run judges the same
    // colours. The numbers are cut down with a mask and a modulo because the library's
    // distributions may differ between implementations.
    std::mt19937 random(20261215);
    std::vector<std::int32_t> colors;
    std::vector<std::array<double, 3>> hsv;
    std::string input;
    for (int i = 0; i < 200; ++i) {
        colors.push_back(std::int32_t(random() & 0xffffff));
        // A braced list evaluates its elements from left to right, so the three draws land in hue,
        // saturation and value in a fixed order.
        hsv.push_back({(random() % 100000) / 100000.0, (random() % 100000) / 100000.0, (random() % 100000) / 100000.0});
        char line[96];
        // Seventeen significant digits carry a double through text unchanged, so Python computes
        // with exactly the hue, saturation and value that are used below.
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", colors.back(), hsv.back()[0], hsv.back()[1],
                      hsv.back()[2]);
        input += line;
    }
    testsupport::TempFolder folder("colorsys");
    const std::string inputPath = (folder.path() / "in.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(inputPath) << input;
    const std::string script =
        "import colorsys, math, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    c, h, s, v = line.split(); c = int(c)\n"
        "    print('%.17g %.17g %.17g' % colorsys.rgb_to_hsv((c >> 16) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0))\n"
        "    print(' '.join('%.17g' % (x * 255) for x in colorsys.hsv_to_rgb(float(h), float(s), float(v))))\n";
    const std::string scriptPath = (folder.path() / "judge.py").string();
    std::ofstream(scriptPath) << script;
    // The single quotes keep each path one shell argument even if the temporary folder's name has
    // spaces in it.
    FILE* pipe = popen(("python3 '" + scriptPath + "' '" + inputPath + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        double judge[6];
        // The script prints two lines of three numbers for each input line. The conversions skip
        // line breaks like any white space, so one call reads both: first hue, saturation and
        // value of the packed colour, then the red, green and blue of the drawn hsv, already times
        // 255.
        ASSERT_EQ(std::fscanf(pipe, "%lg %lg %lg %lg %lg %lg", &judge[0], &judge[1], &judge[2], &judge[3], &judge[4],
                              &judge[5]),
                  6)
            << "colorsys gave no answer";
        double hue, saturation, value;
        unpackHsv(colors[i], hue, saturation, value);
        // colorsys keeps its hue below 1, so a hue of exactly 1, which is red again, is folded to
        // 0 before the comparison.
        EXPECT_NEAR(std::fmod(hue, 1.0), judge[0], 1e-9) << std::hex << colors[i];
        EXPECT_NEAR(saturation, judge[1], 1e-9) << std::hex << colors[i];
        EXPECT_NEAR(value, judge[2], 1e-12) << std::hex << colors[i];
        double hueColor[3];
        // The way back takes two steps, as in the picker: the hue alone gives a fully saturated
        // colour, and packColor then applies saturation and value to it.
        hueToRGB(hsv[i][0], hueColor);
        const std::int32_t packed = packColor(hueColor, hsv[i][1], hsv[i][2]);
        for (int channel = 0; channel < 3; ++channel) {
            const double exact = judge[3 + channel];
            // Channels 0, 1 and 2 are red, green and blue, taken from the shifts 16, 8 and 0.
            const int byte = (packed >> (16 - 8 * channel)) & 255;
            // Only a value at a rounding boundary may go either way.
            if (std::fabs(exact - std::floor(exact) - 0.5) > 1e-6) {
                EXPECT_EQ(byte, int(std::floor(exact + 0.5))) << i << " channel " << channel;
            }
        }
    }
    // pclose waits for the child and returns its status; zero shows that Python ran through the
    // whole input without an exception.
    EXPECT_EQ(pclose(pipe), 0);
}

// The picker as the data set places it, the square at (20, 10) and the strip at (300, 10) of a
// 400 x 300 window; palette: a heading, "Tone" (tco), "Switch" (be, range -5 .. 60), "Narrow" (b,
// an empty range), "Dim" (bc, on at 5 of -25 .. 25) and "Dark" (bc, off at -10).
const char* const kPalette =
    R"(<core:object name="heading" title="Heading"/>)"
    R"(<ui:dynamic-color name="Tone" palette="ui.palette" gradient-size="1" tone="336699" brightness="0" contrast="0.2" opacity="0.75" title="Tone" editable-features="tco" editable-brightness-min="-25" editable-brightness-max="25"/>)"
    R"(<ui:dynamic-color name="Switch" palette="ui.palette" gradient-size="1" tone="808080" brightness="60" contrast="0.5" opacity="1" title="Switch" editable-features="be" editable-brightness-min="-5" editable-brightness-max="60"/>)"
    R"(<ui:dynamic-color name="Narrow" palette="ui.palette" gradient-size="1" tone="808080" brightness="10" contrast="0.5" opacity="1" title="Narrow" editable-features="b" editable-brightness-min="10" editable-brightness-max="10"/>)"
    R"(<ui:dynamic-color name="Dim" palette="ui.palette" gradient-size="1" tone="808080" brightness="5" contrast="0.5" opacity="1" title="Dim" editable-features="bc" editable-brightness-min="-25" editable-brightness-max="25"/>)"
    R"(<ui:dynamic-color name="Dark" palette="ui.palette" gradient-size="1" tone="808080" brightness="-10" contrast="0.5" opacity="1" title="Dark" editable-features="bc" editable-brightness-min="-25" editable-brightness-max="25"/>)";

// Builds one slider of the colour frame. The nesting matters: it yields the path
// name-slider.slider.ui-param, which the picker's parameter attributes and the fixture's slider()
// both spell out. The text def is both the default and the starting shared value.
std::string sliderXml(const char* name, const char* def)
{
    return std::string(R"(<ui:view name=")") + name + R"(-slider" width="10" height="10">)"
        + R"(<ui:simple-slider name="slider" width="10" height="10">)"
        + R"(<ui:ui-param name="ui-param" is-simple-attr="true" simple-min-value="0" simple-max-value="1" simple-def-value=")"
        + def + R"(" shared-attribute-value=")" + def + R"("/>)"
        + R"(<ui:ui-param-controller name="ui-param-controller" ui-param="^ui-param"/></ui:simple-slider></ui:view>)";
}

// Builds the picker with the tree its attributes point into. Each attribute that begins with a dot
// is a path through the view names further down, so renaming or moving a view here means changing
// the attribute and the paths in the tests as well. The extra markup becomes the picker's first
// children.
std::string pickerXml(const std::string& extra)
{
    // The sizes make the tests' numbers easy to check. Square and strip are 256 pixels high, so 64
    // pixels are a quarter. The square's selector is 30 x 30 and sits 15 pixels up and left of its
    // point. The strip's selector is 512 high, twice the strip, so its middle can mark any hue
    // while it slides.
    return R"(<ui:color-picker name="picker" placement="overlay" width="400" height="300" is-intercepting="true")"
           R"( brightness-param=".color-editor.color-frame.brightness-slider.slider.ui-param")"
           R"( color-fill=".color-editor.grad-frame.grad.color-fill" color-list="ui.palette.color-list")"
           R"( color-list-object=".color-selector.list" color-readout=".color-editor.color-frame.tone-editor.editbox.readout")"
           R"( contrast-param=".color-editor.color-frame.contrast-slider.slider.ui-param")"
           R"( edit-group-brightness=".color-editor.color-frame.brightness-slider")"
           R"( edit-group-contrast=".color-editor.color-frame.contrast-slider")"
           R"( edit-group-enabled=".color-editor.color-frame.enabled-checkbox")"
           R"( edit-group-opacity=".color-editor.color-frame.opacity-slider")"
           R"( edit-group-tone=".color-editor.color-frame.tone-editor")"
           R"( enabled-checkbox=".color-editor.color-frame.enabled-checkbox.checkbox.button")"
           R"( grad=".color-editor.grad-frame.grad" grad-selector=".color-editor.grad-frame.grad.selector")"
           R"( opacity-param=".color-editor.color-frame.opacity-slider.slider.ui-param")"
           R"( spec=".color-editor.spec-frame.spec" spec-selector=".color-editor.spec-frame.spec.selector")"
           R"( update-timer=".update-timer">)" + extra +
           R"(<ui:update-timer name="update-timer" fps="15"/>)"
           R"(<ui:view name="color-selector" placement="overlay" width="10" height="10">)"
           R"(<ui:textview name="list" font-name="shared::font" is-read-only="true" is-paragraph-selectable="true")"
           R"( separator-char=";" text-source="ui.palette.color-list" selected-paragraph="1" width="10" height="10"/></ui:view>)"
           R"(<ui:view name="color-editor" placement="overlay" width="400" height="300">)"
           R"(<ui:view name="grad-frame" placement="overlay" width="256" height="256" outer-border="L20 T10">)"
           R"(<ui:picture name="grad" placement="overlay" width="256" height="256" is-click-through="true">)"
           R"(<ui:color-fill name="color-fill" placement="overlay" width="256" height="256"/>)"
           R"(<ui:picture name="selector" placement="overlay" width="30" height="30"/></ui:picture></ui:view>)"
           R"(<ui:view name="spec-frame" placement="overlay" width="32" height="256" outer-border="L300 T10">)"
           R"(<ui:picture name="spec" placement="overlay" width="32" height="256">)"
           R"(<ui:picture name="selector" placement="top" width="32" height="512"/></ui:picture></ui:view>)"
           R"(<ui:view name="color-frame" placement="overlay" width="10" height="10">)"
           + sliderXml("brightness", "0") + sliderXml("contrast", "0") + sliderXml("opacity", "1") +
           R"(<ui:view name="enabled-checkbox"><ui:view name="checkbox" checked="0"><ui:button-base name="button"/></ui:view></ui:view>)"
           R"(<ui:view name="tone-editor"><ui:view name="editbox"><ui:readout name="readout" font-name="shared::font" width="60" height="20"/></ui:view></ui:view>)"
           R"(</ui:view></ui:view></ui:color-picker>)";
}

// Loads the picker with its palette and replaces the user and the clock: select() chooses a
// colour, mouse() sends window positions and tick() stands for the update timer. Edits to the
// sliders and pictures stay in the controls until a tick, so tests can look at the state before
// and after it.
class ColorPicker : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The update timer's group ticks only when the test says.
        mUiObjects = kManualTimerGroup;
    }
    void TearDown() override
    {
        // The pass was built on the loaded tree and lends its sectors their bitmaps, so it has to
        // go before the base class takes the trees down.
        mPass.reset();
        ControlFixture::TearDown();
    }
    // The recorder is placed beside the picker and not inside it, at main.recorder, where markup
    // passed in extra can send events to it. The result is false when the tree did not load, so
    // tests wrap the call in ASSERT_TRUE.
    bool loadPicker(const std::string& extra = "")
    {
        mRoot = load(kPalette, R"(width="400" height="300")",
                     pickerXml(extra) + R"(<test:recorder name="recorder"/>)");
        if (!mRoot)
            return false;
        mPicker = find<CColorPicker>(mRoot, "main.picker");
        mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, 400, 300);
        // The palette is computed after the load; the first colour is loaded again as a click would.
        EXPECT_EQ(objecttest::takeFirstLine(mPicker->runEvent("color-index-update")), "");
        // The layout runs after the first colour is loaded, so the areas read by mouse() and the
        // selectors' positions are solved when a test starts.
        mPass->run();
        return mPicker != nullptr;
    }
    // The leading dot makes the path relative to the picker, in the same form as the paths in its
    // attributes.
    CObject* at(const std::string& path) { return mPicker->findObject(CFlexString(("." + path).c_str())); }
    CObject* editor(const std::string& path) { return at("color-editor." + path); }
    CUIParam* slider(const char* name)
    {
        return dynamic_cast<CUIParam*>(editor(std::string("color-frame.") + name + "-slider.slider.ui-param"));
    }
    CDynamicColor* color(const char* name) { return dynamic_cast<CDynamicColor*>(mRoot->findObject(CFlexString(("ui.palette." + std::string(name)).c_str()))); }
    CReadOut* readout() { return dynamic_cast<CReadOut*>(editor("color-frame.tone-editor.editbox.readout")); }
    std::string readoutText() { return readout()->getAttrString("title").toUtf8(); }
    // Paragraphs count from 0 in the order of kPalette: 0 is the heading, 1 Tone, 2 Switch, 3
    // Narrow, 4 Dim and 5 Dark. Moving an entry there shifts the numbers used in the tests.
    void select(int paragraph)
    {
        auto* list = dynamic_cast<CTextView*>(at("color-selector.list"));
        list->getWrapper()->selectParagraph(paragraph);
        // Selecting through the wrapper is followed by the list's event sent by hand, which is
        // what makes the picker load the chosen colour.
        EXPECT_EQ(objecttest::takeFirstLine(list->sendEvent("selected-paragraph-changed")), "");
    }
    // A mouse event at (x, y) of the window, in the picker's pixels as the window sends it.
    std::string mouse(const char* event, double x, double y)
    {
        const CAreaRect& area = mPicker->mArea->getTotalRect();
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x - area.x);
        parameters.valueFor("y").setDouble(y - area.y);
        return objecttest::takeFirstLine(mPicker->runEvent(event, parameters));
    }
    std::string tick() { return objecttest::takeFirstLine(mPicker->runEvent("update-timer")); }
    // The window position of the view's top-left corner after a layout pass; the layout puts
    // borders on whole pixels.
    std::pair<double, double> corner(const std::string& path)
    {
        // The pass is run on each call because a moved selector gets its new area only from the
        // layout. As a side effect the window's bitmap is painted again.
        mPass->run();
        const CAreaRect& area = dynamic_cast<CView*>(editor(path))->mArea->getTotalRect();
        return {area.x, area.y};
    }
    // "opacity/is-hidden" of the view.
    std::string look(const std::string& path)
    {
        const CObject* view = editor(path);
        return std::to_string(view->getAttrInt("opacity")) + "/" + std::to_string(view->getAttrInt("is-hidden"));
    }

    // Both raw pointers refer into the loaded tree and are not deleted here; the render pass is
    // the one member this class owns.
    CView* mRoot = nullptr;
    CColorPicker* mPicker = nullptr;
    std::unique_ptr<testsupport::CTestRenderPass> mPass;
};

TEST_F(ColorPicker, EditableFeaturesDecideWhatTheViewsShow)
{
    ASSERT_TRUE(loadPicker());
    // Paragraph 1: "Tone" (tco).
    EXPECT_EQ(readoutText(), "336699");
    // Each text is in the form of look(), opacity then is-hidden: the first column holds for Tone,
    // the second for Switch. The tone pictures, the tone editor and the sliders are faded by
    // opacity, the two selectors are switched by is-hidden alone, and the brightness slider and
    // the checkbox use both.
    const struct {
        const char* path;
        const char* tco;
        const char* be;
    } views[] = {
        {"grad-frame.grad", "1/0", "0/0"},
        {"spec-frame.spec", "1/0", "0/0"},
        {"grad-frame.grad.selector", "0/0", "0/1"}, // the selectors are only shown or hidden
        {"spec-frame.spec.selector", "0/0", "0/1"},
        {"color-frame.tone-editor", "1/0", "0/0"},
        {"color-frame.contrast-slider", "1/0", "0/0"},
        {"color-frame.opacity-slider", "1/0", "0/0"},
        {"color-frame.brightness-slider", "0/0", "1/1"}, // transparent but shown; hidden behind the checkbox
        {"color-frame.enabled-checkbox", "0/1", "1/0"},
    };
    for (const auto& view : views)
        EXPECT_EQ(look(view.path), view.tco) << view.path;
    // The contrast slider runs against the attribute: a contrast of 0.2 shows as 1 - 0.2 = 0.8.
    // Opacity is shown as it is.
    EXPECT_NEAR(slider("contrast")->getAttrDouble("shared-attribute-value"), 0.8, 1e-12);
    EXPECT_NEAR(slider("opacity")->getAttrDouble("shared-attribute-value"), 0.75, 1e-12);

    select(2); // "Switch" (be)
    for (const auto& view : views)
        EXPECT_EQ(look(view.path), view.be) << view.path;
    EXPECT_EQ(slider("brightness")->getAttrDouble("shared-attribute-value"), 1) << "60 in -5 .. 60";
    // The state is kept in two places, the button's own activity and the checked attribute of the
    // view around it, and loading a colour has to set both.
    EXPECT_TRUE(dynamic_cast<CButton*>(editor("color-frame.enabled-checkbox.checkbox.button"))->isActive());
    EXPECT_EQ(editor("color-frame.enabled-checkbox.checkbox")->getAttrInt("checked"), 1);

    // A heading leaves every view as it was.
    select(0);
    for (const auto& view : views)
        EXPECT_EQ(look(view.path), view.be) << view.path;
    // 808080 is Switch's tone. It was put in the readout although that colour's tone is not
    // editable, and the heading did not clear it.
    EXPECT_EQ(readoutText(), "808080");
}

// A press in the square or the strip is swallowed when the colour's tone is not editable: it
// starts no drag and is not passed on to the view's own commands.
TEST_F(ColorPicker, PressesInTheTonePicturesOfAColourWithoutToneDoNothing)
{
    // The picker's own commands for a press reach the recorder: they show the CView handler ran.
    ASSERT_TRUE(loadPicker(R"(<ui:view-command name="press" on-event="mouse-press" run-event="mouse-press" run-event-target="^recorder"/>)"));
    auto* recorder = dynamic_cast<CEventRecorder*>(mRoot->findObject("main.recorder"));
    select(2); // "Switch": no tone
    const auto gradSelector = corner("grad-frame.grad.selector");
    // The first point is in the square (20 .. 276 across) and the second in the strip (300 ..
    // 332). The move and the release follow so that a drag started by mistake would shift a
    // selector or leave something for the tick to write.
    for (const auto& [x, y] : {std::pair{100.0, 100.0}, {310.0, 100.0}}) {
        EXPECT_EQ(mouse("mouse-press", x, y), "");
        EXPECT_EQ(mouse("mouse-move", x + 20, y + 20), "");
        EXPECT_EQ(mouse("mouse-release", x + 20, y + 20), "");
    }
    EXPECT_TRUE(recorder->take().empty()) << "not even the view's handler";
    EXPECT_EQ(corner("grad-frame.grad.selector"), gradSelector);
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(color("Switch")->getAttrString("tone").toUtf8(), "808080");
    // Outside both pictures the press is the view's.
    EXPECT_EQ(mouse("mouse-press", 5, 290), "");
    // This press lies left of the square and below both pictures. It also proves that the command
    // is wired to the recorder, without which the empty trace above would show nothing.
    EXPECT_EQ(recorder->take(), Trace{"mouse-press"});
}

// Follows one drag from press to release: the moves change the picker's saturation and value and
// its selector, while the readout and the palette wait for the tick.
TEST_F(ColorPicker, ADragInTheSquareWritesOneToneAtTheNextTick)
{
    ASSERT_TRUE(loadPicker());
    // Listening to the readout's title counts how often it is written, which its final text alone
    // could not show.
    auto* recorder = record(mRoot, *readout(), {"title-changed"});
    // The readout 336699 placed the selectors: hue 7/12, saturation 0.667, value 0.6.
    EXPECT_NEAR(mPicker->getSaturation(), 2.0 / 3, 1e-12);
    // 336699 is 51, 102, 153: the value is 153 / 255 = 0.6 and the saturation (153 - 51) / 153 =
    // 2/3. The selector's corner is therefore 20 + 256 x 2/3 - 15 = 175.7 across and 10 + 256 x
    // 0.4 - 15 = 97.4 down, before the rounding.
    EXPECT_NEAR(mPicker->getValue(), 0.6, 1e-12);
    EXPECT_EQ(corner("grad-frame.grad.selector"), (std::pair{176.0, 97.0})) << "175.7, 97.4";
    // Hue 7/12 lies 7/12 of the strip above its bottom: 10 - 149.3.
    EXPECT_EQ(corner("spec-frame.spec.selector").second, -139);

    // Saturation 0.5, value 0.75 at (20 + 128, 10 + 64), then far beyond the square's bottom left.
    EXPECT_EQ(mouse("mouse-press", 148, 74), "");
    // Saturation grows to the right, (148 - 20) / 256 = 0.5, and value grows upwards, 1 - (74 -
    // 10) / 256 = 0.75.
    EXPECT_EQ(mPicker->getSaturation(), 0.5);
    EXPECT_EQ(mPicker->getValue(), 0.75);
    // A drag that began in the square goes on outside it, with both numbers held to 0 .. 1.
    EXPECT_EQ(mouse("mouse-move", -500, 900), "");
    EXPECT_EQ(mPicker->getSaturation(), 0);
    EXPECT_EQ(mPicker->getValue(), 0);
    EXPECT_EQ(corner("grad-frame.grad.selector"), (std::pair{20.0 - 15, 10.0 + 256 - 15})) << "at the corner";
    EXPECT_EQ(mouse("mouse-move", 148, 74), "");
    EXPECT_EQ(readoutText(), "336699") << "moves write nothing";
    EXPECT_TRUE(recorder->take().empty());

    EXPECT_EQ(tick(), "");
    // Hue colour of 7/12: (0, 0.5, 1); at s 0.5, v 0.75: 0.75 x 255 x (0.5, 0.75, 1) = 95.6, 143.4, 191.3.
    const std::string expected = "608fbf";
    // The three channels round to 96, 143 and 191, which are 60, 8f and bf in hex.
    EXPECT_EQ(readoutText(), expected);
    EXPECT_EQ(recorder->take(), Trace{"title-changed"}) << "one readout text for the moves";
    EXPECT_EQ(color("Tone")->getAttrString("tone").toUtf8(), expected);
    EXPECT_EQ(tick(), "");
    EXPECT_TRUE(recorder->take().empty()) << "nothing more to write";
    EXPECT_EQ(mouse("mouse-release", 148, 74), "");
    EXPECT_EQ(mouse("mouse-move", 30, 20), "");
    EXPECT_EQ(mPicker->getSaturation(), 0.5) << "the release ended the drag";

    // The top-left corner is white whatever the hue.
    EXPECT_EQ(mouse("mouse-press", 20, 10), "");
    // This point gives saturation 0 and value 1. The press alone was enough for an edit: it is
    // still written by the tick that comes after the release.
    EXPECT_EQ(mouse("mouse-release", 20, 10), "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(readoutText(), "ffffff");
}

// The strip sets the hue at once, and the new hue colour goes to the fill with the next render
// pass, without waiting for a tick.
TEST_F(ColorPicker, TheHueStripRecoloursTheFill)
{
    ASSERT_TRUE(loadPicker());
    // A quarter down the strip: hue 0.75, the colour (0.5, 0, 1).
    EXPECT_EQ(mouse("mouse-press", 310, 10 + 64), "");
    // The hue is 1 - 64 / 256 = 0.75, halfway between blue at 4/6 and magenta at 5/6, so red is at
    // one half.
    EXPECT_NEAR(mPicker->getHueColor()[0], 0.5, 1e-12);
    EXPECT_EQ(mPicker->getHueColor()[1], 0);
    EXPECT_EQ(mPicker->getHueColor()[2], 1);
    EXPECT_NEAR(corner("spec-frame.spec.selector").second, 10 - 256 * 0.75, 1e-9);
    // The fill paints the top of its table; a table built the same way from (128, 0, 255) is the judge.
    CColor judge;
    // 128 is the rounded 0.5 x 255 = 127.5 of the hue colour's red channel.
    judge.buildGradient(128, 0, 255, 0.5, 1.0, 0);
    // Entries are four bytes long, so this is entry 255 of the table.
    const std::uint8_t* top = judge.getTable() + 4 * 255;
    const CLinearBitmap& bitmap = mPass->windowBitmap();
    // corner() has just run the pass, so the bitmap already shows the new hue. The bytes lie blue
    // first, which is why index 2 is compared with red. The pointer is kept and read again after
    // the later passes.
    const std::uint8_t* pixel = bitmap.getPixels() + 200 * bitmap.getStride() + 4 * 100; // inside the square
    EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2]}), (std::array{top[0], top[1], top[2]}));
    EXPECT_EQ(pixel[2], 128);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[0], 255);
    // Dragged above the strip: hue 1, red again; the fill follows.
    EXPECT_EQ(mouse("mouse-move", 310, -40), "");
    EXPECT_EQ(mouse("mouse-release", 310, -40), "");
    // The position is held to the strip's top, hue 1, whose colour is the same pure red as hue 0,
    // but the selector stays at the top end.
    EXPECT_EQ(mPicker->getHueColor()[0], 1);
    EXPECT_EQ(corner("spec-frame.spec.selector").second, 10 - 256);
    EXPECT_EQ(tick(), "");
    mPass->run();
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
}

// Each tick carries the controls over to the chosen colour, limited to the features it lists as
// editable. The slider attributes are set directly here, as a drag of the slider would leave them.
TEST_F(ColorPicker, TicksWriteTheSlidersAndTheCheckbox)
{
    ASSERT_TRUE(loadPicker());
    CDynamicColor* tone = color("Tone");
    // Contrast 0.2 shows 0.8; the slider at 0.3 writes 0.7. Opacity follows its slider.
    ASSERT_EQ(objecttest::takeFirstLine(slider("contrast")->setSharedValue(0.3)), "");
    ASSERT_EQ(objecttest::takeFirstLine(slider("opacity")->setSharedValue(0.25)), "");
    // This slider is moved on purpose although Tone does not list brightness, to show that the
    // tick skips it.
    ASSERT_EQ(objecttest::takeFirstLine(slider("brightness")->setSharedValue(1)), "");
    EXPECT_NEAR(tone->getAttrDouble("contrast"), 0.2, 1e-12) << "until the tick";
    EXPECT_EQ(tick(), "");
    EXPECT_NEAR(tone->getAttrDouble("contrast"), 0.7, 1e-12);
    EXPECT_NEAR(tone->getAttrDouble("opacity"), 0.25, 1e-12);
    EXPECT_EQ(tone->getAttrDouble("brightness"), 0) << "brightness is not editable here";

    select(2); // "Switch", brightness 60 in -5 .. 60, checked
    CDynamicColor* onOff = color("Switch");
    auto* checkbox = dynamic_cast<CButton*>(editor("color-frame.enabled-checkbox.checkbox.button"));
    // Switching off writes the minimum of the editable range, -5, and switching on writes its
    // maximum, 60. Neither state restores an earlier brightness.
    ASSERT_EQ(objecttest::takeFirstLine(checkbox->setAttrInt("is-active", 0, true)), "");
    EXPECT_EQ(onOff->getAttrDouble("brightness"), 60);
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(onOff->getAttrDouble("brightness"), -5);
    ASSERT_EQ(objecttest::takeFirstLine(checkbox->setAttrInt("is-active", 1, true)), "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(onOff->getAttrDouble("brightness"), 60);
    // 0.3 of -5 .. 60 is 14.5: written as 15.
    ASSERT_EQ(objecttest::takeFirstLine(slider("brightness")->setSharedValue(0.3)), "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(onOff->getAttrString("brightness").toUtf8(), "15");

    // An empty range shows 0 and writes its minimum.
    select(3);
    EXPECT_EQ(slider("brightness")->getAttrDouble("shared-attribute-value"), 0);
    // Any slider position gives the same result here: 10 + 0.8 x (10 - 10) = 10.
    ASSERT_EQ(objecttest::takeFirstLine(slider("brightness")->setSharedValue(0.8)), "");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(color("Narrow")->getAttrDouble("brightness"), 10);
}

// Loading a colour sets the same controls a user would touch, so the picker has to tell its own
// changes from edits. Otherwise merely browsing the list would overwrite brightnesses at the next
// tick.
TEST_F(ColorPicker, ChoosingAColourChangesNothingInIt)
{
    ASSERT_TRUE(loadPicker());
    // "Tone" is off (brightness 0), "Dim" on: the checkbox's change of state is no edit, so the
    // tick leaves Dim's brightness as it is instead of raising it to the range's end.
    select(4);
    // The checkbox shows whether the brightness is above zero: 5 counts as on, while 0 and -10
    // count as off. If the change from off to on were taken for an edit, the tick would write 25.
    EXPECT_TRUE(dynamic_cast<CButton*>(editor("color-frame.enabled-checkbox.checkbox.button"))->isActive());
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(color("Dim")->getAttrDouble("brightness"), 5);
    select(5);
    EXPECT_FALSE(dynamic_cast<CButton*>(editor("color-frame.enabled-checkbox.checkbox.button"))->isActive());
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(color("Dark")->getAttrDouble("brightness"), -10) << "not the range's minimum, -25";
}

// Text typed in the readout goes straight to the tone attribute when text-changed arrives, with no
// tick in between.
TEST_F(ColorPicker, ATypedColourIsWrittenAtOnceAndLiterally)
{
    ASSERT_TRUE(loadPicker());
    const auto gradSelector = corner("grad-frame.grad.selector");
    // The second text looks like an expression that reads Switch's tone. It has to arrive as the
    // characters typed; if it were evaluated, Tone would hold 808080 instead.
    for (const char* typed : {"ff8000", "{*/ui.palette.Switch tone}"}) {
        ASSERT_EQ(objecttest::takeFirstLine(readout()->setAttrLiteral("title", typed, true)), "");
        ASSERT_EQ(objecttest::takeFirstLine(readout()->sendEvent("text-changed")), "");
        EXPECT_EQ(color("Tone")->getAttrString("tone").toUtf8(), typed) << "never expanded";
    }
    EXPECT_EQ(corner("grad-frame.grad.selector"), gradSelector) << "the selectors stay";
}

// The chosen colour can disappear from the palette while an edit is waiting. The tick then has
// nothing to write to: it reports no error and leaves a line in the log.
TEST_F(ColorPicker, ATickWithoutTheColourOnlyLogs)
{
    ASSERT_TRUE(loadPicker());
    // The press makes sure that there is an edit to write, and it comes before the colour is
    // destroyed.
    EXPECT_EQ(mouse("mouse-press", 100, 100), "");
    CObject::destroyObject(color("Tone"));
    // The recorder starts after the destruction, so the lines it takes come from the tick.
    testsupport::DebugLogRecorder log;
    EXPECT_EQ(tick(), "");
    const std::vector<std::string> lines = log.take();
    // The message is searched for among the lines, so other log output from the tick does not fail
    // the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "target null // " + mPicker->getFullName().toUtf8()), lines.end());
}

// The editor as the data set builds it, in place in a window: every path of the picker finds its
// view, and a press in the square shows its colour at the next tick.
TEST_F(ColorPicker, TheDataSetsEditorBindsEveryView)
{
    CView* root = load(kPalette, R"(width="800" height="400")", withoutRenderer(dataSetTemplate("ui:uicolor-editor")));
    ASSERT_NE(root, nullptr);
    // With both attributes off, the editor is created as an ordinary child of the loaded window
    // and the one render pass covers it.
    CAttrMap assignments;
    for (const char* name : {"is-root-view", "is-popup-window"})
        assignments.valueFor(name).setText("false");
    // The recorder has to exist before createChild, because paths that find nothing may be logged
    // while the tree is being built.
    testsupport::DebugLogRecorder log;
    CObject* made = nullptr;
    ASSERT_EQ(objecttest::takeFirstLine(root->createChild(made, "ui:uicolor-editor", "editor", true, &assignments, nullptr)), "");
    auto* picker = find<CColorPicker>(root, "main.editor.picker");
    ASSERT_NE(picker, nullptr);
    // This pass is local, so it ends with the test body, ahead of TearDown and the trees it refers
    // to.
    testsupport::CTestRenderPass pass(*root, 800, 400);
    pass.run();
    // The list shows every entry of the palette's list: the heading and the five colours.
    auto* list = find<CTextView>(root, "main.editor.picker.color-selector.list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getWrapper()->getParagraphCount(), 6);
    ASSERT_EQ(objecttest::takeFirstLine(picker->runEvent("color-index-update")), "");
    for (const std::string& line : log.take()) {
        EXPECT_EQ(line.find("Target object not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("NULL pointer"), std::string::npos) << line;
    }
    auto* readout = find<CReadOut>(root, "main.editor.picker.color-editor.color-frame.tone-editor.editbox.readout");
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->getAttrString("title").toUtf8(), "336699");
    // The strip's bottom (hue 0, red), then the square's top-right corner (saturation and value 1).
    const CAreaRect& own = picker->mArea->getTotalRect();
    // dx and dy are fractions of the view's area, which keeps the test free of the data set's
    // actual positions and sizes. The areas are in window coordinates, so the picker's own corner
    // is subtracted to get the pixels its mouse events use.
    auto click = [&](const char* view, double dx, double dy) {
        const CAreaRect& area =
            find<CView>(root, ("main.editor.picker.color-editor." + std::string(view)).c_str())->mArea->getTotalRect();
        CAttrMap point;
        point.valueFor("x").setDouble(area.x + dx * area.width - own.x);
        point.valueFor("y").setDouble(area.y + dy * area.height - own.y);
        EXPECT_EQ(objecttest::takeFirstLine(picker->runEvent("mouse-press", point)), "");
        EXPECT_EQ(objecttest::takeFirstLine(picker->runEvent("mouse-release", point)), "");
    };
    // The hue has to be set first: the loaded tone 336699 has hue 7/12, and the square's corner
    // alone would give 0080ff. Both clicks are then written together by the single tick.
    click("spec-frame.spec", 0.5, 1);
    click("grad-frame.grad", 1, 0);
    ASSERT_EQ(objecttest::takeFirstLine(picker->runEvent("update-timer")), "");
    EXPECT_EQ(readout->getAttrString("title").toUtf8(), "ff0000");
}

} // namespace
} // namespace controltest
