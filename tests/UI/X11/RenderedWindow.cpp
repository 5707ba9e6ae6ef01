// A window of the program's renderer on the test's own Xvfb: views that fill their area with a
// colour of their own, rendered and painted, read back from the server with XGetImage, equal pixel
// for pixel to the picture their laid-out areas give, at pixel factors 1 and 2, put through a
// shared segment and as plain XPutImage. The picture is saved as a PNG in the build folder.
#include "BuildPaths.h"
#include "Platform/BitmapSurface.h"
#include "Platform/MessageLoop.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CSectorMap.h"

#include "X11WindowFixture.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/UnprivilegedChild.h"

#include "Core/System/CWorkerThreadPool.h"

#include "support/XlibUtilities.h"

#include <chrono>
#include <map>
#include <sys/resource.h>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

const std::map<std::string, uint32_t> kFills = {
    {"main", 0x203040}, {"a", 0xD02010}, {"b", 0x10E040}, {"c", 0x4060F0}, {"d", 0xF0F0F0}};

// Fills its part of each sector with the colour of its name, opaque; traces its pointer events.
class CFillView : public CProbeView {
public:
    static inline uint32_t sFillChange = 0; // xor-ed into every fill, to tell passes apart
    static inline std::map<CView*, int> sPrepareCounts;

    bool prepareDraw() override
    {
        ++sPrepareCounts[this];
        return true;
    }
    void draw(CSector& sector) override
    {
        CFlexString name;
        getShortName(name);
        const uint32_t colour = kFills.at(text(name)) ^ sFillChange;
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

class RenderedWindow : public X11WindowFixture, public ::testing::WithParamInterface<RenderCase> {
protected:
    void SetUp() override
    {
        CBitmapSurface::setSharedMemoryAllowed(GetParam().isSharedMemory);
        CFillView::sFillChange = 0;
        X11WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!CCreatorRegistry::global().find("test:fill-view")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator("test:fill-view", createObject<CFillView>,
                                                                               CView::registerHandlers)),
                      "");
        }
    }
    void TearDown() override
    {
        X11WindowFixture::TearDown();
        CBitmapSurface::setSharedMemoryAllowed(true);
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
                picture[size_t(y) * size_t(width) + size_t(x)] = kFills.at(text(name)) ^ CFillView::sFillChange;
        for (CObject* child : view.getChildren())
            if (auto* childView = dynamic_cast<CView*>(child))
                paintAreas(*childView, pixelFactor, width, picture);
    }

    // The test's window of width x height: a root with nested views (by default unplaced, at the
    // corners of their parents' inner borders), opened and painted once.
    CWindowRenderer* openPainted(int width, int height,
                                 const std::string& views =
                                     "<test:fill-view name=\"a\" width=\"100\" height=\"60\" inner-border=\"L30 T20\">"
                                     "<test:fill-view name=\"b\" width=\"40\" height=\"20\"/></test:fill-view>"
                                     "<test:fill-view name=\"c\" width=\"50\" height=\"30\" inner-border=\"L10 T14\">"
                                     "<test:fill-view name=\"d\" width=\"4\" height=\"2\"/></test:fill-view>",
                                 const std::string& rootAttributes = "inner-border=\"L20 T10\"")
    {
        const std::string renderer = rendererXml(
            false, "ui:window-renderer",
            std::string("is-main-window=\"true\" is-retina-mode=\"") + (GetParam().isRetina ? "true" : "false") + "\"");
        build("<test:fill-view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(width) +
              "\" height=\"" + std::to_string(height) + "\" window-alignment=\"center\" " + rootAttributes + ">" +
              renderer + views + "</test:fill-view>");
        CWindowRenderer* window = find<CWindowRenderer>("ui.main.window");
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        EXPECT_TRUE(window->mIsWindowOpen);
        EXPECT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
        pumpUntil([] { return false; }, 100);
        return window;
    }
    // The picture of the window's areas, width x height pixels of that many bitmap pixels each.
    std::vector<uint32_t> areaPicture(CWindowRenderer& window, int width, int height, double pixelSize)
    {
        std::vector<uint32_t> picture(size_t(width) * size_t(height), 0);
        paintAreas(*window.mRootView, pixelSize, width, picture);
        return picture;
    }
    // The window bitmap's pixels, 0xRRGGBB.
    static std::vector<uint32_t> bitmapPixels(CWindowRenderer& window)
    {
        const CLinearBitmap& bitmap = window.mRootView->mSectorMap->mWindowBitmap;
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < bitmap.getHeight(); ++y)
            for (int32_t x = 0; x < bitmap.getWidth(); ++x) {
                const uint8_t* pixel = bitmap.pixelAt(x, y);
                pixels.push_back(uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0]);
            }
        return pixels;
    }
};

