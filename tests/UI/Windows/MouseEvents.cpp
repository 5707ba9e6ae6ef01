// Mouse messages of a window through the window procedure, without a display: the view each point
// hits, the press, release, cancel, move and wheel events in that view's pixels, the capture of a
// press, the enter and exit events on the way, and the open popup closed by a press outside it.
#include "Platform/WindowMessages.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowProc.h"

#include "SharedDataFixture.h"

#include <algorithm>

namespace shareddatatest {
namespace {

using Trace = std::vector<std::string>;

intptr_t unusedProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

constexpr int kOriginX = 50, kOriginY = 40; // the window's top-left corner on the screen
constexpr int kWidth = 300, kHeight = 200;

constexpr uintptr_t withHigh(uint16_t high, uintptr_t low) { return (uintptr_t(high) << 16) | low; }

// main: "left" (100 wide: "under" filling it, "over" 40 x 40 above it, "ghost" hidden above both)
// and "right" (the rest: "wide", 400 wide but cut to "right", and the disabled "off" 30 x 30 at the
// bottom).
const char* const kViews =
    "<test:probe-view name=\"left\" placement=\"left\" width=\"100\" height=\"100%\">"
    "<test:probe-view name=\"under\" placement=\"overlay\" width=\"100%\" height=\"100%\"/>"
    "<test:probe-view name=\"over\" placement=\"overlay\" width=\"40\" height=\"40\" outer-border=\"L60\"/>"
    "<test:probe-view name=\"ghost\" placement=\"overlay\" width=\"100%\" height=\"100%\" is-hidden=\"true\"/></test:probe-view>"
    "<test:probe-view name=\"right\" placement=\"full\" width=\"100%\" height=\"100%\">"
    "<test:probe-view name=\"wide\" placement=\"overlay\" width=\"400\" height=\"40\" outer-border=\"L-50\"/>"
    "<test:probe-view name=\"off\" placement=\"overlay\" width=\"30\" height=\"30\" outer-border=\"L10 T160\" "
    "is-disabled=\"true\"/></test:probe-view>";

// A window that opens no native window: there is no display.
class CHeadlessRenderer : public CProbeRenderer {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CProbeRenderer::registerHandlers(table);
        table.addEvent<&CHeadlessRenderer::onContentReady>("content-ready");
    }
    CErrorChain* onContentReady() override { return nullptr; }
};

class MouseEvents : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        if (!CCreatorRegistry::global().find("test:headless-renderer")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator(
                          "test:headless-renderer", createObject<CHeadlessRenderer>, CHeadlessRenderer::registerHandlers)),
                      "");
        }
        ASSERT_EQ(createMessageWindow(unusedProc, mHandle), 0);
    }
    void TearDown() override
    {
        destroyWindow(mHandle);
        SharedDataFixture::TearDown();
    }

    // The window "main" with the views given, laid out and filed in its sector map as an open
    // window's are, at (kOriginX, kOriginY) on the screen.
    void open(const std::string& views = kViews, const std::string& rootAttributes = "")
    {
        build(windowXml("main", "width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" " + rootAttributes, views, "test:headless-renderer"));
        CView* root = view("main");
        ASSERT_NE(root, nullptr);
        root->mSectorMap->resize(root, kWidth, kHeight, 1);
        mWindow = window("main");
        mWindow->mWindowOriginX = kOriginX;
        mWindow->mWindowOriginY = kOriginY;
    }

    // The window pixel (x, y) of view path, from its area's top-left corner, on the screen.
    std::pair<int, int> at(const std::string& path, double x, double y) const
    {
        const CViewArea& area = *view(path)->mArea;
        return {kOriginX + int(area.getValue(varX) + x), kOriginY + int(area.getValue(varY) + y)};
    }

    // Sends one message at a screen point (the message window has no rectangle: its client pixels
    // are screen pixels); the trace it caused.
    Trace send(uint32_t message, uintptr_t wParam, std::pair<int, int> point, CWindowRenderer* target = nullptr)
    {
        CProbeView::trace.clear();
        intptr_t result = 0;
        EXPECT_EQ(takeFirstLine(handleWindowMessage(mHandle, message, wParam, makePointParam(point.first, point.second),
                                                    target ? target : mWindow, result)),
                  "");
        return std::exchange(CProbeView::trace, {});
    }
    // The same without the mouse-over events.
    Trace sendPointer(uint32_t message, uintptr_t wParam, std::pair<int, int> point)
    {
        Trace events = send(message, wParam, point);
        std::erase_if(events, [](const std::string& line) {
            return line.find(":mouse-enter") != std::string::npos || line.find(":mouse-exit") != std::string::npos ||
                   line.find(":mouse-top-exit") != std::string::npos;
        });
        return events;
    }
    Trace click(std::pair<int, int> point)
    {
        Trace events = sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, point);
        const Trace release = sendPointer(WM_LBUTTONUP, 0, point);
        events.insert(events.end(), release.begin(), release.end());
        return events;
    }

    WindowHandle mHandle = WindowHandle::none;
    CWindowRenderer* mWindow = nullptr;
};

TEST_F(MouseEvents, EachPointReachesTheTopmostVisibleViewInItsPixels)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        const char* name;
        std::pair<int, int> point;
        Trace events;
    } cases[] = {
        {"the later sibling above the earlier", at("main.left.over", 10, 5),
         {"over:mouse-press@10,5", "over:mouse-release@10,5"}},
        {"the earlier sibling where the later is not", at("main.left.under", 60, 90),
         {"under:mouse-press@60,90", "under:mouse-release@60,90"}},
        {"a view reaching beyond its parent, inside it", at("main.right", 20, 10),
         {"wide:mouse-press@70,10", "wide:mouse-release@70,10"}},
        {"the part cut off by its parent belongs to what lies below", at("main.left", 97, 10),
         {"over:mouse-press@37,10", "over:mouse-release@37,10"}},
        {"a hidden view above: the one below", at("main.left", 20, 20),
         {"under:mouse-press@20,20", "under:mouse-release@20,20"}},
        {"a disabled view takes the click and hears nothing", at("main.right.off", 5, 5), {}},
        {"the parent beside its children", at("main.right", 20, 100),
         {"right:mouse-press@20,100", "right:mouse-release@20,100"}},
        {"left of the window", {kOriginX - 1, kOriginY + 10}, {}},
        {"on the right edge", {kOriginX + kWidth, kOriginY + 10}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(click(testCase.point), testCase.events);
        EXPECT_EQ(sharedData()->mPressedButton, '?') << "the release ended the press";
        EXPECT_TRUE(sharedData()->getPressedViewName().isEmpty());
    }
}

} // namespace
} // namespace shareddatatest
