// Window classes, paint requests and the per-handle state of the layer, without a display: the class
// table, message-only class handles, where WM_PAINT stands among the other messages, the update
// rectangle, drops and the primary-monitor rule.
#include "Platform/DroppedFiles.h"
#include "Platform/MessageLoop.h"
#include "Platform/Monitors.h"
#include "Platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace qlx {
namespace {

// A window procedure has no parameter for test data, so the fixture lends its vector through this
// pointer. It is null outside a fixture test, and paintingProc then records nothing.
std::vector<CWindowMessage>* gSeen = nullptr;

// Records and validates like a window that paints.
intptr_t paintingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (gSeen)
        gSeen->push_back({window, message, wParam, lParam});
    // Without this the paint request would stay pending and drain() would never run out of
    // messages.
    if (message == WM_PAINT)
        validateWindow(window);
    // An arbitrary result that sendMessage must hand back unchanged.
    return 7;
}

class WindowClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window is created, so whatever the procedure gets during the set-up is
        // recorded too. Tests that judge the recorded messages first call drain() and clear the
        // vector.
        gSeen = &seen;
        ASSERT_EQ(registerWindowClass({kClassName, paintingProc, CS_DBLCLKS | CS_OWNDC, ECursorShape::arrow}), 0);
        ASSERT_EQ(createClassWindow(kClassName, window), 0);
        // The update rectangles in the tests below are clipped to these 100 x 50 pixels.
        setWindowClientSize(window, 100, 50);
    }
    void TearDown() override
    {
        destroyWindow(window);
        EXPECT_EQ(unregisterWindowClass(kClassName), 0);
        drain();
        // The vector goes away with the fixture, so the pointer must not outlive the test.
        gSeen = nullptr;
    }
    void drain()
    {
        CWindowMessage message;
        while (peekMessage(message))
            dispatchMessage(message);
    }

    static constexpr const char* kClassName = "test UIWindow";
    WindowHandle window = WindowHandle::none;
    std::vector<CWindowMessage> seen;
};

TEST_F(WindowClasses, RegistrationRefusesDuplicatesAndUnknownNames)
{
    EXPECT_EQ(registerWindowClass({kClassName, paintingProc, 0, ECursorShape::none}), EEXIST);
    EXPECT_EQ(registerWindowClass({"", paintingProc, 0, ECursorShape::none}), EINVAL);
    EXPECT_EQ(registerWindowClass({"no procedure", nullptr, 0, ECursorShape::none}), EINVAL);
    // Left without a value on purpose of the check below: none has to come from the failing call
    // itself.
    WindowHandle other;
    EXPECT_EQ(createClassWindow("not registered", other), ENOENT);
    EXPECT_EQ(other, WindowHandle::none);
    EXPECT_EQ(unregisterWindowClass("not registered"), ENOENT);
}

TEST_F(WindowClasses, ClassHandleCarriesStylesAndNoDisplayWindow)
{
    EXPECT_EQ(getWindowClassStyle(window), CS_DBLCLKS | CS_OWNDC);
    EXPECT_EQ(getWindowClassCursor(window), ECursorShape::arrow);
    EXPECT_EQ(getWindowNativeId(window), 0u);
    EXPECT_EQ(sendMessage(window, WM_USER, 0, 0), 7);
    setWindowNativeId(window, 0x400001);
    EXPECT_EQ(findWindowByNativeId(0x400001), window);
    // A new id replaces the old one in the lookup as well, so the first id must no longer find the
    // window.
    setWindowNativeId(window, 0x400002);
    EXPECT_EQ(findWindowByNativeId(0x400001), WindowHandle::none);
    EXPECT_FALSE(isWindowInputDisabled(window));
    setWindowInputDisabled(window, true);
    EXPECT_TRUE(isWindowInputDisabled(window));
}

TEST_F(WindowClasses, PaintComesAfterPostedMessagesAndBeforeTimersWithTheGrownRectangle)
{
    drain();
    seen.clear();
    const CPixelRect first{10, 10, 5, 5}, second{40, 30, 100, 100}; // the second reaches past the client area
    invalidateWindowRect(window, &first);
    ASSERT_EQ(postMessage(window, WM_USER + 1, 0, 0), 0);
    invalidateWindowRect(window, &second);
    const uintptr_t timer = setSystemTimer(1, [](uintptr_t) {
        gSeen->push_back({WindowHandle::none, WM_TIMER, 0, 0});
    });
    CPixelRect update;
    ASSERT_TRUE(getUpdateRect(window, update));
    EXPECT_EQ(update.x, 10);
    EXPECT_EQ(update.y, 10);
    // The union spans x 10 to 140 and y 10 to 130. Cut at the client size of 100 x 50 it keeps 100
    // - 10 = 90 columns and 50 - 10 = 40 rows.
    EXPECT_EQ(update.width, 90); // clipped at 100
    EXPECT_EQ(update.height, 40);

    // Lets the timer fall due before the first peek. All three messages then wait at once, and the
    // order shows their rank, not their time of arrival.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    CWindowMessage message;
    std::vector<uint32_t> order;
    // The size is tested first, so no fourth message is taken while the timer is still alive.
    while (order.size() < 3 && peekMessage(message)) {
        order.push_back(message.message);
        dispatchMessage(message);
    }
    EXPECT_TRUE(killSystemTimer(timer));
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER + 1, WM_PAINT, WM_TIMER}));
    // Dispatching WM_PAINT ran paintingProc, whose validation cleared the rectangle.
    EXPECT_FALSE(getUpdateRect(window, update));
}

