// The window procedure on synthetic messages, without a display: which event each message runs on
// the renderer, with which parameters, and what the message answers; the keyboard hook's routing.
#include "Platform/DroppedFiles.h"
#include "Platform/NativeWindow.h"
#include "Platform/WindowMessages.h"
#include "UI/Windows/CKeyboardHook.h"
#include "UI/Windows/CWindowProc.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Text/EKeyCode.h"

#include "RecordingRenderer.h"
#include "support/FakeKeyboardInput.h"
#include "support/ObjectTestSupport.h"
#include "support/UnusedWindowProc.h"

#include <string>
#include <vector>

namespace qlx {
namespace {

using objecttest::ensureCreator;
using objecttest::takeFirstLine;
using test::CRecordingRenderer;
using testsupport::unusedProc;

// Runs handleWindowMessage on a message window whose own procedure does nothing of interest, with
// a renderer that writes each event it receives as one line of text into seen. Keyboard state
// comes from the fake, so no real key affects a test.
class WindowProc : public objecttest::ObjectFixture {
protected:
    // The creator has to be known before add() can make a renderer of that type. The renderer
    // reports through a static pointer, so seen is attached before the first message.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureCreator("test:recording-renderer", CRecordingRenderer::create, CRecordingRenderer::registerHandlers);
        renderer = static_cast<CRecordingRenderer*>(add(root, "window", "test:recording-renderer"));
        CRecordingRenderer::sSeen = &seen;
        ASSERT_EQ(createMessageWindow(unusedProc, window), 0);
    }
    // The two statics outlive the fixture: sSeen would point into a destroyed vector, and a
    // failing event set by one test would carry over to the next. Clearing them here also covers a
    // test that stopped at an ASSERT.
    void TearDown() override
    {
        destroyWindow(window);
        CRecordingRenderer::sSeen = nullptr;
        CRecordingRenderer::sFailingEvent = nullptr;
        ObjectFixture::TearDown();
    }

    // The events one message ran; result receives its answer.
    std::vector<std::string> send(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result = nullptr)
    {
        // Each call returns only its own events, so a test can send several messages without
        // clearing anything itself.
        seen.clear();
        // The answer starts at 0, so an expected 0 also fits a message whose handling leaves the
        // answer untouched; only a non-zero expectation proves that it was written.
        intptr_t answer = 0;
        // An error fails the test here, so tests that expect one call handleWindowMessage
        // directly.
        EXPECT_EQ(takeFirstLine(handleWindowMessage(window, message, wParam, lParam, renderer, answer)), "");
        if (result)
            *result = answer;
        return seen;
    }

