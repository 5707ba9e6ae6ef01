// Input on a window of the program's own class, from XTest on the test's own Xvfb, as the events
// its renderer gets: clicks and double clicks at exact screen points, the wheel, the extra button,
// and keys through the keyboard hook (Ctrl+A, Left, a key held down).
#include "Platform/DisplayConnection.h"
#include "Platform/NativeWindow.h"
#include "UI/Windows/CKeyboardHook.h"
#include "UI/Windows/CWindowClass.h"
#include "UI/Text/EKeyCode.h"
#include "XvfbServer.h"

#include "../Windows/RecordingRenderer.h"
#include "support/ObjectTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "XTestInput.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace qlx {
namespace {

using test::CRecordingRenderer;

// The tests' expected points derive from these: SetUp puts the pointer at (+20, +30) inside the
// window, so 100 + 20 and 80 + 30 give the x=120 y=110 of every mouse line below.
constexpr int kWindowX = 100, kWindowY = 80, kWindowWidth = 320, kWindowHeight = 200;

// Input goes out on the peer connection, comes back through the window's message queue, which
// pumpUntil drains on the test's own thread, and ends as text lines in seen. Nothing arrives
// unless a test pumps.
class WindowInput : public objecttest::ObjectFixture, protected test::CXTestInput {
protected:
    // The server must run first, since both connections use its display name. A failed ASSERT only
    // leaves SetUp; TearDown still runs and has to cope with what was not made.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(objecttest::takeFirstLine(classes.init("Window input test ")), "");
        objecttest::ensureCreator("test:recording-renderer", CRecordingRenderer::create,
                                  CRecordingRenderer::registerHandlers);
        renderer = static_cast<CRecordingRenderer*>(add(root, "window", "test:recording-renderer"));
        // The renderer class records through this static pointer, so it must not outlive seen;
        // TearDown resets it.
        CRecordingRenderer::sSeen = &seen;

        // Kept in a local because params.className holds only a pointer into it.
        const std::string className = classes.getUIClassName().toUtf8();
        CNativeWindowParams params;
        params.className = className.c_str();
        params.x = kWindowX, params.y = kWindowY, params.width = kWindowWidth, params.height = kWindowHeight;
        ASSERT_FALSE(createNativeWindow(params, window).isFailure());
        // Set before the window is shown, so that the first paint already finds its renderer.
        setWindowUserData(window, renderer);
        showWindow(window, EShowCommand::show);
        // Showing a window on X11 is asynchronous. Keys sent before it has the focus would not
        // reach it.
        ASSERT_TRUE(pumpUntil([&] { return getFocus() == window && count("paint") > 0; }));
        movePointer(kWindowX + 20, kWindowY + 30);
        ASSERT_TRUE(pumpUntil([&] { return count("mouse-move") > 0; }));
        // Drops the start-up paint and move lines, so each test counts from an empty list.
        seen.clear();
    }
    void TearDown() override
    {
        CKeyboardHook::instance().releaseTargetWindow(window);
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        server.stop();
        CRecordingRenderer::sSeen = nullptr;
        ObjectFixture::TearDown();
    }