TEST_P(RenderedWindow, ReadsBackAsTheAreasGive)
{
    const RenderCase& testCase = GetParam();
    constexpr int kWidth = 240, kHeight = 160;
    CWindowRenderer* window = openPainted(kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->mRootView->mArea->getScaleRecord()[0], testCase.isRetina ? 2.0 : 1.0);

    const uint64_t nativeId = getWindowNativeId(WindowHandle(window->mWindowHandle));
    const std::vector<uint32_t> shown = readWindow(nativeId, kWidth, kHeight);
    ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
    const std::vector<uint32_t> picture = areaPicture(*window, kWidth, kHeight, window->mRootView->mArea->getScaleRecord()[0]);
    const std::string name = std::string(testCase.isRetina ? "j2" : "j1") + (testCase.isSharedMemory ? "-shm" : "-put");
    EXPECT_TRUE(
        testsupport::writePng(buildpaths::binaryPath("/rendered-window-" + name + ".png"), kWidth, kHeight, shown));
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

namespace qlx {
namespace {

using RenderedWindowPass = RenderedWindow;

TEST_P(RenderedWindowPass, EachViewIsPreparedOncePerPass)
{
    CWindowRenderer* window = openPainted(1200, 800);
    ASSERT_NE(window, nullptr);
    CFillView::sPrepareCounts.clear();
    window->mRootView->invalidate();
    ASSERT_EQ(takeFirstLine(window->renderWindow(false)), "");
    // The root spans every sector, the others one or two; each is prepared once all the same.
    ASSERT_GT(window->mRootView->mSectorMap->mColumnCount * window->mRootView->mSectorMap->mRowCount, 4);
    EXPECT_EQ(CFillView::sPrepareCounts[window->mRootView], 1);
    for (const auto& [view, count] : CFillView::sPrepareCounts)
        EXPECT_EQ(count, 1) << text(view->getFullName());
}

// A worker thread that cannot start (the user may start no more processes) leaves its sectors to
// the threads that did: the whole pass is drawn.
TEST_P(RenderedWindowPass, AWorkerThatCannotStartLeavesItsSectorsToTheOthers)
{
    const int width = 1200, height = 800;
    CWindowRenderer* window = openPainted(width, height);
    ASSERT_NE(window, nullptr);
    const int32_t bitmapWidth = window->mRootView->mSectorMap->mWindowBitmap.getWidth();
    const int32_t bitmapHeight = window->mRootView->mSectorMap->mWindowBitmap.getHeight();
    // The child has the calling thread alone (the parent's idle workers are not there) and shares
    // the parent's display connection, which it must leave without replies to wait for.
    CWorkerThreadPool::destroyFreeThreads();
    window->mRootView->mSectorMap->mWindowBitmap.flush();
    testsupport::TempFolder folder("render-threads", testsupport::EFolderUsers::anyUser);
    testsupport::runUnprivileged(folder, [&] {
        const rlimit none{0, 0};
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0);
        CWindowRenderer::sWorkerLimitOverride = 4;
        CFillView::sFillChange = 0x010101;
        window->mRootView->invalidate();
        EXPECT_EQ(takeFirstLine(window->renderWindow(false)), "");
        EXPECT_TRUE(bitmapPixels(*window) == areaPicture(*window, bitmapWidth, bitmapHeight, 1.0))
            << "sectors were left undrawn";
        EXPECT_FALSE(mLog.take().empty()) << "the failed start was not logged";
    });
}

// At pixel factor 2 the redrawn part of the window is the view's rectangle in screen pixels.
TEST_P(RenderedWindowPass, InvalidatedPartIsTheRedrawnViewInScreenPixels)
{
    CWindowRenderer* window = openPainted(240, 160);
    ASSERT_NE(window, nullptr);
    const auto handle = WindowHandle(window->mWindowHandle);
    CPixelRect rect;
    EXPECT_FALSE(getUpdateRect(handle, rect));
    CView* c = find<CView>("ui.main.c");
    ASSERT_NE(c, nullptr);
    c->invalidate();
    ASSERT_EQ(takeFirstLine(window->renderWindow(true)), "");
    ASSERT_TRUE(getUpdateRect(handle, rect));
    const double j = window->mRootView->mArea->getScaleRecord()[0];
    const CAreaRect& clip = c->mArea->getClipRect();
    EXPECT_EQ(rect.x, int(clip.x / j));
    EXPECT_EQ(rect.y, int(clip.y / j));
    EXPECT_EQ(rect.width, int(clip.width / j));
    EXPECT_EQ(rect.height, int(clip.height / j));
}

INSTANTIATE_TEST_SUITE_P(PixelFactors, RenderedWindowPass,
                         ::testing::Values(RenderCase{false, false}, RenderCase{true, false}),
                         [](const auto& info) { return std::string(info.param.isRetina ? "J2" : "J1"); });

} // namespace
} // namespace qlx