    CRecordingRenderer* renderer = nullptr;
    WindowHandle window = WindowHandle::none;
    std::vector<std::string> seen;
    test::CFakeKeyboardInput keyboard;
    // Declared after keyboard and therefore destroyed before it, so the service never refers to a
    // fake that is gone.
    CScopedService<IKeyboardInput> keyboardService{keyboard};
};

using Lines = std::vector<std::string>;

// Builds the wParam of wheel and X button messages: the amount or button number in the high word,
// the MK_ flags in the low one. withHigh(240, 0) is 0x00F00000. The low part is not masked, so it
// must fit in 16 bits.
constexpr uintptr_t withHigh(uint16_t high, uintptr_t low) { return (uintptr_t(high) << 16) | low; }

TEST_F(WindowProc, MouseMessagesBecomeEventsInScreenPixels)
{
    // Mouse messages have no MK_ flag for Alt, so is-alt=1 in the lines below can only come from
    // the keyboard state. The X button events carry no is-alt at all.
    keyboard.setHeld({VK_MENU});
    // The negative x shows that the packed halves are read as signed: unsigned, -5 would arrive as
    // 65531. Points left of or above the primary monitor depend on this.
    const intptr_t point = makePointParam(-5, 300);
    // The expected lines list parameters in name order. is-button-down describes the message,
    // while is-button-l and is-button-r repeat the wParam flags, so the middle release has all
    // three at 0. An X button number that is neither 1 nor 2 still runs the event, but without the
    // xbutton parameter. For the wheel only a positive amount gives delta 1; zero falls to -1
    // together with the negative ones.
    const struct {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        const char* event;
    } cases[] = {
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT,
         "mouse-button button=76 is-alt=1 is-button-down=1 is-button-l=1 is-button-r=0 is-ctrl=0 is-double-click=0 "
         "is-shift=1 x=-5 y=300"},
        {"right double click", WM_RBUTTONDBLCLK, MK_RBUTTON | MK_CONTROL,
         "mouse-button button=82 is-alt=1 is-button-down=1 is-button-l=0 is-button-r=1 is-ctrl=1 is-double-click=1 "
         "is-shift=0 x=-5 y=300"},
        {"middle release", WM_MBUTTONUP, 0,
         "mouse-button button=77 is-alt=1 is-button-down=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-double-click=0 "
         "is-shift=0 x=-5 y=300"},
        // The views number the extra buttons the other way round.
        {"XBUTTON1 held", WM_XBUTTONDOWN, withHigh(XBUTTON1, MK_XBUTTON1),
         "mouse-xbutton button=88 is-button-down=1 is-ctrl=0 is-double-click=0 is-shift=0 is-xbutton1=0 "
         "is-xbutton2=1 x=-5 xbutton=2 y=300"},
        {"XBUTTON2 released", WM_XBUTTONUP, withHigh(XBUTTON2, MK_CONTROL),
         "mouse-xbutton button=88 is-button-down=0 is-ctrl=1 is-double-click=0 is-shift=0 is-xbutton1=0 "
         "is-xbutton2=0 x=-5 xbutton=1 y=300"},
        {"unknown X button", WM_XBUTTONDBLCLK, withHigh(7, 0),
         "mouse-xbutton button=88 is-button-down=1 is-ctrl=0 is-double-click=1 is-shift=0 is-xbutton1=0 "
         "is-xbutton2=0 x=-5 y=300"},
        // One step per message whatever its amount; none counts as down.
        {"wheel 240", WM_MOUSEWHEEL, withHigh(240, 0),
         "mouse-wheel delta=1 is-alt=1 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=-5 y=300"},
        {"wheel 0", WM_MOUSEWHEEL, withHigh(0, MK_LBUTTON),
         "mouse-wheel delta=-1 is-alt=1 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=-5 y=300"},
        {"wheel -120", WM_MOUSEWHEEL, withHigh(uint16_t(-120), 0),
         "mouse-wheel delta=-1 is-alt=1 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=-5 y=300"},
        {"move", WM_MOUSEMOVE, MK_RBUTTON,
         "mouse-move is-alt=1 is-button-l=0 is-button-r=1 is-ctrl=0 is-shift=0 x=-5 y=300"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        intptr_t result = -1;
        EXPECT_EQ(send(test.message, test.wParam, point, &result), Lines{test.event});
        EXPECT_EQ(result, 0);
    }
}

// The system reports a leave once per tracking request, so the flag must drop with WM_MOUSELEAVE
// for a later move to ask again.
TEST_F(WindowProc, LeaveTrackingStartsOnceAndEndsWithMouseExit)
{
    EXPECT_FALSE(renderer->mIsMouseTracked);
    send(WM_MOUSEMOVE, 0, makePointParam(1, 2));
    EXPECT_TRUE(renderer->mIsMouseTracked);
    EXPECT_EQ(send(WM_MOUSELEAVE, 0, 0), Lines{"mouse-exit"});
    EXPECT_FALSE(renderer->mIsMouseTracked);
}

TEST_F(WindowProc, WindowMessagesAndTheirAnswers)
{
    // An empty event list means that the renderer hears nothing, though the message may still have
    // an answer: a click on a window other than the main one answers MA_NOACTIVATE, which keeps
    // the click from activating it.
    const struct {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        bool isMainWindow;
        Lines events;
        intptr_t result;
    } cases[] = {
        {"activate", WM_ACTIVATE, WA_ACTIVE, false, {"activate-window"}, 0},
        {"deactivate", WM_ACTIVATE, WA_INACTIVE, false, {"deactivate-window"}, 0},
        {"focus lost", WM_KILLFOCUS, 0, false, {"focus-lost"}, 0},
        {"close", WM_CLOSE, 0, false, {"close-app"}, 0},
        {"application deactivated without a popup", WM_ACTIVATEAPP, 0, false, {}, 0},
        {"mouse activate, main window", WM_MOUSEACTIVATE, 0, true, {}, 0},
        {"mouse activate, other window", WM_MOUSEACTIVATE, 0, false, {}, MA_NOACTIVATE},
        {"paint without an update region", WM_PAINT, 0, false, {}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Set for every case because all of them share one renderer.
        renderer->mIsMainWindow = test.isMainWindow;
        intptr_t result = -1;
        EXPECT_EQ(send(test.message, test.wParam, 0, &result), test.events);
        EXPECT_EQ(result, test.result);
    }
}

// Covers both ways out of a paint. The system keeps producing WM_PAINT while an update region
// remains, so the region has to be emptied on success and on failure alike.
TEST_F(WindowProc, PaintHandsTheUpdateRectangleAndValidates)
{
    setWindowNativeId(window, 0x4242);
    setWindowClientSize(window, 300, 200);
    const CPixelRect dirty{10, 20, 30, 40};
    invalidateWindowRect(window, &dirty);
    EXPECT_EQ(send(WM_PAINT, 0, 0), Lines{"paint height=40 width=30 x=10 y=20"});
    CPixelRect left;
    EXPECT_FALSE(getUpdateRect(window, left));
    // The drawable belongs to the paint in progress and must not stay set once the message is
    // done.
    EXPECT_EQ(renderer->mPaintDrawable, 0u);

    // A failing paint still ends the paint.
    CRecordingRenderer::sFailingEvent = "paint";
    // A null rectangle marks the whole client area, so there is again a region to validate.
    invalidateWindowRect(window, nullptr);
    intptr_t result = -1;
    EXPECT_NE(takeFirstLine(handleWindowMessage(window, WM_PAINT, 0, 0, renderer, result)), "");
    EXPECT_FALSE(getUpdateRect(window, left));
}

TEST_F(WindowProc, DroppedFilesReachOnlyWindowsThatTakeThem)
{
    // A space, braces and a two-byte UTF-8 character must all reach the event unchanged.
    const std::vector<std::string> paths = {"/music/a b.wav", "/music/{live}/\xc3\xa9.wav"};
    EXPECT_EQ(send(WM_DROPFILES, uintptr_t(createDrop(paths, 7, 8)), 0), Lines{});

    EXPECT_EQ(takeFirstLine(renderer->setAttrText("is-drop-files-enabled", "true", true)), "");
    // The handle is kept so that it can be queried after the message; a finished drop reports no
    // files.
    const DropHandle drop = createDrop(paths, 7, 8);
    EXPECT_EQ(send(WM_DROPFILES, uintptr_t(drop), 0),
              Lines{"drop-files 0=/music/a b.wav 1=/music/{live}/\xc3\xa9.wav count=2 x=7 y=8"});
    // Every drop is finished, taken or not.
    EXPECT_EQ(getDropFileCount(drop), 0u);

    // The window takes drops by now, so it is the empty list alone that suppresses the event.
    EXPECT_EQ(send(WM_DROPFILES, uintptr_t(createDrop({}, 7, 8)), 0), Lines{});
}

TEST_F(WindowProc, HookedKeysBecomeOneEventPerCharacter)
{
    // The key code comes from the typed characters where there are any. With Ctrl held, the
    // control character 1 is reported as 65, the letter A; without Ctrl it stays 1. The character
    // 0x7f means Ctrl+Backspace by itself, so is-ctrl is 1 though no key is held. One message that
    // types four characters runs four events with the same modifiers. Where nothing is typed the
    // virtual key decides: Left and Shift have codes of their own, F5 runs no event.
    const struct {
        const char* name;
        uint32_t message;
        uint32_t virtualKey;
        std::u16string typed;
        bool isDeadKey;
        std::set<uint32_t> held;
        Lines events;
    } cases[] = {
        {"a", WM_HOOK_KEYDOWN, 'A', u"a", false, {}, {"key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=97"}},
        {"ctrl+a", WM_HOOK_KEYDOWN, 'A', u"\x01", false, {VK_CONTROL},
         {"key-press is-alt=0 is-ctrl=1 is-shift=0 keycode=65"}},
        {"control character without ctrl", WM_HOOK_KEYDOWN, 'A', u"\x01", false, {}, {"key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=1"}},
        {"ctrl+backspace", WM_HOOK_KEYDOWN, VK_BACK, u"\x7f", false, {},
         {"key-press is-alt=0 is-ctrl=1 is-shift=0 keycode=" + std::to_string(keyBackspace)}},
        {"backspace, tab, enter, escape", WM_HOOK_KEYUP, 0, u"\b\t\r\x1b", false, {VK_SHIFT},
         {"key-release is-alt=0 is-ctrl=0 is-shift=1 keycode=" + std::to_string(keyBackspace),
          "key-release is-alt=0 is-ctrl=0 is-shift=1 keycode=" + std::to_string(keyTab),
          "key-release is-alt=0 is-ctrl=0 is-shift=1 keycode=" + std::to_string(keyEnter),
          "key-release is-alt=0 is-ctrl=0 is-shift=1 keycode=" + std::to_string(keyEscape)}},
        {"dead key", WM_HOOK_KEYDOWN, 0xDE, u"", true, {}, {}},
        {"F5", WM_HOOK_KEYDOWN, VK_F1 + 4, u"", false, {}, {}},
        {"left", WM_HOOK_KEYDOWN, VK_LEFT, u"", false, {VK_MENU},
         {"key-press is-alt=1 is-ctrl=0 is-shift=0 keycode=" + std::to_string(keyLeft)}},
        {"shift alone", WM_HOOK_KEYUP, VK_SHIFT, u"", false, {},
         {"key-release is-alt=0 is-ctrl=0 is-shift=0 keycode=" + std::to_string(keyShift)}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The handler reads text and modifiers from the fake while the message runs, so both are
        // replaced before each send and nothing remains from the previous case.
        keyboard.setTyped(test.typed, test.isDeadKey);
        keyboard.setHeld(test.held);
        EXPECT_EQ(send(test.message, test.virtualKey, 0), test.events);
    }
}

// The first event is recorded even though it fails, so seen holds 97 for "a"; the 98 for "b" would
// show that the loop had gone on.
TEST_F(WindowProc, AFailingKeyEventStopsTheCharactersAfterIt)
{
    keyboard.setTyped(u"ab");
    CRecordingRenderer::sFailingEvent = "key-press";
    intptr_t result = 0;
    seen.clear();
    EXPECT_EQ(takeFirstLine(handleWindowMessage(window, WM_HOOK_KEYDOWN, 'A', 0, renderer, result)),
              "Handler failed.");
    EXPECT_EQ(seen, Lines{"key-press is-alt=0 is-ctrl=0 is-shift=0 keycode=97"});
}

// The host gets the same message, wParam and lParam, posted to its queue rather than handled on
// the spot, and the renderer itself runs no event.
TEST_F(WindowProc, KeysNoViewTookGoToTheHostOfAnEmbeddedWindow)
{
    WindowHandle host;
    ASSERT_EQ(createMessageWindow(unusedProc, host), 0);
    renderer->mIsEmbedded = true;
    renderer->mOuterWindow = host;
    for (const uint32_t message : {WM_KEYDOWN, WM_SYSKEYUP}) {
        EXPECT_EQ(send(message, VK_LEFT, 0x1234), Lines{});
        CWindowMessage posted;
        // peekMessage has to take the message out of the queue: the second round and the final
        // check for an empty queue both rely on it.
        ASSERT_TRUE(peekMessage(posted));
        EXPECT_EQ(posted.window, host);
        EXPECT_EQ(posted.message, message);
        EXPECT_EQ(posted.wParam, uintptr_t(VK_LEFT));
        EXPECT_EQ(posted.lParam, 0x1234);
    }
    // The outer window is still set here, so it is the embedded flag alone that stops the
    // forwarding.
    renderer->mIsEmbedded = false;
    EXPECT_EQ(send(WM_KEYDOWN, VK_LEFT, 0), Lines{});
    CWindowMessage none;
    EXPECT_FALSE(peekMessage(none));
    destroyWindow(host);
}

// uiWindowProc finds its renderer in the window's user data, so the same message gets 0 before
// that is set and MA_NOACTIVATE after. It has no way to return an error: the failure of close-app
// goes to the log and the answer stays 0.
TEST_F(WindowProc, TheClassProcedureLogsErrorsAndLeavesWindowsWithoutRendererAlone)
{
    objecttest::LogRecorder log;
    EXPECT_EQ(uiWindowProc(window, WM_MOUSEACTIVATE, 0, 0), 0); // no renderer yet: the default answer
    setWindowUserData(window, renderer);
    EXPECT_EQ(uiWindowProc(window, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    CRecordingRenderer::sFailingEvent = "close-app";
    EXPECT_EQ(uiWindowProc(window, WM_CLOSE, 0, 0), 0);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "Handler failed.");
}

// A window procedure gets no context argument, so the list it fills is reached through this
// global. It must be set before a message reaches targetProc, which does not check for null.
std::vector<CWindowMessage>* gTargetSaw = nullptr;

intptr_t targetProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    gTargetSaw->push_back({window, message, wParam, lParam});
    // A window handling a hooked key may move the key focus: the hook's lock admits its holder.
    if (wParam == VK_TAB)
        CKeyboardHook::instance().releaseTargetWindow(window);
    return 0;
}

// A true result from hookProc means that the target got the key and it goes no further; false lets
// it pass on. The hook is a single shared object, and the test ends with no target set, so nothing
// carries over to other tests.
TEST(KeyboardHook, KeysGoToTheTargetUntilItIsReleased)
{
    std::vector<CWindowMessage> saw;
    gTargetSaw = &saw;
    WindowHandle first, second;
    ASSERT_EQ(createMessageWindow(targetProc, first), 0);
    ASSERT_EQ(createMessageWindow(targetProc, second), 0);
    CKeyboardHook& hook = CKeyboardHook::instance();

    EXPECT_FALSE(CKeyboardHook::hookProc({'A', 0, first})); // no target: the key goes on
    hook.setTargetWindow(first);
    // The key was meant for the second window but is delivered to the first, the current target,
    // as saw[0] confirms below.
    EXPECT_TRUE(CKeyboardHook::hookProc({'A', 0, second}));
    // The release bit turns the message into WM_HOOK_KEYUP, and the flags arrive whole as its
    // lParam.
    EXPECT_TRUE(CKeyboardHook::hookProc({'A', KF_RELEASE_BIT | KF_REPEAT_BIT, second}));
    hook.releaseTargetWindow(second); // not the target: nothing changes
    EXPECT_EQ(hook.getTargetWindow(), first);
    hook.setTargetWindow(second);
    // The target releases itself while handling Tab. The key still counts as taken, and the next
    // one finds no target.
    EXPECT_TRUE(CKeyboardHook::hookProc({VK_TAB, 0, first}));
    EXPECT_EQ(hook.getTargetWindow(), WindowHandle::none);
    EXPECT_FALSE(CKeyboardHook::hookProc({'B', 0, first}));

    // Only the three keys sent while a target was set are delivered; the first 'A' and the 'B' are
    // not. The assertion also guards the indexing below.
    ASSERT_EQ(saw.size(), 3u);
    EXPECT_EQ(saw[0].window, first);
    EXPECT_EQ(saw[0].message, WM_HOOK_KEYDOWN);
    EXPECT_EQ(saw[0].wParam, uintptr_t('A'));
    EXPECT_EQ(saw[1].message, WM_HOOK_KEYUP);
    EXPECT_EQ(saw[1].lParam, KF_RELEASE_BIT | KF_REPEAT_BIT);
    EXPECT_EQ(saw[2].window, second);
    EXPECT_EQ(saw[2].wParam, uintptr_t(VK_TAB));
    destroyWindow(first);
    destroyWindow(second);
    // Cleared only after both windows are destroyed, since their procedure writes through it.
    gTargetSaw = nullptr;
}

} // namespace
} // namespace qlx
