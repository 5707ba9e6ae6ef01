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

constexpr int kWidth = 200, kHeight = 120;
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
        build("<ui:window-drag name=\"main\" is-root-view=\"true\" is-window-draggable=\"true\" width=\"" +
                  std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                  "\" window-alignment=\"center\">" +
                  rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") + "</ui:window-drag>",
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
    EXPECT_EQ(x0, (kScreenWidth - kWidth) / 2);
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
        return getWindowRect(WindowHandle(window->mWindowHandle), rect) && rect.x == kScreenWidth - kWidth;
    })) << "the window stayed at x " << rect.x;
    EXPECT_EQ(rect.y, int(y0));
    EXPECT_TRUE(pumpUntil([&] { return actual(*window, "x") == kScreenWidth - kWidth; }))
        << "actual-x stayed at " << actual(*window, "x");
    EXPECT_EQ(actual(*window, "y"), y0);
}

} // namespace
} // namespace qlx