namespace qlx {
namespace {

// Real pointer input from XTest on views of a window opened through the program's renderer: each
// reaches exactly the view under it, in that view's bitmap pixels.
class RenderedWindowInput : public RenderedWindow {
protected:
    // The screen point dx, dy screen pixels into view path's area (rounded up to a whole pixel).
    std::pair<int, int> screenPoint(const std::string& path, int dx, int dy)
    {
        const CViewArea& area = *find<CView>("ui." + path)->mArea;
        return {int(mWindow->mWindowOriginX) + int(std::ceil(area.getValue(varX) / mPixelFactor)) + dx,
                int(mWindow->mWindowOriginY) + int(std::ceil(area.getValue(varY) / mPixelFactor)) + dy};
    }
    // The trace line of view path's event at that screen point: its position from the area's corner
    // in bitmap pixels, then the extras the probe writes.
    std::string line(const std::string& path, const char* event, std::pair<int, int> point, const char* extras = "")
    {
        const CViewArea& area = *find<CView>("ui." + path)->mArea;
        char text[160];
        std::snprintf(text, sizeof text, "%s:%s@%g,%g%s", path.substr(path.rfind('.') + 1).c_str(), event,
                      (point.first - mWindow->mWindowOriginX) * mPixelFactor - area.getValue(varX),
                      (point.second - mWindow->mWindowOriginY) * mPixelFactor - area.getValue(varY), extras);
        return text;
    }
    // The pointer events (not the enter and exit ones) until count have come.
    std::vector<std::string> waitForPointer(size_t count)
    {
        std::vector<std::string> events;
        pumpUntil([&] {
            for (const std::string& line : CProbeView::trace)
                if (line.find('@') != std::string::npos || line.find(":mouse-cancel") != std::string::npos)
                    events.push_back(line);
            CProbeView::trace.clear();
            return events.size() >= count;
        });
        return events;
    }
    void moveTo(std::pair<int, int> point) { movePointer(point.first, point.second); }

    void SetUp() override
    {
        RenderedWindow::SetUp();
        // "a" on the left holding "b", "c" the rest holding the tiny "d".
        mWindow = openPainted(240, 160,
                              "<test:fill-view name=\"a\" placement=\"left\" width=\"100\" height=\"100%\">"
                              "<test:fill-view name=\"b\" placement=\"overlay\" width=\"40\" height=\"20\" "
                              "outer-border=\"L30 T20\"/></test:fill-view>"
                              "<test:fill-view name=\"c\" placement=\"full\" width=\"100%\" height=\"100%\">"
                              "<test:fill-view name=\"d\" placement=\"overlay\" width=\"4\" height=\"2\" "
                              "outer-border=\"L10 T14\"/></test:fill-view>",
                              "");
        ASSERT_NE(mWindow, nullptr);
        mPixelFactor = mWindow->mRootView->mArea->getScaleRecord()[0];
        CProbeView::trace.clear();
    }

