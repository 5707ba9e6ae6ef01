// A test of the X11 layer: an Xvfb of its own (with a window manager when the test asks for one),
// the layer's display connection, a second connection of the test (XTest input, reading back what
// was drawn) and one shown window of a recording class.
#pragma once

#include "Platform/DisplayConnection.h"
#include "Platform/NativeWindow.h"
#include "Platform/WindowMessages.h"
#include "TempFolder.h"
#include "WindowManagerServer.h"
#include "XvfbServer.h"

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "WindowManagerProbes.h"
#include "XTestInput.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace qlx::test {

inline std::vector<CWindowMessage> gReceived;
inline intptr_t gMouseActivateAnswer = MA_ACTIVATE;
inline std::vector<CPixelRect> gPaintRects; // the update rectangle of each WM_PAINT

inline intptr_t recordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    gReceived.push_back({window, message, wParam, lParam});
    if (message == WM_MOUSEACTIVATE)
        return gMouseActivateAnswer;
    if (message == WM_PAINT) {
        CPixelRect rect;
        getUpdateRect(window, rect);
        gPaintRects.push_back(rect);
    }
    return defaultWindowProc(window, message, wParam, lParam);
}

class X11Fixture : public ::testing::Test, protected CXTestInput {
protected:
    static constexpr const char* kClassName = "x11 test UIWindow";
    static constexpr int kWindowX = 100, kWindowY = 80, kWindowWidth = 320, kWindowHeight = 200;

    void SetUp() override
    {
        const std::string failure = server.start();
        ASSERT_EQ(failure, "") << "the X11 tests need Xvfb";
        if (isWindowManaged) {
            ASSERT_EQ(manager.start(server.displayName(), managerFolder.path().string()), "")
                << "the managed-window tests need openbox";
        }
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        gReceived.clear();
        gPaintRects.clear();
        gMouseActivateAnswer = MA_ACTIVATE;
        const int code = registerWindowClass({kClassName, recordingProc, CS_DBLCLKS | CS_OWNDC, ECursorShape::arrow});
        ASSERT_TRUE(code == 0 || code == EEXIST);
        window = openWindow({}, true);
        ASSERT_NE(window, WindowHandle::none);
    }

    void TearDown() override
    {
        setKeyboardHook(nullptr);
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        manager.stop();
        server.stop();
    }

    // A window at the fixture's place, shown; waits for its focus when it is to have it.
    WindowHandle openWindow(CNativeWindowParams params, bool waitForFocus)
    {
        params.className = kClassName;
        if (params.width == 1 && params.height == 1) {
            params.x = kWindowX, params.y = kWindowY, params.width = kWindowWidth, params.height = kWindowHeight;
        }
        WindowHandle created;
        if (createNativeWindow(params, created).isFailure())
            return WindowHandle::none;
        showWindow(created, waitForFocus ? EShowCommand::show : EShowCommand::showNoActivate);
        // Mapped once its first exposure came.
        EXPECT_TRUE(pumpUntil([&] {
            for (const CWindowMessage& message : gReceived)
                if (message.window == created && message.message == WM_PAINT)
                    return !waitForFocus || getFocus() == created;
            return false;
        }));
        return created;
    }

    // Dispatches what comes until the condition holds (true) or the time is over (false).
    bool pumpUntil(const std::function<bool()>& isDone, int timeoutMs = 3000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            CWindowMessage message;
            while (peekMessage(message))
                dispatchMessage(message);
            if (isDone())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (peerEvents)
                peerEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void pumpFor(int milliseconds)
    {
        pumpUntil([] { return false; }, milliseconds);
    }

    // The messages of one kind (or any of several) received so far.
    std::vector<CWindowMessage> received(std::initializer_list<uint32_t> kinds) const
    {
        std::vector<CWindowMessage> found;
        for (const CWindowMessage& message : gReceived)
            for (const uint32_t kind : kinds)
                if (message.message == kind)
                    found.push_back(message);
        return found;
    }


    CXvfbServer server;
    bool isWindowManaged = false; // set before SetUp: openbox manages the display
    CWindowManagerServer manager;
    testsupport::TempFolder managerFolder{"x11-window-manager"};
    WindowHandle window = WindowHandle::none;
    std::function<void()> peerEvents; // runs between pumps (a test's own X client)
};

} // namespace qlx::test
