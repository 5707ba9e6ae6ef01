// The colour editor in a window of the program's renderer on the test's own Xvfb. Its
// saturation/value square and hue strip, built as the editor's template builds them from the
// generator's image set (the hue's fill, the white gradient over it, the black one over both, and
// the spectrum beside), read back with XGetImage: every pixel is compared with the colour the HSV
// model gives at its centre, worked out here by the textbook sector formula (saturation left to
// right, value bottom to top, hue from 1 at the strip's top to 0 at its bottom). Then the editor of
// the data set dragged in with XTest: its web-colour box shows the hex of the point let go, as
// FreeType and pixman draw it (TextWindowFixture.h).
#include "BuildPaths.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CColorPicker.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Resources/CFontObject.h"

#include "FrameReference.h"
#include "TextWindowFixture.h"
#include "support/DataSetTemplate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kPickerWidth = 330, kPickerHeight = 276, kSide = 256;
constexpr int kSquareX = 10, kSquareY = 10, kStripX = 286, kStripWidth = 32;

// Red, green, blue in 0..1 of hue h (0..1), saturation s and value v.
std::array<double, 3> hsvToRgb(double h, double s, double v)
{
    const double sector = std::fmod(h * 6, 6);
    const int i = int(sector);
    const double f = sector - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

uint32_t packed(const std::array<double, 3>& rgb)
{
    uint32_t pixel = 0;
    for (double channel : rgb)
        pixel = pixel << 8 | uint32_t(std::lround(255 * channel));
    return pixel;
}

using ColorSquare = TextWindowFixture;

TEST_F(ColorSquare, SquareAndStripShowTheHsvModel)
{
    addImageSet("colorpicker");
    // The data set's colours of the gradients.
    mPaletteColors = testsupport::paletteColor("GradWhite", "ffffff") + testsupport::paletteColor("GradBlack", "000000");
    const std::string picture = "image-set=\"shared::is.colorpicker\" pic-alignment-h=\"left\" pic-alignment-v=\"top\" "
                                "width=\"256\" height=\"256\" ";
    build("<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(kPickerWidth) + "\" height=\"" +
          std::to_string(kPickerHeight) + "\" window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<ui:picture name=\"grad\" placement=\"overlay\" outer-border=\"L" + std::to_string(kSquareX) + " T" +
          std::to_string(kSquareY) + "\" " + picture +
          "image-set-range=\"GradWhite\" color=\"GradWhite\" is-tiling-y=\"true\">"
          "<ui:picture name=\"black\" placement=\"overlay\" " + picture +
          "image-set-range=\"GradBlack\" color=\"GradBlack\" is-tiling-x=\"true\"/>"
          "<ui:color-fill name=\"fill\" placement=\"overlay\" width=\"256\" height=\"256\" z-index=\"-1 ^\"/>"
          "</ui:picture>"
          "<ui:picture name=\"spec\" placement=\"overlay\" outer-border=\"L" + std::to_string(kStripX) + " T" +
          std::to_string(kSquareY) + "\" width=\"32\" height=\"256\" image-set=\"shared::is.colorpicker\" "
          "image-set-range=\"Spectrum\" pic-alignment-v=\"top\"/>"
          "</ui:view>");
    auto* window = find<CWindowRenderer>("ui.main.window");
    auto* fill = find<CColorFill>("ui.main.grad.fill");
    ASSERT_TRUE(window && fill);
    ASSERT_TRUE(window->mIsWindowOpen);
    ASSERT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
    const Window native = Window(getWindowNativeId(WindowHandle(window->mWindowHandle)));

    // Hues at and between the spectrum's corners, as the picker builds its fill from a hue.
    for (const double hue : {0.0, 0.1, 1.0 / 3, 0.55, 0.8}) {
        const uint32_t hueColour = packed(hsvToRgb(hue, 1, 1));
        fill->getColor().buildGradient(int(hueColour >> 16), int(hueColour >> 8 & 255), int(hueColour & 255), 0.5, 1.0, 0);
        fill->invalidate();
        ASSERT_EQ(takeFirstLine(window->renderWindow(true)), "");
        pumpUntil([] { return false; }, 200);
        const std::vector<uint32_t> shown = readPixels(native, kPickerWidth, kPickerHeight);
        ASSERT_EQ(shown.size(), size_t(kPickerWidth) * kPickerHeight);
        EXPECT_TRUE(
            testsupport::writePng(buildpaths::binaryPath("/colour-square-" + std::to_string(int(hue * 100)) + ".png"),
                                  kPickerWidth, kPickerHeight, shown));
        // The hue's own bytes stand for the fill, as the picker rounds them.
        const double base[3] = {(hueColour >> 16) / 255.0, (hueColour >> 8 & 255) / 255.0, (hueColour & 255) / 255.0};
        // The gradients are scaled down from the generator's 512 pixels; within the filter's reach
        // of the square's edges (4 pixels) its ringing is clipped at white and black.
        int worst[2] = {}, worstX[2] = {}, worstY[2] = {};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double s = (x + 0.5) / kSide, v = 1 - (y + 0.5) / kSide;
                const uint32_t pixel = shown[size_t(kSquareY + y) * kPickerWidth + kSquareX + x];
                const int edge = std::min({x, y, kSide - 1 - x, kSide - 1 - y}) < 4 ? 1 : 0;
                for (int channel = 0; channel < 3; ++channel) {
                    const double expected = 255 * v * (1 - s * (1 - base[channel]));
                    const int difference = int(std::lround(std::fabs((pixel >> (16 - 8 * channel) & 255) - expected)));
                    if (difference > worst[edge])
                        worst[edge] = difference, worstX[edge] = x, worstY[edge] = y;
                }
            }
        for (int edge : {0, 1})
            EXPECT_LE(worst[edge], edge ? 6 : 3)
                << "hue " << hue << (edge ? " at the edges" : " inside") << ": worst at " << worstX[edge] << ","
                << worstY[edge] << std::hex << " shown "
                << shown[size_t(kSquareY + worstY[edge]) * kPickerWidth + kSquareX + worstX[edge]];
    }

    // The strip: its rows from hue 1 down to 0, the same across its width.
    const std::vector<uint32_t> shown = readPixels(native, kPickerWidth, kPickerHeight);
    ASSERT_EQ(shown.size(), size_t(kPickerWidth) * kPickerHeight);
    int worst = 0, worstY = 0;
    for (int y = 0; y < kSide; ++y) {
        const std::array<double, 3> expected = hsvToRgb(1 - (y + 0.5) / kSide, 1, 1);
        for (int x = 0; x < kStripWidth; ++x) {
            const uint32_t pixel = shown[size_t(kSquareY + y) * kPickerWidth + kStripX + x];
            for (int channel = 0; channel < 3; ++channel) {
                const int difference =
                    int(std::lround(std::fabs((pixel >> (16 - 8 * channel) & 255) - 255 * expected[size_t(channel)])));
                if (difference > worst)
                    worst = difference, worstY = y;
            }
        }
    }
    // A row spans 6 of 255 levels of a changing channel: within one row's step.
    EXPECT_LE(worst, 6) << "worst at row " << worstY << std::hex << " shown "
                        << shown[size_t(kSquareY + worstY) * kPickerWidth + kStripX];
}

