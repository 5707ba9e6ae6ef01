// Pointer input through the X11 layer, made by XTest on the test's own Xvfb: presses and synthesised
// double clicks, the wheel, the extra buttons, the state flags after each event, the pointer leaving
// a tracked window (and waiting for a held button), the capture and the no-activate answer.
#include "X11Fixture.h"

namespace qlx::test {
namespace {

// Moves, clicks and keys are sent to the server as XTest input and come back through the layer as
// messages, which the tests compare by kind, order, point and flags. A test usually starts with
// pointAt, which places the pointer and empties gReceived, then sends input and collects the
// result with waitFor. Input positions are screen coordinates, while most messages carry client
// ones, so the expectations add or subtract the window's corner.
class PointerInput : public X11Fixture {
protected:
    // The pointer inside the window at client (x, y).
    void pointAt(int x, int y)
    {
        movePointer(kWindowX + x, kWindowY + y);
        // The latest move must match, since moves to other points may have been recorded earlier.
        // For pointAt(20, 30) the pointer goes to screen (120, 110) and the message must say (20,
        // 30).
        ASSERT_TRUE(pumpUntil([&] { return !received({WM_MOUSEMOVE}).empty() &&
                                           received({WM_MOUSEMOVE}).back().lParam == makePointParam(x, y); }));
        gReceived.clear();
    }
    std::vector<CWindowMessage> waitFor(std::initializer_list<uint32_t> kinds, size_t count)
    {
        // A timeout is reported but the function still returns what came, so callers check the
        // size before they index.
        EXPECT_TRUE(pumpUntil([&] { return received(kinds).size() >= count; })) << "messages: " << gReceived.size();
        // The extra pumping catches messages beyond the expected count, which would otherwise go
        // unseen.
        pumpFor(30);
        return received(kinds);
    }
};

TEST_F(PointerInput, ClicksAndDoubleClicksAtClientPointsWithTheStateAfterEach)
{
    pointAt(20, 30);
    click(Button1);
    click(Button1);
    click(Button1); // a third press starts anew
    const auto buttons = waitFor({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, 6);
    const uint32_t expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                                 WM_LBUTTONUP};
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].message, expected[i]) << i;
        EXPECT_EQ(buttons[i].window, window);
        EXPECT_EQ(buttons[i].lParam, makePointParam(20, 30));
        // The flags describe the state after the event: a press includes its own button, a release
        // no longer does.
        EXPECT_EQ(buttons[i].wParam, buttons[i].message == WM_LBUTTONUP ? 0 : MK_LBUTTON) << i;
    }

    gReceived.clear();
    // Control is held around the whole click, so it is still set in the release, where the
    // button's own flag is gone.
    key(XK_Control_L, true);
    click(Button3);
    key(XK_Control_L, false);
    const auto right = waitFor({WM_RBUTTONDOWN, WM_RBUTTONUP}, 2);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].wParam, MK_RBUTTON | MK_CONTROL);
    EXPECT_EQ(right[1].wParam, MK_CONTROL);
}

TEST_F(PointerInput, PressesFarApartOrTooLateAreTwoClicks)
{
    pointAt(50, 50);
    click(Button1);
    movePointer(kWindowX + 53, kWindowY + 50); // outside the 4 x 4 rectangle
    pumpFor(20);
    click(Button1);
    pumpFor(20);
    // The middle button is pressed where the left one was just clicked; a press of another button
    // must not complete a double click.
    click(Button2);
    // The pause has to be longer than the double click time of the layer, as the pointer stays in
    // place here.
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    click(Button2);
    waitFor({WM_LBUTTONUP, WM_MBUTTONUP}, 4);
    EXPECT_TRUE(received({WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK}).empty());
    EXPECT_EQ(received({WM_LBUTTONDOWN, WM_MBUTTONDOWN}).size(), 4u);
}

TEST_F(PointerInput, WheelGivesOneMessagePerNotchAtScreenPoints)
{
    pointAt(40, 60);
    // X reports a wheel notch as a click of button 4 (up) or 5 (down). The press and release
    // together must give one message, and no button message.
    click(Button4);
    click(Button5);
    const auto wheel = waitFor({WM_MOUSEWHEEL}, 2);
    ASSERT_EQ(wheel.size(), 2u);
    // The distance is the high word and is signed; without the cast, the downward notch would read
    // as a large positive number.
    EXPECT_EQ(int16_t(wheel[0].wParam >> 16), WHEEL_DELTA);
    EXPECT_EQ(int16_t(wheel[1].wParam >> 16), -WHEEL_DELTA);
    EXPECT_EQ(wheel[0].lParam, makePointParam(kWindowX + 40, kWindowY + 60));
    EXPECT_TRUE(received({WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_XBUTTONDOWN}).empty());
}