TEST_F(WindowClasses, UnvalidatedWindowPaintsAgainAndDefaultProcedureValidates)
{
    drain();
    invalidateWindowRect(window, nullptr);
    CWindowMessage message;
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.message, WM_PAINT);
    ASSERT_TRUE(peekMessage(message)); // not dispatched: still there
    EXPECT_EQ(message.message, WM_PAINT);
    defaultWindowProc(window, WM_PAINT, 0, 0);
    EXPECT_FALSE(peekMessage(message));

    // Starts at x 200, right of the 100 pixel wide client area. Nothing is left after clipping, so
    // no paint request may arise.
    const CPixelRect outside{200, 0, 10, 10};
    invalidateWindowRect(window, &outside);
    EXPECT_FALSE(peekMessage(message));
}

TEST_F(WindowClasses, DestroyedWindowStopsPainting)
{
    invalidateWindowRect(window, nullptr);
    destroyWindow(window);
    CWindowMessage message;
    EXPECT_FALSE(peekMessage(message));
    // TearDown destroys a window, so the test leaves it a new one. The class outlives its
    // destroyed window and can be used again.
    ASSERT_EQ(createClassWindow(kClassName, window), 0);
}

// A move replaces a waiting move when nothing was posted between them: (2, 2) takes the place of
// (1, 1). The press then separates (2, 2) from (3, 3), so both stay and three messages arrive.
// Merging across the press would change where the pointer was when the button went down.
TEST_F(WindowClasses, WaitingPointerMoveIsReplacedByTheNext)
{
    drain();
    seen.clear();
    ASSERT_EQ(postMessage(window, WM_MOUSEMOVE, 0, makePointParam(1, 1)), 0);
    ASSERT_EQ(postMessage(window, WM_MOUSEMOVE, 0, makePointParam(2, 2)), 0);
    ASSERT_EQ(postMessage(window, WM_LBUTTONDOWN, 0, makePointParam(2, 2)), 0);
    ASSERT_EQ(postMessage(window, WM_MOUSEMOVE, 0, makePointParam(3, 3)), 0);
    drain();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].lParam, makePointParam(2, 2));
    EXPECT_EQ(seen[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(seen[2].lParam, makePointParam(3, 3)) << "a move after a press stays";
}

TEST(PointParam, SignedHalvesRoundTrip)
{
    // The last pair holds the limits of a signed 16-bit half. A half of -5 is stored as 0xFFFB and
    // would read as 65531 without its sign; its sign bits must not spill into the other half
    // either.
    const struct { int32_t x, y; } cases[] = {{0, 0}, {-5, 7}, {1919, -1079}, {-32768, 32767}};
    for (const auto& c : cases) {
        const intptr_t lParam = makePointParam(c.x, c.y);
        EXPECT_EQ(pointParamX(lParam), c.x);
        EXPECT_EQ(pointParamY(lParam), c.y);
    }
}

TEST(DroppedFiles, NamesAndPointUntilFinished)
{
    const DropHandle drop = createDrop({"/tmp/a b.wav", "/tmp/c.wav"}, 12, -3);
    ASSERT_EQ(getDropFileCount(drop), 2u);
    std::string name;
    ASSERT_TRUE(getDropFileName(drop, 1, name));
    EXPECT_EQ(name, "/tmp/c.wav");
    // Indices start at 0, so 2 is the first one past the two names.
    EXPECT_FALSE(getDropFileName(drop, 2, name));
    int32_t x, y;
    ASSERT_TRUE(getDropPoint(drop, x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -3);
    finishDrop(drop);
    EXPECT_EQ(getDropFileCount(drop), 0u);
}

TEST(PrimaryMonitor, FlaggedElseTheOneHoldingTheOrigin)
{
    // The left monitor covers x -1280 to -1, so the origin belongs to main alone. In the case
    // "first" no monitor holds it, and the first entry is chosen.
    const CPixelRect left{-1280, 0, 1280, 1024}, main{0, 0, 1920, 1080}, right{1920, 0, 1920, 1080};
    const struct {
        const char* name;
        std::vector<CMonitorInfo> monitors;
        size_t primary;
    } cases[] = {
        {"flagged", {{left, left, false}, {main, main, false}, {right, right, true}}, 2},
        {"origin", {{left, left, false}, {right, right, false}, {main, main, false}}, 2},
        {"first", {{right, right, false}, {left, {}, false}}, 0},
        {"two flagged", {{left, left, true}, {main, main, true}}, 0},
    };
    // Copied, because choosePrimaryMonitor writes the flags into the list and the table is const.
    for (auto c : cases) {
        choosePrimaryMonitor(c.monitors);
        // Each entry is checked, not just the chosen one: with two flagged monitors the second
        // must lose its flag.
        for (size_t i = 0; i < c.monitors.size(); ++i)
            EXPECT_EQ(c.monitors[i].isPrimary, i == c.primary) << c.name << " " << i;
    }
}

} // namespace
} // namespace qlx