    CWindowRenderer* mWindow = nullptr;
    double mPixelFactor = 1;
};

using Lines = std::vector<std::string>;

TEST_P(RenderedWindowInput, MovesAndClicksReachTheViewUnderThePointer)
{
    const auto b = screenPoint("main.a.b", 3, 2), d = screenPoint("main.c.d", 1, 0), a = screenPoint("main.a", 2, 1);
    moveTo(b);
    EXPECT_EQ(waitForPointer(1), Lines{line("main.a.b", "mouse-move", b)});
    click(Button1);
    EXPECT_EQ(waitForPointer(2), (Lines{line("main.a.b", "mouse-press", b), line("main.a.b", "mouse-release", b)}));
    // The smallest view, one screen pixel into it, and its parent's corner beside it.
    moveTo(d);
    click(Button3);
    EXPECT_EQ(waitForPointer(3), (Lines{line("main.c.d", "mouse-move", d), line("main.c.d", "mouse-press-r", d),
                                        line("main.c.d", "mouse-release-r", d)}));
    moveTo(a);
    click(Button1);
    click(Button1);
    EXPECT_EQ(waitForPointer(5),
              (Lines{line("main.a", "mouse-move", a), line("main.a", "mouse-press", a), line("main.a", "mouse-release", a),
                     line("main.a", "mouse-press", a, " double"), line("main.a", "mouse-release", a)}));
}

TEST_P(RenderedWindowInput, WheelAndExtraButtonReachTheViewUnderThePointer)
{
    const auto c = screenPoint("main.c", 4, 3);
    moveTo(c);
    click(Button4);
    click(Button5);
    button(8, true);
    button(8, false);
    EXPECT_EQ(waitForPointer(5),
              (Lines{line("main.c", "mouse-move", c), line("main.c", "mouse-wheel", c, " delta=1"),
                     line("main.c", "mouse-wheel", c, " delta=-1"), line("main.c", "mouse-xbutton-press", c, " xbutton=2"),
                     line("main.c", "mouse-xbutton-release", c, " xbutton=2")}));
}

TEST_P(RenderedWindowInput, APressKeepsThePointerOutsideTheWindow)
{
    const auto b = screenPoint("main.a.b", 1, 1);
    const std::pair<int, int> outside{int(mWindow->mWindowOriginX) - 30, int(mWindow->mWindowOriginY) + 300};
    // A plain view: the release outside cancels its press.
    moveTo(b);
    button(Button1, true);
    moveTo(outside);
    button(Button1, false);
    EXPECT_EQ(waitForPointer(3), (Lines{line("main.a.b", "mouse-move", b), line("main.a.b", "mouse-press", b), "b:mouse-cancel"}));
    // An intercepting one hears the moves beyond the window and the release there (pressed at
    // another point: no double click).
    find<CView>("ui.main.a.b")->mIsIntercepting = true;
    const auto b2 = screenPoint("main.a.b", 12, 6);
    moveTo(b2);
    button(Button1, true);
    moveTo(outside);
    button(Button1, false);
    EXPECT_EQ(waitForPointer(4),
              (Lines{line("main.a.b", "mouse-move", b2), line("main.a.b", "mouse-press", b2),
                     line("main.a.b", "mouse-move", outside, " button=L"), line("main.a.b", "mouse-release", outside)}));
    EXPECT_EQ(getCapture(), WindowHandle::none);
}

// A window that opens under a pointer at rest shows what lies there without waiting for a move, and
// that look is no move of the user's.
TEST_P(RenderedWindowInput, AnOpeningWindowLooksUnderThePointer)
{
    const auto c = screenPoint("main.c", 2, 2);
    sharedData()->getHIDInfo().mCursorX = c.first;
    sharedData()->getHIDInfo().mCursorY = c.second;
    mWindow->mHasMouseMoved = false;
    ASSERT_EQ(takeFirstLine(mWindow->runEvent("content-ready")), "");
    const Lines expected{line("main.c", "mouse-move", c), "c:mouse-enter", "main:mouse-enter", "main:mouse-top-exit",
                         "c:mouse-enter-top"};
    EXPECT_EQ(CProbeView::trace, expected);
    EXPECT_FALSE(mWindow->mHasMouseMoved);
}

INSTANTIATE_TEST_SUITE_P(PixelFactors, RenderedWindowInput,
                         ::testing::Values(RenderCase{false, true}, RenderCase{true, true}),
                         [](const auto& info) { return std::string(info.param.isRetina ? "J2" : "J1"); });

} // namespace
} // namespace qlx
