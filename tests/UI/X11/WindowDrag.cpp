// A draggable window of the program's renderer on the test's own Xvfb, dragged with XTest as a user
// would: it moves exactly by the pointer's way, whatever path the pointer took.
#include "Platform/NativeWindow.h"
#include "UI/Controls/CWinDrag.h"

#include "X11WindowFixture.h"

#include <chrono>
#include <thread>
#include <vector>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kDragWindowWidth = 200, kDragWindowHeight = 120;
constexpr int kScreenWidth = 1920; // the server's screen

class WindowDrag : public X11WindowFixture {
protected:
    void SetUp() override
    {
        mIsClockAdvancedByPumps = true; // the interval timers (the window's position timer) run on the fake clock
        X11WindowFixture::SetUp();
    }

    // The window, centred and painted, with its real timers (the position is read back by one).
    CWindowRenderer* openWindow()
    {
        build("<ui:window-drag name=\"main\" is-root-view=\"true\" is-window-draggable=\"true\" width=\""
                  + std::to_string(kDragWindowWidth) + "\" height=\"" + std::to_string(kDragWindowHeight)
                  + "\" window-alignment=\"center\">"
                  + rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") + "</ui:window-drag>",
              "", "core:timer");
        CWindowRenderer* window = find<CWindowRenderer>("ui.main.window");
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        EXPECT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
        return window;
    }
    static double actual(CWindowRenderer& window, const char* axis)
    {
        return window.getAttrDouble(axis[0] == 'x' ? "actual-x" : "actual-y");
    }
    // Presses the left button at (x, y) on the screen, moves the pointer along the points and
    // releases it at the last one.
    void drag(int x, int y, const std::vector<std::pair<int, int>>& path)
    {
        movePointer(x, y);
        pumpUntil([] { return false; }, 50);
        button(1, true);
        pumpUntil([] { return false; }, 50);
        for (const auto& [px, py] : path) {
            movePointer(px, py);
            pumpUntil([] { return false; }, 50);
        }
        button(1, false);
    }
};

TEST_F(WindowDrag, MovesExactlyByThePointersWay)
{
    CWindowRenderer* window = openWindow();
    ASSERT_NE(window, nullptr);
    const double x0 = actual(*window, "x"), y0 = actual(*window, "y");
    EXPECT_EQ(x0, (kScreenWidth - kDragWindowWidth) / 2);
    const int pressX = int(x0) + 40, pressY = int(y0) + 30;
    drag(pressX, pressY, {{pressX + 6, pressY + 4}, {pressX + 15, pressY - 10}});
    EXPECT_TRUE(pumpUntil([&] { return actual(*window, "x") == x0 + 15 && actual(*window, "y") == y0 - 10; }))
        << actual(*window, "x") - x0 << ", " << actual(*window, "y") - y0;
    // Still there once the release's pull-in has had its position update.
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(actual(*window, "x"), x0 + 15);
    EXPECT_EQ(actual(*window, "y"), y0 - 10);
}

TEST_F(WindowDrag, AWindowDraggedMostlyOffTheScreenComesBackOnRelease)
{
    CWindowRenderer* window = openWindow();
    ASSERT_NE(window, nullptr);
    const double x0 = actual(*window, "x"), y0 = actual(*window, "y");
    // Held 5 pixels inside its left edge and taken to the screen's last column, the pointer running
    // ahead of the window beyond its edge: 194 of its 200 pixels lie beyond the screen's right edge
    // when the button comes up.
    const int pressX = int(x0) + 5, pressY = int(y0) + 30;
    drag(pressX, pressY, {{pressX + 50, pressY}, {pressX + 150, pressY}, {pressX + 400, pressY}, {kScreenWidth - 1, pressY}});
    // The native window comes back to the right edge, and the position attributes follow it.
    CPixelRect rect;
    EXPECT_TRUE(pumpUntil([&] {
        return getWindowRect(WindowHandle(window->mWindowHandle), rect) && rect.x == kScreenWidth - kDragWindowWidth;
    })) << "the window stayed at x "
        << rect.x;
    EXPECT_EQ(rect.y, int(y0));
    EXPECT_TRUE(pumpUntil([&] { return actual(*window, "x") == kScreenWidth - kDragWindowWidth; }))
        << "actual-x stayed at " << actual(*window, "x");
    EXPECT_EQ(actual(*window, "y"), y0);
}

// A popup opened centred at the window it came from leaves that place with a drag and stays where
// it was put, also when it is placed again afterwards (as a change of its size places it).
TEST_F(WindowDrag, APopupCentredAtItsWindowStaysWhereItIsDragged)
{
    build("<template name=\"test:centred-popup\" tag=\"ui:window-drag\" is-root-view=\"true\" is-popup-window=\"true\" "
          "is-modal-window=\"true\" is-window-centered-at-parent=\"true\" is-window-draggable=\"true\" "
          "window-alignment=\"center\" width=\"120\" height=\"60\">"
              + rendererXml(true, "ui:window-renderer")
              + "</template><ui:window-drag name=\"main\" is-root-view=\"true\" width=\""
              + std::to_string(kDragWindowWidth) + "\" height=\"" + std::to_string(kDragWindowHeight)
              + "\" window-alignment=\"center\">" + rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"")
              + "<ui:view name=\"opener\" placement=\"top\" width=\"50\" height=\"20\"/></ui:window-drag>",
          "", "core:timer");
    CWindowRenderer* main = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return main->mIsPainted; })) << "no paint came";
    CAttrMap toggle;
    toggle.valueFor("popup-tag").setText("test:centred-popup");
    ASSERT_EQ(takeFirstLine(find<CView>("ui.main.opener")->runEvent("popup-toggle", toggle)), "");
    CWindowRenderer* popup = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (popup = sharedData()->getPopupWindow()) && popup->mIsPainted; }));
    pumpUntil([] { return false; }, 300);
    const double x0 = actual(*popup, "x"), y0 = actual(*popup, "y");
    EXPECT_EQ(x0, actual(*main, "x") + (kDragWindowWidth - 120) / 2);
    drag(int(x0) + 20, int(y0) + 20, {{int(x0) + 30, int(y0) + 25}, {int(x0) + 45, int(y0) + 5}});
    EXPECT_TRUE(pumpUntil([&] { return actual(*popup, "x") == x0 + 25 && actual(*popup, "y") == y0 - 15; }))
        << actual(*popup, "x") - x0 << ", " << actual(*popup, "y") - y0;
    ASSERT_EQ(takeFirstLine(popup->runEvent("update-window-bounds")), "");
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(actual(*popup, "x"), x0 + 25);
    EXPECT_EQ(actual(*popup, "y"), y0 - 15);
}

} // namespace
} // namespace qlx
