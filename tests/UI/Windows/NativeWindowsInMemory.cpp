// The window layer's seam without a display: while a test sets windows in memory, the layer's
// functions make, show, move, paint and destroy windows there as the renderer uses them, and the
// pixels a bitmap surface puts land in the window they were put on; with the real backend back,
// windows need the display again.
#include "Platform/BitmapSurface.h"
#include "Platform/NativeWindow.h"
#include "Platform/WindowMessages.h"

#include "support/FakeNativeWindows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qlx {
namespace {

constexpr const char* kClassName = "memory windows test";

std::vector<uint32_t> gMessages;

intptr_t recordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    gMessages.push_back(message);
    return defaultWindowProc(window, message, wParam, lParam);
}

void dispatchWaitingMessages()
{
    CWindowMessage message;
    while (peekMessage(message))
        dispatchMessage(message);
}

class NativeWindowsInMemory : public testing::Test {
protected:
    void SetUp() override
    {
        const int code = registerWindowClass({kClassName, recordingProc, CS_OWNDC, ECursorShape::arrow});
        ASSERT_TRUE(code == 0 || code == kErrorClassExists);
        gMessages.clear();
    }
    void TearDown() override
    {
        dispatchWaitingMessages();
        gMessages.clear();
    }

    // The messages that came up for the windows, in order.
    static std::vector<uint32_t> takeMessages()
    {
        dispatchWaitingMessages();
        return std::move(gMessages);
    }

    CFakeNativeWindows windows;
};

TEST_F(NativeWindowsInMemory, AWindowIsMadeShownPaintedMovedAndDestroyedInMemory)
{
    WindowHandle window = WindowHandle::none;
    {
        const CScopedService<INativeWindows> inMemory(windows);
        CNativeWindowParams params;
        params.className = kClassName;
        params.title = "Memory";
        params.x = 30, params.y = 40, params.width = 8, params.height = 4;
        ASSERT_FALSE(createNativeWindow(params, window).isFailure());
        const CFakeNativeWindows::CWindow* made = windows.find(window);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->title, "Memory");
        EXPECT_FALSE(made->isVisible);
        CPixelRect rect;
        ASSERT_TRUE(getWindowRect(window, rect));
        EXPECT_EQ((std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}), (std::vector<int32_t>{30, 40, 8, 4}));

        // Shown, it takes the focus and asks to be painted whole.
        showWindow(window, EShowCommand::show);
        EXPECT_TRUE(made->isVisible);
        EXPECT_EQ(getFocus(), window);
        EXPECT_EQ(takeMessages(), (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT}));
        invalidateWindowRect(window, nullptr);
        CPixelRect update;
        uint64_t drawable = 0;
        ASSERT_TRUE(beginPaint(window, update, drawable));
        EXPECT_EQ(update.width * update.height, 32);

        // A surface's pixels reach the window clipped to it, stretched ones nearest to their source.
        CBitmapSurface surface;
        CBitmapSurface::EStage stage;
        ASSERT_FALSE(surface.resize(4, 2, stage).isFailure());
        EXPECT_FALSE(surface.isShared());
        const uint32_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::memcpy(surface.pixels(), source, sizeof source);
        surface.put(drawable, 0, 0, 4, 2, 6, 3);
        surface.stretchPut(drawable, 0, 0, 2, 1, 0, 0, 4, 2);
        surface.flush();
        endPaint(window);
        EXPECT_FALSE(getUpdateRect(window, update));
        const std::vector<uint32_t> expected{1, 1, 2, 2, 0, 0, 0, 0, //
                                             1, 1, 2, 2, 0, 0, 0, 0, //
                                             0, 0, 0, 0, 0, 0, 0, 0, //
                                             0, 0, 0, 0, 0, 0, 1, 2};
        EXPECT_EQ(made->pixels, expected);

        // A new size clears the window and asks for it whole again; a move alone keeps it.
        moveWindow(window, {50, 60, 8, 4});
        EXPECT_EQ(made->pixels, expected);
        moveWindow(window, {50, 60, 6, 3});
        ASSERT_TRUE(getWindowRect(window, rect));
        EXPECT_EQ((std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}), (std::vector<int32_t>{50, 60, 6, 3}));
        EXPECT_EQ(made->pixels, std::vector<uint32_t>(18, 0u));
        EXPECT_EQ(takeMessages(), std::vector<uint32_t>{WM_PAINT});

        setCapture(window);
        EXPECT_EQ(getCapture(), window);
        destroyNativeWindow(window);
        EXPECT_EQ(windows.find(window), nullptr);
        EXPECT_EQ(getCapture(), WindowHandle::none);
        EXPECT_EQ(getFocus(), WindowHandle::none);
        EXPECT_EQ(postMessage(window, WM_USER, 0, 0), EBADF);
    }
    // The real backend again: without a display no window opens, and none lands in memory.
    CNativeWindowParams params;
    params.className = kClassName;
    EXPECT_EQ(createNativeWindow(params, window).code, ENXIO);
    EXPECT_EQ(windows.windowCount(), 0u);
}

TEST_F(NativeWindowsInMemory, RefusesWhatTheDisplayRefuses)
{
    const CScopedService<INativeWindows> inMemory(windows);
    const struct {
        const char* what;
        const char* className;
        int32_t width;
        uint64_t host;
        int error;
    } cases[] = {
        {"no width", kClassName, 0, 0, EINVAL},
        {"a host window that does not exist", kClassName, 10, 99, EINVAL},
        {"a class nobody registered", "no such class", 10, 0, ENOENT},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        CNativeWindowParams params;
        params.className = testCase.className;
        params.width = testCase.width;
        params.hostNativeId = testCase.host;
        WindowHandle window = WindowHandle::none;
        EXPECT_EQ(createNativeWindow(params, window).code, testCase.error);
        EXPECT_EQ(window, WindowHandle::none);
        EXPECT_EQ(windows.windowCount(), 0u);
    }
}

} // namespace
} // namespace qlx
