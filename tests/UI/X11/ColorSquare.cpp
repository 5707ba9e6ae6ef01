// The colour editor's saturation/value square and hue strip in a window of the program's renderer on
// the test's own Xvfb, built as the editor's template builds them from the generator's image set:
// the hue's fill, the white gradient over it, the black one over both, and the spectrum beside.
// Read back with XGetImage, every pixel is compared with the colour the HSV model gives at its
// centre, worked out here by the textbook sector formula (saturation left to right, value bottom to
// top, hue from 1 at the strip's top to 0 at its bottom).
#include "Core/Streams/ResourceMap.h"
#include "Platform/DisplayConnection.h"
#include "Platform/NativeWindow.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CWindowClass.h"
#include "XvfbServer.h"

#include "../Windows/SharedDataFixture.h"
#include "support/PngFile.h"

#include "XTestInput.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kWidth = 330, kHeight = 276, kSide = 256;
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

class ColorSquare : public SharedDataFixture, protected test::CXTestInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        SharedDataFixture::SetUp();
        ASSERT_EQ(takeFirstLine(CWindowClass::instance().init("Colour square test ")), "");
        // The generator's image set, from the embedded resources.
        registerResources();
        CObject* sets = nullptr;
        CObject* picker = nullptr;
        ASSERT_EQ(takeFirstLine(shared().addChild(sets, "core:object", "is", false)), "");
        ASSERT_EQ(takeFirstLine(sets->addChild(picker, "imageset", "colorpicker", false)), "");
        ASSERT_EQ(takeFirstLine(picker->setAttrText("file", "../../../Gfx/Imagesets/colorpicker.is", true)), "");
    }
    void TearDown() override
    {
        SharedDataFixture::TearDown();
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        server.stop();
    }

    test::CXvfbServer server;
};

TEST_F(ColorSquare, SquareAndStripShowTheHsvModel)
{
    // The data set's colours of the gradients.
    mPaletteColors = testsupport::paletteColor("GradWhite", "ffffff") + testsupport::paletteColor("GradBlack", "000000");
    const std::string picture = "image-set=\"shared::is.colorpicker\" pic-alignment-h=\"left\" pic-alignment-v=\"top\" "
                                "width=\"256\" height=\"256\" ";
    build("<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
          std::to_string(kHeight) + "\" window-alignment=\"center\">" +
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
        const std::vector<uint32_t> shown = readPixels(native, kWidth, kHeight);
        ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
        EXPECT_TRUE(testsupport::writePng(std::string(ZENTROVA_BINARY_DIR) + "/colour-square-" +
                                              std::to_string(int(hue * 100)) + ".png",
                                          kWidth, kHeight, shown));
        // The hue's own bytes stand for the fill, as the picker rounds them.
        const double base[3] = {(hueColour >> 16) / 255.0, (hueColour >> 8 & 255) / 255.0, (hueColour & 255) / 255.0};
        // The gradients are scaled down from the generator's 512 pixels; within the filter's reach
        // of the square's edges (4 pixels) its ringing is clipped at white and black.
        int worst[2] = {}, worstX[2] = {}, worstY[2] = {};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double s = (x + 0.5) / kSide, v = 1 - (y + 0.5) / kSide;
                const uint32_t pixel = shown[size_t(kSquareY + y) * kWidth + kSquareX + x];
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
                << shown[size_t(kSquareY + worstY[edge]) * kWidth + kSquareX + worstX[edge]];
    }

    // The strip: its rows from hue 1 down to 0, the same across its width.
    const std::vector<uint32_t> shown = readPixels(native, kWidth, kHeight);
    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
    int worst = 0, worstY = 0;
    for (int y = 0; y < kSide; ++y) {
        const std::array<double, 3> expected = hsvToRgb(1 - (y + 0.5) / kSide, 1, 1);
        for (int x = 0; x < kStripWidth; ++x) {
            const uint32_t pixel = shown[size_t(kSquareY + y) * kWidth + kStripX + x];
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
                        << shown[size_t(kSquareY + worstY) * kWidth + kStripX];
}

} // namespace
} // namespace qlx
