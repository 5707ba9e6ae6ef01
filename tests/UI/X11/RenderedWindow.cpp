// A window of the program's renderer on the test's own Xvfb: views that fill their area with a
// colour of their own, rendered and painted, read back from the server with XGetImage, equal pixel
// for pixel to the picture their laid-out areas give, at pixel factors 1 and 2, put through a
// shared segment and as plain XPutImage. The picture is saved as a PNG in the build folder.
#include "Platform/BitmapSurface.h"
#include "Platform/DisplayConnection.h"
#include "Platform/MessageLoop.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CWindowClass.h"
#include "XvfbServer.h"

#include "../Windows/SharedDataFixture.h"
#include "support/PngFile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <map>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

const std::map<std::string, uint32_t> kFills = {
    {"main", 0x203040}, {"a", 0xD02010}, {"b", 0x10E040}, {"c", 0x4060F0}, {"d", 0xF0F0F0}};

// Fills its part of each sector with the colour of its name, opaque.
class CFillView : public CView {
public:
    void draw(CSector& sector) override
    {
        CFlexString name;
        getShortName(name);
        const uint32_t colour = kFills.at(text(name));
        const CIntRect& rect = sector.mDrawRect;
        for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
            for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
                uint8_t* pixel = sector.mTarget->pixelAt(x, y);
                pixel[0] = uint8_t(colour), pixel[1] = uint8_t(colour >> 8), pixel[2] = uint8_t(colour >> 16);
                pixel[3] = 0xFF;
            }
    }
};

struct RenderCase {
    bool isRetina;
    bool isSharedMemory;
};

class RenderedWindow : public SharedDataFixture, public ::testing::WithParamInterface<RenderCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        CBitmapSurface::setSharedMemoryAllowed(GetParam().isSharedMemory);
        SharedDataFixture::SetUp();
        ASSERT_EQ(takeFirstLine(CWindowClass::instance().init("Rendered window test ")), "");
        if (!CCreatorRegistry::global().find("test:fill-view")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator("test:fill-view", createObject<CFillView>,
                                                                               CView::registerHandlers)),
                      "");
        }
    }
    void TearDown() override
    {
        SharedDataFixture::TearDown();
        CBitmapSurface::setSharedMemoryAllowed(true);
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        server.stop();
    }

    bool pumpUntil(const std::function<bool()>& isDone, int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!isDone()) {
            pumpMessages();
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The window's pixels as the server holds them, 0xRRGGBB.
    std::vector<uint32_t> readWindow(uint64_t nativeId, int width, int height)
    {
        XSync(peer, False);
        XImage* image = XGetImage(peer, Window(nativeId), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // The picture the areas give: every view over its parent, later siblings over earlier ones,
    // in screen pixels (bitmap pixels / pixel factor).
    void paintAreas(CView& view, double pixelFactor, int width, std::vector<uint32_t>& picture)
    {
        CFlexString name;
        view.getShortName(name);
        const CAreaRect& clip = view.mArea->getClipRect();
        const auto left = int(clip.x / pixelFactor), top = int(clip.y / pixelFactor);
        const auto right = int((clip.x + clip.width) / pixelFactor), bottom = int((clip.y + clip.height) / pixelFactor);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                picture[size_t(y) * size_t(width) + size_t(x)] = kFills.at(text(name));
        for (CObject* child : view.getChildren())
            if (auto* childView = dynamic_cast<CView*>(child))
                paintAreas(*childView, pixelFactor, width, picture);
    }

    test::CXvfbServer server;
    Display* peer = nullptr;
};

TEST_P(RenderedWindow, ReadsBackAsTheAreasGive)
{
    const RenderCase& testCase = GetParam();
    constexpr int kWidth = 240, kHeight = 160;
    const std::string renderer =
        rendererXml(false, "ui:window-renderer",
                    std::string("is-main-window=\"true\" is-retina-mode=\"") + (testCase.isRetina ? "true" : "false") + "\"");
    build("<test:fill-view name=\"main\" is-root-view=\"true\" width=\"240\" height=\"160\" window-alignment=\"center\" "
          "inner-border=\"L20 T10\">" + renderer +
          "<test:fill-view name=\"a\" width=\"100\" height=\"60\" inner-border=\"L30 T20\">"
          "<test:fill-view name=\"b\" width=\"40\" height=\"20\"/></test:fill-view>"
          "<test:fill-view name=\"c\" width=\"50\" height=\"30\" inner-border=\"L10 T14\">"
          "<test:fill-view name=\"d\" width=\"4\" height=\"2\"/></test:fill-view>"
          "</test:fill-view>");
    CWindowRenderer* window = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->mIsWindowOpen);
    const double pixelFactor = window->mRootView->mArea->getScaleRecord()[0];
    ASSERT_EQ(pixelFactor, testCase.isRetina ? 2.0 : 1.0);
    ASSERT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
    pumpUntil([] { return false; }, 100);

    const uint64_t nativeId = getWindowNativeId(WindowHandle(window->mWindowHandle));
    const std::vector<uint32_t> shown = readWindow(nativeId, kWidth, kHeight);
    ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
    std::vector<uint32_t> picture(shown.size(), 0);
    paintAreas(*window->mRootView, pixelFactor, kWidth, picture);
    const std::string name = std::string(testCase.isRetina ? "j2" : "j1") + (testCase.isSharedMemory ? "-shm" : "-put");
    EXPECT_TRUE(testsupport::writePng(std::string(ZENTROVA_BINARY_DIR) + "/rendered-window-" + name + ".png", kWidth,
                                      kHeight, shown));
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            if (shown[at] != picture[at] && ++differing <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << shown[at] << " for " << picture[at];
        }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(PixelFactorsAndPuts, RenderedWindow,
                         ::testing::Values(RenderCase{false, true}, RenderCase{false, false}, RenderCase{true, true},
                                           RenderCase{true, false}),
                         [](const auto& info) {
                             return std::string(info.param.isRetina ? "J2" : "J1") +
                                    (info.param.isSharedMemory ? "Shm" : "PutImage");
                         });

} // namespace
} // namespace qlx