// The data set's colour editor (its list, square, strip and boxes) in a root view at display scale
// 2, editing "Tone" (336699: hue 7/12): a press in the square, a drag out of it and back, and the
// release at saturation 0.5, value 0.75 show 608fbf in the web-colour box at the editor's next
// tick, in the box's frame and text colour.
TEST_F(ColorSquare, ADragInTheSquareShowsItsHexInTheWebColourBox)
{
    for (const char* set : {"colorpicker", "editbox", "csurface", "checkbox", "button", "scroller"})
        addImageSet(set);
    mPaletteColors = R"(<core:object name="heading" title="Heading"/>)" +
                     testsupport::paletteColor("Tone", "336699", R"(title="Tone" editable-features="tco")") +
                     testsupport::paletteColor("Panel", "5a5d62") + testsupport::paletteColor("EditText", "ffffff") +
                     testsupport::paletteColor("GradWhite", "ffffff") + testsupport::paletteColor("GradBlack", "000000");
    const std::string editor = testsupport::dataSetTemplate("ui:uicolor-editor", true);
    const std::size_t start = editor.find("<ui:color-picker"), end = editor.find("</ui:color-picker>");
    ASSERT_NE(end, std::string::npos);
    // The editor's area inside its window's border and title.
    constexpr int kEditorWidth = 716, kEditorHeight = 276;
    build("<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(kEditorWidth) + "\" height=\"" +
              std::to_string(kEditorHeight) + "\" window-alignment=\"center\">" +
              rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
              editor.substr(start, end + std::strlen("</ui:color-picker>") - start) + "</ui:view>",
          "", "core:timer");
    mIsClockAdvancedByPumps = true; // the editor's update timer ticks on the fake clock
    auto* window = find<CWindowRenderer>("ui.main.window");
    auto* picker = find<CColorPicker>("ui.main.picker");
    auto* grad = find<CView>("ui.main.picker.color-editor.grad-frame.grad");
    auto* frame = find<CFrame>("ui.main.picker.color-editor.color-frame.tone-editor.editbox");
    auto* readout = find<CReadOut>("ui.main.picker.color-editor.color-frame.tone-editor.editbox.readout");
    ASSERT_TRUE(window && picker && grad && frame && readout);
    ASSERT_TRUE(window->mIsWindowOpen);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
    ASSERT_EQ(takeFirstLine(window->updateVisualScale(false)), "");
    // Grown at its place, the window reaches past the screen's right edge: XGetImage reads only
    // what lies on the screen.
    XMoveWindow(peer, Window(getWindowNativeId(WindowHandle(window->mWindowHandle))), 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
    settle();
    ASSERT_EQ(readout->getAttrString("title").toUtf8(), "336699");

    const CAreaRect square = grad->mArea->getTotalRect();
    ASSERT_EQ(square.width, 256 * kScale);
    pointAt(*grad, 40, 400);
    button(Button1, true);
    settle(100);
    pointAt(*grad, -300, square.height + 300);
    pointAt(*grad, square.width / 2, square.height / 4);
    button(Button1, false);
    const std::array<double, 3> rgb = hsvToRgb(7.0 / 12, 0.5, 0.75);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", packed(rgb));
    ASSERT_EQ(std::string(hex), "608fbf");
    EXPECT_TRUE(pumpUntil([&] { return readout->getAttrString("title").toUtf8() == hex; }, 3000))
        << "the box holds " << readout->getAttrString("title").toUtf8();
    settle();
    const CPicture shown = readWindow(*window);
    ASSERT_EQ(shown.pixels.size(), size_t(kEditorWidth * kScale) * size_t(kEditorHeight * kScale));

    // The box's frame in "Panel", then the text centred in the box (the frame's inner border holds
    // it), on FreeType's own width and the font's line height.
    CReference picture = startReference(shown.width, shown.height, 0);
    const CImageSet* set = imageSet("editbox");
    ASSERT_NE(set, nullptr);
    test::drawFrameReference(picture.image, *frame, *set, 0, *find<CDynamicPalette>("ui.palette")->findColor("Panel", 0));
    const CFont* font = dynamic_cast<CFontObject*>(shared().findObject("font.base"))->getFont(CFontObject::kRegular);
    ASSERT_NE(font, nullptr);
    const CAreaRect& area = readout->mArea->getTotalRect();
    const double lineHeight = (font->getAscent() + font->getDescent()) * kScale;
    const double top = area.y + (area.height - lineHeight) / 2;
    drawGlyphs(picture, std::round(area.x + (area.width - testsupport::glyphLineWidth(face, hex)) / 2),
               int(std::round(top + font->getAscent() * kScale)), hex, paletteRgb("EditText"));
    EXPECT_EQ(compare(shown, toPicture(picture), {frame->mArea->getClipRect()}, "colour-editor-web-colour"), 0);
}

} // namespace
} // namespace qlx