    // Dispatches all waiting messages, then tests isDone, then the deadline, so the condition is
    // checked at least once even with a timeout of 0. A condition that is never true makes this a
    // plain timed wait.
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
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t count(const std::string& prefix) const
    {
        // rfind from position 0 matches only at the start of the line: "mouse-button" does not
        // count "mouse-xbutton button=88".
        return size_t(std::count_if(seen.begin(), seen.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // The events whose lines start with prefix, once count of them came (and a little after).
    std::vector<std::string> waitFor(const std::string& prefix, size_t wanted)
    {
        // On a timeout this records a failure and goes on, so callers check the size before
        // indexing the result.
        EXPECT_TRUE(pumpUntil([&] { return count(prefix) >= wanted; })) << "events: " << seen.size();
        // Pumps 50 ms more, so that a surplus event shows up in the caller's exact size check.
        pumpUntil([] { return false; }, 50);
        std::vector<std::string> found;
        for (const std::string& line : seen)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }


    test::CXvfbServer server;
    CWindowClass classes;
    CRecordingRenderer* renderer = nullptr;
    WindowHandle window = WindowHandle::none;
    std::vector<std::string> seen;
};

TEST_F(WindowInput, ClicksAndDoubleClicksArriveAtTheirScreenPoint)
{
    // Two clicks with no pause give press, release, press, release; only the third line carries
    // is-double-click=1.
    click(Button1);
    click(Button1);
    const auto left = waitFor("mouse-button", 4);
    ASSERT_EQ(left.size(), 4u);
    const std::string point = " is-shift=0 x=120 y=110";
    EXPECT_EQ(left[0], "mouse-button button=76 is-alt=0 is-button-down=1 is-button-l=1 is-button-r=0 is-ctrl=0 "
                       "is-double-click=0" + point);
    EXPECT_EQ(left[1], "mouse-button button=76 is-alt=0 is-button-down=0 is-button-l=0 is-button-r=0 is-ctrl=0 "
                       "is-double-click=0" + point);
    EXPECT_EQ(left[2], "mouse-button button=76 is-alt=0 is-button-down=1 is-button-l=1 is-button-r=0 is-ctrl=0 "
                       "is-double-click=1" + point);
    EXPECT_EQ(left[3], left[1]);
}

TEST_F(WindowInput, WheelAndExtraButton)
{
    // X11 reports wheel steps as buttons 4 and 5. Each click is a press and a release, yet must
    // give a single mouse-wheel line.
    click(Button4);
    click(Button5);
    button(8, true);
    button(8, false);
    const auto wheel = waitFor("mouse-wheel", 2);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0], "mouse-wheel delta=1 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=120 y=110");
    EXPECT_EQ(wheel[1], "mouse-wheel delta=-1 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=120 y=110");
    const auto extra = waitFor("mouse-xbutton", 2);
    ASSERT_EQ(extra.size(), 2u);
    // is-xbutton2 is the state after the event, 1 then 0, while xbutton names the same button in
    // both lines.
    EXPECT_EQ(extra[0], "mouse-xbutton button=88 is-button-down=1 is-ctrl=0 is-double-click=0 is-shift=0 "
                        "is-xbutton1=0 is-xbutton2=1 x=120 xbutton=2 y=110");
    EXPECT_EQ(extra[1], "mouse-xbutton button=88 is-button-down=0 is-ctrl=0 is-double-click=0 is-shift=0 "
                        "is-xbutton1=0 is-xbutton2=0 x=120 xbutton=2 y=110");
}

TEST_F(WindowInput, KeysReachTheHookTargetAsKeyEvents)
{
    CKeyboardHook::instance().setTargetWindow(window);
    // Ctrl is held around the a key and released before Left, hence is-ctrl=1 in the first two
    // presses and 0 in the third.
    key(XK_Control_L, true);
    key(XK_a, true);
    key(XK_a, false);
    key(XK_Control_L, false);
    key(XK_Left, true);
    key(XK_Left, false);
    const auto presses = waitFor("key-press", 3);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0], "key-press is-alt=0 is-ctrl=1 is-shift=0 keycode=" + std::to_string(keyCtrl));
    EXPECT_EQ(presses[1], "key-press is-alt=0 is-ctrl=1 is-shift=0 keycode=65");
    EXPECT_EQ(presses[2], "key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=" + std::to_string(keyLeft));

    // Held, a key repeats its press; it is released once.
    seen.clear();
    key(XK_b, true);
    // Holds the key for the full 900 ms, long enough for the server's auto-repeat to begin.
    pumpUntil([] { return false; }, 900);
    key(XK_b, false);
    // The release comes after every repeat, so once it is here the presses counted next are
    // complete.
    const auto releases = waitFor("key-release", 1);
    EXPECT_GT(count("key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=98"), 1u);
    EXPECT_EQ(releases, std::vector<std::string>{"key-release is-alt=0 is-ctrl=0 is-shift=0 keycode=98"});

    // Without a target the keys are ordinary key messages again.
    CKeyboardHook::instance().releaseTargetWindow(window);
    seen.clear();
    key(XK_c, true);
    key(XK_c, false);
    // The absence of an event cannot be waited for, so this pumps for a fixed time; "key-" then
    // covers presses and releases alike.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(count("key-"), 0u);
}

} // namespace
} // namespace qlx