TEST_F(PointerInput, ExtraButtonsAreXButtonsWithTheirOwnState)
{
    pointAt(10, 10);
    // Button 9 is pressed and released while 8 is held, so the table sees each flag come and go
    // while the other is set or clear.
    button(8, true);
    button(9, true);
    button(9, false);
    button(8, false);
    const auto extra = waitFor({WM_XBUTTONDOWN, WM_XBUTTONUP}, 4);
    ASSERT_EQ(extra.size(), 4u);
    const struct { uint32_t message; uint16_t which; uintptr_t flags; } expected[] = {
        {WM_XBUTTONDOWN, XBUTTON1, MK_XBUTTON1},
        {WM_XBUTTONDOWN, XBUTTON2, MK_XBUTTON1 | MK_XBUTTON2},
        {WM_XBUTTONUP, XBUTTON2, MK_XBUTTON1},
        {WM_XBUTTONUP, XBUTTON1, 0},
    };
    for (size_t i = 0; i < extra.size(); ++i) {
        EXPECT_EQ(extra[i].message, expected[i].message) << i;
        EXPECT_EQ(uint16_t(extra[i].wParam >> 16), expected[i].which) << i;
        EXPECT_EQ(extra[i].wParam & 0xFFFF, expected[i].flags) << i;
    }
}

TEST_F(PointerInput, LeaveComesOnceAfterTrackingAndWaitsForAHeldButton)
{
    pointAt(5, 5);
    trackMouseLeave(window);
    movePointer(kWindowX - 20, kWindowY + 5);
    ASSERT_EQ(waitFor({WM_MOUSELEAVE}, 1).size(), 1u);
    // The pointer enters and leaves again without a new trackMouseLeave. gReceived is not cleared
    // in between, so a count still at 1 shows that one request gives one message.
    movePointer(kWindowX + 5, kWindowY + 5);
    movePointer(kWindowX - 20, kWindowY + 5);
    pumpFor(100);
    EXPECT_EQ(received({WM_MOUSELEAVE}).size(), 1u) << "not tracked again";

    pointAt(5, 5);
    trackMouseLeave(window);
    button(Button1, true);
    movePointer(kWindowX - 20, kWindowY + 5);
    // The full time is pumped because the absence of a message is being checked.
    pumpFor(150);
    EXPECT_TRUE(received({WM_MOUSELEAVE}).empty());
    const auto moves = received({WM_MOUSEMOVE});
    ASSERT_FALSE(moves.empty()) << "the held button keeps the moves coming";
    // Screen x 80 is client x -20, so the coordinate has to be unpacked as a signed value.
    EXPECT_EQ(pointParamX(moves.back().lParam), -20);
    button(Button1, false);
    EXPECT_EQ(waitFor({WM_MOUSELEAVE}, 1).size(), 1u);
}

TEST_F(PointerInput, CaptureTakesEveryPointerEvent)
{
    CNativeWindowParams other;
    other.x = 600, other.y = 500, other.width = 100, other.height = 100;
    const WindowHandle second = openWindow(other, false);
    ASSERT_NE(second, WindowHandle::none);
    pointAt(5, 5);
    setCapture(window);
    EXPECT_EQ(getCapture(), window);
    // The point is inside the second window, which covers 600 to 700 across and 500 to 600 down,
    // yet the capturing window gets the click at its own client (550, 470).
    movePointer(650, 550);
    click(Button1);
    const auto presses = waitFor({WM_LBUTTONDOWN, WM_LBUTTONUP}, 2);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].window, window);
    EXPECT_EQ(presses[0].lParam, makePointParam(650 - kWindowX, 550 - kWindowY));
    releaseCapture();
    pumpFor(50); // the ungrab reaches the server (the loop flushes before it waits) before the peer clicks
    gReceived.clear();
    click(Button1);
    const auto after = waitFor({WM_LBUTTONDOWN}, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].window, second);
    destroyNativeWindow(second);
}

TEST_F(PointerInput, NoActivateAnswerKeepsTheFocus)
{
    CNativeWindowParams popup;
    popup.x = 600, popup.y = 500, popup.width = 100, popup.height = 100, popup.kind = EWindowKind::dropDownMenu;
    const WindowHandle second = openWindow(popup, false);
    ASSERT_EQ(getFocus(), window);
    // recordingProc returns this value for WM_MOUSEACTIVATE. The click itself is still delivered;
    // the answer only decides about the focus.
    gMouseActivateAnswer = MA_NOACTIVATE;
    movePointer(650, 550);
    click(Button1);
    ASSERT_EQ(waitFor({WM_LBUTTONUP}, 1).size(), 1u);
    EXPECT_EQ(received({WM_MOUSEACTIVATE}).size(), 1u);
    pumpFor(100);
    EXPECT_EQ(getFocus(), window);
    EXPECT_TRUE(received({WM_KILLFOCUS}).empty());

    gMouseActivateAnswer = MA_ACTIVATE;
    click(Button1);
    EXPECT_TRUE(pumpUntil([&] { return getFocus() == second; }));
    // No WM_KILLFOCUS had come before the second click, so the one found here belongs to it.
    const auto lost = received({WM_KILLFOCUS});
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].window, window);
    EXPECT_EQ(lost[0].wParam, static_cast<uintptr_t>(second)) << "the handle taking the focus";
    destroyNativeWindow(second);
}

TEST_F(PointerInput, DisabledWindowTakesNoInput)
{
    // pointAt waits for a move message and so has to run before the window stops taking input.
    pointAt(10, 10);
    setWindowInputDisabled(window, true);
    click(Button1);
    movePointer(kWindowX + 30, kWindowY + 30);
    pumpFor(150);
    EXPECT_TRUE(received({WM_LBUTTONDOWN, WM_MOUSEMOVE}).empty());
    setWindowInputDisabled(window, false);
}

} // namespace
} // namespace qlx::test
