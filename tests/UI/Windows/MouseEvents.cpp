// Mouse messages of a window through the window procedure, without a display: the view each point
// hits, the press, release, cancel, move and wheel events in that view's pixels, the capture of a
// press, the enter and exit events on the way, and the open popup closed by a press outside it.
#include "Platform/WindowMessages.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CDragInfo.h"
#include "UI/Windows/CDragItem.h"
#include "UI/Text/CTextView.h"
#include "UI/Windows/CWindowProc.h"

#include "SharedDataFixture.h"
#include "support/UnusedWindowProc.h"

#include <cstring>

namespace shareddatatest {
namespace {

using Trace = std::vector<std::string>;
using testsupport::unusedProc;

// The two offsets differ and neither is zero, so a screen point taken for a window point, or x
// taken for y, shifts the numbers in the expected traces.
constexpr int kOriginX = 50, kOriginY = 40; // the window's top-left corner on the screen
// "left" takes window x 0 to 99 and "right" the remaining 200 pixels from x 100. The points and
// traces in the tests are worked out from this split.
constexpr int kWindowWidth = 300, kWindowHeight = 200;

// Packs a wParam as the wheel and extra-button messages carry it: the amount or button in the high
// word, the key flags in the low one. The low part is not masked, so it must fit in 16 bits.
// withHigh(120, 0) gives 0x780000.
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

// The screenshot saver a double click asks: it only notes the request.
class CScreenshotProbe : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CScreenshotProbe::onTakeScreenshot>("take-screenshot");
    }
    CErrorChain* onTakeScreenshot()
    {
        // Written to the probe views' own trace, so a test can see whether the request came before
        // or after the view's press event.
        CProbeView::trace.push_back("saver:take-screenshot");
        return nullptr;
    }
};

// Drags its x by the pointer from a press to its release, as a slider does.
class CDragView : public CProbeView {
public:
    // Takes the handlers of CView itself. The three mouse methods below need no entry here because
    // they override virtual methods of the base.
    static void registerHandlers(CClassEventTable& table) { CView::registerHandlers(table); }
    CErrorChain* onMousePress(CAttrMap& parameters) override
    {
        // The probe notes the press first; if it reports an error, no drag begins and the error
        // goes back to the caller.
        if (CErrorChain* error = CProbeView::onMousePress(parameters))
            return error;
        return drag.begin(this, nullptr, false, false, false);
    }
    CErrorChain* onMouseMove(CAttrMap& parameters) override
    {
        // Runs for each move the view gets, with no look at drag.mIsActive, and before the base
        // notes the move.
        drag.update(false, false);
        return CProbeView::onMouseMove(parameters);
    }
    CErrorChain* onMouseRelease(CAttrMap& parameters) override
    {
        drag.end();
        return CProbeView::onMouseRelease(parameters);
    }
    // Public so that a test can read the state of the drag between two messages.
    CDragInfo drag;
};

// A text view that notes its automatic clicks: "name:auto-click@x,y".
class CProbeTextView : public CTextView {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        // The base handlers go in first, and the probe's entry is then added to the same table.
        CTextView::registerHandlers(table);
        table.addEvent<&CProbeTextView::onAutoClickProbe>("auto-click");
    }
    CErrorChain* onAutoClickProbe(CAttrMap& parameters)
    {
        CFlexString name;
        getShortName(name);
        char line[96];
        // %g prints whole coordinates without decimals, which lets the tests compare plain text: x
        // 13.0 and y 13.0 give ":auto-click@13,13". The size passed bounds the write to the 96
        // bytes of the buffer.
        std::snprintf(line, sizeof line, ":auto-click@%g,%g", parameters.valueFor("x").getDouble(),
                      parameters.valueFor("y").getDouble());
        // This class does not derive from CProbeView but shares its static trace, so its clicks
        // and the probe views' mouse events stand in one list in the order they happened.
        CProbeView::trace.push_back(text(name) + line);
        return nullptr;
    }
};

// Drives the window procedure without a real pointer. SetUp makes the view tags known and creates
// a bare message window; open() builds, lays out and places the window under test; send() passes
// one message to handleWindowMessage and hands back the trace it caused. sendPointer(), click()
// and autoClickTick() work on that same trace. A test must call open() before it sends anything,
// because mWindow is null until then.
class MouseEvents : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        // The creator registry is global and outlasts a single test, so each tag is looked up
        // first and registered just when it is missing. Without that check the second test in the
        // same process would register the tags again.
        for (const CCreatorEntry& entry : {CCreatorEntry{"test:screenshot-probe", createObject<CScreenshotProbe>,
                                                         CScreenshotProbe::registerHandlers},
                                           CCreatorEntry{"test:drag-view", createObject<CDragView>,
                                                         CDragView::registerHandlers},
                                           CCreatorEntry{"test:probe-textview", createObject<CProbeTextView>,
                                                         CProbeTextView::registerHandlers}})
            if (!CCreatorRegistry::global().find(entry.tag)) {
                ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator(entry.tag, entry.create,
                                                                                   entry.registerHandlers)),
                          "");
            }
        // The window only supplies a handle. Its own procedure is not what the tests exercise:
        // send() calls handleWindowMessage directly.
        ASSERT_EQ(createMessageWindow(unusedProc, mHandle), 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window goes first, then the base fixture's data.
        destroyWindow(mHandle);
        SharedDataFixture::TearDown();
    }

    // The window "main" with the views given, laid out and filed in its sector map as an open
    // window's are, at (kOriginX, kOriginY) on the screen.
    void open(const std::string& views = kViews, const std::string& rootAttributes = "")
    {
        // rootAttributes is joined straight onto the size text, which works because size() ends
        // with a space.
        build(windowXml("main", size(kWindowWidth, kWindowHeight) + rootAttributes, views, "test:headless-renderer"));
        // A failed ASSERT inside layOut() returns from layOut() alone; this wrapper makes open()
        // stop too, before mWindow is taken from a half-prepared window.
        ASSERT_NO_FATAL_FAILURE(layOut("main", kOriginX, kOriginY));
        mWindow = window("main");
    }
    // The root area's size in the data set.
    static std::string size(int width, int height)
    {
        // The trailing space lets callers append further attributes, such as is-popup-window,
        // without a separator.
        return "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" ";
    }
    // Lays out the window of the root view path and places it at (x, y) on the screen.
    void layOut(const std::string& path, int x, int y)
    {
        // The path is given without the "ui." prefix here, while find() below needs the full name,
        // hence the two spellings.
        CView* root = view(path);
        ASSERT_NE(root, nullptr);
        // A fixed number of passes with no test for a settled result. Views added to a test must
        // reach their final place within eight passes, or the sector map and at() work from
        // unfinished positions.
        for (int pass = 0; pass < 8; ++pass)
            ASSERT_EQ(takeFirstLine(root->mArea->updateLayout()), "");
        const CAreaRect& rect = root->mArea->getClipRect();
        // Has to follow the layout passes, since the map is sized from the root's clip rectangle.
        // This map belongs to one root view, so a popup needs its own layOut() call.
        root->mSectorMap->resize(root, rect.width, rect.height, 1);
        CWindowRenderer* renderer = find<CWindowRenderer>("ui." + path + ".window");
        ASSERT_NE(renderer, nullptr);
        // There is no real window to ask for its position, so the origin is written by hand. It
        // links screen points to window pixels: screen x 120 with origin 50 is window x 70.
        renderer->mWindowOriginX = x;
        renderer->mWindowOriginY = y;
    }

    // The window pixel (x, y) of view path, from its area's top-left corner, on the screen.
    std::pair<int, int> at(const std::string& path, double x, double y) const
    {
        // The path must name an existing view that is already laid out, as the result of find() is
        // used unchecked.
        const CViewArea& area = *find<CView>("ui." + path)->mArea;
        // "over" starts at window (60, 0), so at("main.left.over", 10, 5) gives (50 + 60 + 10, 40
        // + 0 + 5) = (120, 45). The constants are those of the main window, so points in a popup
        // placed elsewhere have to be written out by hand.
        return {kOriginX + int(area.getValue(varX) + x), kOriginY + int(area.getValue(varY) + y)};
    }

    // Sends one message at a screen point (the message window has no rectangle: its client pixels
    // are screen pixels); the trace it caused.
    Trace send(uint32_t message, uintptr_t wParam, std::pair<int, int> point, CWindowRenderer* target = nullptr)
    {
        // Drops whatever an earlier step left behind, such as events from building the window or
        // from a direct runEvent(), so the result holds this message's events alone.
        CProbeView::trace.clear();
        intptr_t result = 0;
        // An error from the procedure fails the test here, and the message result is not examined.
        // Windows gives the wheel message in screen pixels and the other mouse messages in client
        // pixels; with this message window the two are the same, so one point serves for both.
        EXPECT_EQ(takeFirstLine(handleWindowMessage(mHandle, message, wParam, makePointParam(point.first, point.second),
                                                    target ? target : mWindow, result)),
                  "");
        return std::exchange(CProbeView::trace, {});
    }
    // The same without the mouse-over events.
    Trace sendPointer(uint32_t message, uintptr_t wParam, std::pair<int, int> point)
    {
        Trace events = send(message, wParam, point);
        // Matching is by part of the line: ":mouse-enter" also removes ":mouse-enter-top" and
        // ":mouse-exit" also removes ":mouse-exit-top". ":mouse-top-exit" contains neither and
        // needs its own test.
        std::erase_if(events, [](const std::string& line) {
            return line.find(":mouse-enter") != std::string::npos || line.find(":mouse-exit") != std::string::npos ||
                   line.find(":mouse-top-exit") != std::string::npos;
        });
        return events;
    }
    // The clock moved on by afterMs, then one tick of the window's auto-click timer; its trace.
    Trace autoClickTick(CWindowRenderer& renderer, int afterMs)
    {
        mClock.advanceMs(afterMs);
        // The shared data keeps its own copy of the time, so it must be refreshed after the clock
        // moves and before the tick, or the tick would still see the old time.
        sharedData()->updateTime();
        CProbeView::trace.clear();
        // The timer event is run by hand, so no test waits for real time to pass.
        EXPECT_EQ(takeFirstLine(renderer.runEvent("auto-click-timer")), "");
        return std::exchange(CProbeView::trace, {});
    }
    Trace click(std::pair<int, int> point)
    {
        // Press and release at one point, joined into one trace. The release passes wParam 0
        // because the button is no longer down by then.
        Trace events = sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, point);
        const Trace release = sendPointer(WM_LBUTTONUP, 0, point);
        events.insert(events.end(), release.begin(), release.end());
        return events;
    }

    WindowHandle mHandle = WindowHandle::none;
    // Null until open() has run; it is also the window send() uses when no target is given.
    CWindowRenderer* mWindow = nullptr;
};

TEST_F(MouseEvents, EachPointReachesTheTopmostVisibleViewInItsPixels)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The table has to be built after open(), because at() reads positions that the layout has
    // set. In the last case window x is 350 - 50 = 300, one past the last pixel 299, so the right
    // edge no longer belongs to the window.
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
        {"on the right edge", {kOriginX + kWindowWidth, kOriginY + 10}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(click(testCase.point), testCase.events);
        // '?' stands for no button held. Checked after each case, the ones that hit nothing
        // included, so a stuck press cannot leak into the next case.
        EXPECT_EQ(sharedData()->mPressedButton, '?') << "the release ended the press";
        EXPECT_TRUE(sharedData()->getPressedViewName().isEmpty());
    }
}

TEST_F(MouseEvents, ButtonsAndTheirViewEvents)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const auto over = at("main.left.over", 10, 5);
    // The middle button arrives at the view as the right-button events. Its wParam is 0 on purpose
    // of the case: the press is recognised by the message, not by a key flag.
    const struct {
        const char* name;
        uint32_t down, up;
        uintptr_t wParam;
        Trace events;
    } cases[] = {
        {"left", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {"over:mouse-press@10,5", "over:mouse-release@10,5"}},
        {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {"over:mouse-press-r@10,5", "over:mouse-release-r@10,5"}},
        {"middle", WM_MBUTTONDOWN, WM_MBUTTONUP, 0, {"over:mouse-press-r@10,5", "over:mouse-release-r@10,5"}},
        // The views number the extra buttons the other way round from the messages.
        {"first extra", WM_XBUTTONDOWN, WM_XBUTTONUP, withHigh(XBUTTON1, MK_XBUTTON1),
         {"over:mouse-xbutton-press@10,5 xbutton=2", "over:mouse-xbutton-release@10,5 xbutton=2"}},
        {"second extra", WM_XBUTTONDOWN, WM_XBUTTONUP, withHigh(XBUTTON2, MK_XBUTTON2),
         {"over:mouse-xbutton-press@10,5 xbutton=1", "over:mouse-xbutton-release@10,5 xbutton=1"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Trace events = sendPointer(testCase.down, testCase.wParam, over);
        EXPECT_NE(sharedData()->mPressedButton, '?');
        // Clears the key flags in the low word but keeps the high word, which tells the release
        // which extra button it is about: 0x10020 for the first one becomes 0x10000.
        const Trace release = sendPointer(testCase.up, testCase.wParam & ~uintptr_t(0xFFFF), over);
        events.insert(events.end(), release.begin(), release.end());
        EXPECT_EQ(events, testCase.events);
        // The release of each kind of button, the extra ones included, must return the state to
        // '?', or the next case's press would be ignored as a second button.
        EXPECT_EQ(sharedData()->mPressedButton, '?');
    }
}

TEST_F(MouseEvents, ASecondButtonDuringAPressIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.left.over", 10, 5)), Trace{"over:mouse-press@10,5"});
    // The pointer is over another view with the left button still held; neither the right press
    // nor its release reaches that view.
    EXPECT_EQ(sendPointer(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at("main.right", 20, 100)), Trace{});
    EXPECT_EQ(sendPointer(WM_RBUTTONUP, MK_LBUTTON, at("main.right", 20, 100)), Trace{});
    // Had the right release ended the press, this would be '?' and the left release below would
    // bring no event.
    EXPECT_EQ(sharedData()->mPressedButton, 'L');
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, at("main.left.over", 10, 5)), Trace{"over:mouse-release@10,5"});
}

TEST_F(MouseEvents, AReleaseElsewhereCancelsThePress)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // A cancel carries no position, unlike a release. In the second case screen (10, 10) is window
    // (-40, -30), where no view lies, so the move before the release leaves no line in the trace.
    const struct {
        const char* name;
        uint32_t down, up;
        uintptr_t wParam;
        std::pair<int, int> release;
        Trace events;
    } cases[] = {
        {"left, released over another view", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, at("main.right", 20, 100),
         {"over:mouse-press@10,5", "right:mouse-move@20,100 button=L", "over:mouse-cancel"}},
        {"right, released outside the window", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {10, 10},
         {"over:mouse-press-r@10,5", "over:mouse-cancel-r"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Trace events = sendPointer(testCase.down, testCase.wParam, at("main.left.over", 10, 5));
        // The elements of a braced list are evaluated from left to right, so the move is sent
        // before the release and the two traces are appended in that order.
        for (const Trace& more : {sendPointer(WM_MOUSEMOVE, testCase.wParam, testCase.release),
                                  sendPointer(testCase.up, 0, testCase.release)})
            events.insert(events.end(), more.begin(), more.end());
        EXPECT_EQ(events, testCase.events);
        EXPECT_TRUE(sharedData()->getPressedViewName().isEmpty());
    }
}

TEST_F(MouseEvents, AReleaseOverAViewInsideThePressedOneIsItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The release below is given in the pixels of "right", (20, 10); the same point measured in
    // "wide", which starts 50 pixels further left, would read (70, 10).
    EXPECT_EQ(sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.right", 20, 100)), Trace{"right:mouse-press@20,100"});
    // "wide" lies inside "right": no cancel, and the release is the pressed view's.
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, at("main.right", 20, 10)), Trace{"right:mouse-release@20,10"});
}

// A press clears the window's pointer flag when the hover view is not the pressed one (here no
// view has a hint); the pointer that then leaves with the button held still leaves the view, and
// the leave after the release finds nothing left to do.
TEST_F(MouseEvents, APressDraggedOutOfTheWindowLeavesItsView)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const auto over = at("main.left.over", 10, 5);
    // Window x is -40: left of the window, though level with its views.
    const std::pair<int, int> outside{kOriginX - 40, kOriginY + 10};
    // The steps build on one another and must run in this order. They go through send() rather
    // than sendPointer(), since the enter and exit events are what is tested.
    const struct {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        std::pair<int, int> point;
        Trace events;
    } steps[] = {
        {"onto the view", WM_MOUSEMOVE, 0, over,
         {"over:mouse-move@10,5", "over:mouse-enter", "left:mouse-enter", "main:mouse-enter", "left:mouse-top-exit",
          "main:mouse-top-exit", "over:mouse-enter-top"}},
        {"pressed", WM_LBUTTONDOWN, MK_LBUTTON, over, {"over:mouse-press@10,5"}},
        {"out of the window at once", WM_MOUSEMOVE, MK_LBUTTON, outside,
         {"over:mouse-exit", "left:mouse-exit", "main:mouse-exit", "over:mouse-exit-top"}},
        {"released there", WM_LBUTTONUP, 0, outside, {"over:mouse-cancel"}},
        {"the leave at the capture's end", WM_MOUSELEAVE, 0, {0, 0}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(send(step.message, step.wParam, step.point), step.events);
    }
    EXPECT_TRUE(sharedData()->getMouseOverChain().isEmpty());

    // Released inside and left afterwards: the leave takes the view.
    send(WM_MOUSEMOVE, 0, over);
    // The press and the move before it are there for their effect alone; the first sequence has
    // already checked their traces.
    send(WM_LBUTTONDOWN, MK_LBUTTON, over);
    EXPECT_EQ(send(WM_LBUTTONUP, 0, over), Trace{"over:mouse-release@10,5"});
    // A leave message carries no position, so the point (0, 0) has no meaning here. The exits run
    // from the innermost view out to the root.
    EXPECT_EQ(send(WM_MOUSELEAVE, 0, {0, 0}),
              (Trace{"over:mouse-exit", "left:mouse-exit", "main:mouse-exit", "over:mouse-exit-top"}));
}

TEST_F(MouseEvents, AnInterceptingViewTakesEveryEventUntilTheRelease)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Set straight on the view after layout; the flag is what makes the following press capture
    // the pointer.
    view("main.left.over")->mIsIntercepting = true;
    EXPECT_EQ(sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.left.over", 10, 5)), Trace{"over:mouse-press@10,5"});
    // While the press lasts the shared data holds the full name of the capturing view, and it is
    // empty again after the release.
    EXPECT_EQ(text(sharedData()->getCaptureViewName()), "ui.main.left.over");
    // Over another view, then beyond the window: still the pressed view, in its own pixels.
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, MK_LBUTTON, at("main.right", 20, 100)), Trace{"over:mouse-move@60,100 button=L"});
    // The capture does not clip: window (400, 250) less the view's corner (60, 0) gives (340,
    // 250), far outside its own 40 x 40 pixels.
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, MK_LBUTTON, {kOriginX + 400, kOriginY + 250}),
              Trace{"over:mouse-move@340,250 button=L"});
    EXPECT_EQ(send(WM_MOUSELEAVE, 0, {0, 0}), Trace{}) << "the capture keeps the pointer";
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, {kOriginX + 400, kOriginY + 250}), Trace{"over:mouse-release@340,250"});
    EXPECT_TRUE(sharedData()->getCaptureViewName().isEmpty());
    // With the capture gone, the same point that went to "over" during the press now reaches
    // "right".
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, 0, at("main.right", 20, 100)), Trace{"right:mouse-move@20,100"});

    // A capture view that lets the views inside it have their events.
    CView* right = view("main.right");
    // With both flags set, a move over "wide" goes to "wide", while one over "left" goes to the
    // capturing view at 20 - 100 = -80. The release is still the capturing view's, even over
    // "wide".
    right->mIsIntercepting = right->mIsInterceptingAllowChilds = true;
    sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.right", 20, 100));
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, MK_LBUTTON, at("main.right", 20, 10)), Trace{"wide:mouse-move@70,10 button=L"});
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, MK_LBUTTON, at("main.left", 20, 10)), Trace{"right:mouse-move@-80,10 button=L"});
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, at("main.right", 20, 10)), Trace{"right:mouse-release@20,10"});
}

// Moving between views tells two things apart: being under the pointer at all (enter, exit) and
// being the innermost view there (enter-top, exit-top, and top-exit for the ancestors). From
// "under" to "wide" their common ancestor "main" gets neither enter nor exit. The disabled "off"
// hears no move and no enter, but does get enter-top and, on leaving, exit and exit-top.
TEST_F(MouseEvents, ThePointerEntersAndLeavesViewsInPairs)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        const char* name;
        uint32_t message;
        std::pair<int, int> point;
        Trace events;
    } steps[] = {
        {"onto the window", WM_MOUSEMOVE, at("main.left.under", 20, 100),
         {"under:mouse-move@20,100", "under:mouse-enter", "left:mouse-enter", "main:mouse-enter", "left:mouse-top-exit",
          "main:mouse-top-exit", "under:mouse-enter-top"}},
        {"within the view", WM_MOUSEMOVE, at("main.left.under", 21, 101), {"under:mouse-move@21,101"}},
        {"onto a view of the other side", WM_MOUSEMOVE, at("main.right", 20, 10),
         {"wide:mouse-move@70,10", "under:mouse-exit", "left:mouse-exit", "wide:mouse-enter", "right:mouse-enter",
          "right:mouse-top-exit", "main:mouse-top-exit", "under:mouse-exit-top", "wide:mouse-enter-top"}},
        {"onto the disabled view", WM_MOUSEMOVE, at("main.right.off", 3, 3),
         {"wide:mouse-exit", "right:mouse-top-exit", "main:mouse-top-exit", "wide:mouse-exit-top", "off:mouse-enter-top"}},
        {"out of the window", WM_MOUSELEAVE, {0, 0},
         {"off:mouse-exit", "right:mouse-exit", "main:mouse-exit", "off:mouse-exit-top"}},
        {"a leave again", WM_MOUSELEAVE, {0, 0}, {}},
    };
    // Each step's trace depends on the view the step before left under the pointer, so steps
    // cannot be reordered or run alone.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(send(step.message, 0, step.point), step.events);
    }
    EXPECT_TRUE(sharedData()->getMouseOverChain().isEmpty());
}

TEST_F(MouseEvents, TheWheelGivesOneStepAWay)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The size of the turn does not count, just its sign: 240, two notches, gives 1, and an amount
    // of 0 falls on the negative side and gives -1.
    const struct {
        int16_t amount;
        const char* event;
    } cases[] = {{240, "over:mouse-wheel@10,5 delta=1"}, {-120, "over:mouse-wheel@10,5 delta=-1"},
                 {0, "over:mouse-wheel@10,5 delta=-1"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.amount);
        // The amount is signed but travels as an unsigned word: -120 becomes 0xFF88 in the high
        // half of wParam and has to be read back as signed.
        EXPECT_EQ(sendPointer(WM_MOUSEWHEEL, withHigh(uint16_t(testCase.amount), 0), at("main.left.over", 10, 5)),
                  Trace{testCase.event});
    }
    // "right" lies below "off" at this point and hears nothing either: a disabled view takes the
    // wheel without passing it on.
    EXPECT_EQ(sendPointer(WM_MOUSEWHEEL, withHigh(120, 0), at("main.right.off", 3, 3)), Trace{}) << "disabled";
}

TEST_F(MouseEvents, ADoubleClickIsAPressMarkedDoubleAndMayTakeAScreenshot)
{
    ASSERT_NO_FATAL_FAILURE(open(std::string(kViews) + "<test:screenshot-probe name=\"saver\"/>"));
    const auto over = at("main.left.over", 10, 5);
    EXPECT_EQ(click(over), (Trace{"over:mouse-press@10,5", "over:mouse-release@10,5"}));
    // Windows sends the double-click message in place of the second press, so the view must get
    // its press from it, here marked "double".
    Trace events = sendPointer(WM_LBUTTONDBLCLK, MK_LBUTTON, over);
    EXPECT_EQ(events, Trace{"over:mouse-press@10,5 double"});
    // Ends the press; while a button is still held a further press might be ignored.
    sendPointer(WM_LBUTTONUP, 0, over);

    // The path is followed from "over": one step up to "left", one more to "main", then down to
    // "saver".
    ASSERT_EQ(takeFirstLine(view("main.left.over")->setAttrText("is-screenshot-on-double-click", "^.^.saver", true)), "");
    // The saver is asked before the view gets its press, so the picture is requested ahead of
    // anything the press may change.
    EXPECT_EQ(sendPointer(WM_LBUTTONDBLCLK, MK_LBUTTON, over), (Trace{"saver:take-screenshot", "over:mouse-press@10,5 double"}));
    sendPointer(WM_LBUTTONUP, 0, over);
    // A path that leads to no object is no error: the request is dropped and the press goes
    // through as usual.
    ASSERT_EQ(takeFirstLine(view("main.left.over")->setAttrText("is-screenshot-on-double-click", "nowhere", true)), "");
    EXPECT_EQ(sendPointer(WM_LBUTTONDBLCLK, MK_LBUTTON, over), Trace{"over:mouse-press@10,5 double"});
}

TEST_F(MouseEvents, PressesMoveTheKeyFocusExceptTheMiddleButton)
{
    ASSERT_NO_FATAL_FAILURE(open());
    for (const char* path : {"main.left.over", "main.left.under"})
        ASSERT_EQ(takeFirstLine(view(path)->setAttrText("is-focusable", "true", true)), "");
    // The attribute and the view's own field are both set, so the test does not hang on when the
    // one is carried over to the other.
    view("main.left.over")->mIsFocusable = view("main.left.under")->mIsFocusable = true;
    // The order matters: the middle press on "under" must leave the focus where the left press
    // before it put it, and the right press then moves it.
    const struct {
        uint32_t down, up;
        const char* path;
        const char* focus;
    } steps[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, "main.left.over", "ui.main.left.over"},
                 {WM_MBUTTONDOWN, WM_MBUTTONUP, "main.left.under", "ui.main.left.over"},
                 {WM_RBUTTONDOWN, WM_RBUTTONUP, "main.left.under", "ui.main.left.under"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.down);
        // For "under" the press is at (20, 100) and for "over" at (20, 20). The std::string makes
        // this a comparison of text rather than of pointers.
        sendPointer(step.down, 0, at(step.path, 20, 20 + (step.path == std::string("main.left.under") ? 80 : 0)));
        // For "under" this is another point than the press but still the same view, so it counts
        // as a release there and not as a cancel.
        sendPointer(step.up, 0, at(step.path, 20, 20));
        CView* focus = sharedData()->getKeyFocusView();
        // A missing focus view is read as an empty name, so the test fails with a readable
        // difference instead of following a null pointer.
        EXPECT_EQ(focus ? text(focus->getFullName()) : "", step.focus);
    }
    EXPECT_EQ(sharedData()->getLastPressWindow(), mWindow);
}

TEST_F(MouseEvents, ABlockedWindowIsDeafButKeepsTheBookkeeping)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(takeFirstLine(mWindow->setAttrInt("is-blocked", 1, true)), "");
    // send() keeps the enter and exit events, so the empty trace shows that these are held back as
    // well as the move.
    EXPECT_EQ(send(WM_MOUSEMOVE, 0, at("main.left.over", 10, 5)), Trace{});
    EXPECT_EQ(send(WM_LBUTTONDOWN, MK_LBUTTON, at("main.left.over", 10, 5)), Trace{});
    // The press is recorded although no view heard of it. If a blocked window skipped this, a
    // release after the block ended would meet a state that does not match the button.
    EXPECT_EQ(sharedData()->mPressedButton, 'L');
    EXPECT_EQ(send(WM_LBUTTONUP, 0, at("main.left.over", 10, 5)), Trace{});
    EXPECT_EQ(sharedData()->mPressedButton, '?');
    ASSERT_EQ(takeFirstLine(mWindow->setAttrInt("is-blocked", 0, true)), "");
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, 0, at("main.left.over", 10, 5)), Trace{"over:mouse-move@10,5"});
}

TEST_F(MouseEvents, TheMoveAfterAProgramMoveOfTheCursorIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(open());
    CAttrMap target;
    // The event takes screen pixels: "over" (1, 1) is (50 + 60 + 1, 40 + 0 + 1) = (111, 41).
    target.valueFor("x").setDouble(at("main.left.over", 1, 1).first);
    target.valueFor("y").setDouble(at("main.left.over", 1, 1).second);
    ASSERT_EQ(takeFirstLine(mWindow->runEvent("move-mouse-cursor", target)), "");
    // A cursor moved by the program is reported back as an ordinary move; that report, at the very
    // point asked for, must not look like the user's. The next move, one pixel further, gets
    // through.
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, 0, at("main.left.over", 1, 1)), Trace{});
    EXPECT_EQ(sendPointer(WM_MOUSEMOVE, 0, at("main.left.over", 2, 1)), Trace{"over:mouse-move@2,1"});
}

TEST_F(MouseEvents, ADragFollowsThePointerBeyondItsView)
{
    // The view has to be intercepting: it is 20 pixels wide and the first step of 30 already
    // leaves it, so without the capture its moves would go elsewhere.
    ASSERT_NO_FATAL_FAILURE(open("<test:drag-view name=\"knob\" placement=\"overlay\" width=\"20\" height=\"20\" "
                                 "is-intercepting=\"true\"/>"));
    CDragView* knob = find<CDragView>("ui.main.knob");
    ASSERT_NE(knob, nullptr);
    auto [x, y] = at("main.knob", 10, 10);
    sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, {x, y});
    ASSERT_TRUE(knob->drag.mIsActive);
    // x is changed in place, so each move starts from where the last one ended and the final x is
    // 40 less than the pressed one.
    for (int step : {30, 30, -100})
        sendPointer(WM_MOUSEMOVE, MK_LBUTTON, {x += step, y});
    // The value is the whole way since the press, 30 + 30 - 100 = -40, and the step below is the
    // last move alone, -100.
    EXPECT_DOUBLE_EQ(knob->drag.getFirstItem().mValueX, -40);
    EXPECT_DOUBLE_EQ(knob->drag.getFirstItem().mStepX, -100);
    // Released outside the view, yet the drag ends: the capture turns this into a release for the
    // knob instead of a cancel.
    sendPointer(WM_LBUTTONUP, 0, {x, y});
    EXPECT_FALSE(knob->drag.mIsActive);
}

TEST_F(MouseEvents, APressOutsideTheOpenPopupClosesIt)
{
    // A popup opened from "over", at (400, 300) on the screen, holding "item".
    const std::string popup = windowXml("main.left.over.popup", size(100, 80) + "is-popup-window=\"true\"",
                                        "<test:probe-view name=\"item\" placement=\"overlay\" width=\"50\" height=\"20\"/>",
                                        "test:headless-renderer");
    std::string views = kViews;
    // Turns the self-closing tag of "over" into an open one with the popup inside. The text
    // searched for must occur in kViews and belong to "over" alone; if it were gone, replace()
    // would throw on the position it is given.
    views.replace(views.find("outer-border=\"L60\"/>"), std::strlen("outer-border=\"L60\"/>"),
                  "outer-border=\"L60\">" + popup + "</test:probe-view>");
    ASSERT_NO_FATAL_FAILURE(open(views));
    // The popup is a root of its own, with its own layout, sector map and origin, so open() does
    // not place it.
    ASSERT_NO_FATAL_FAILURE(layOut("main.left.over.popup", 400, 300));
    CView* over = view("main.left.over");
    CWindowRenderer* popupWindow = window("main.left.over.popup");
    // Five pixels in from the popup's corner (400, 300). The main window ends at screen x 350, so
    // the point is outside it.
    const std::pair<int, int> item{405, 305};
    // Each press on the opener opens the popup (its drop-down); a press while it is open closes it.
    auto pressOpener = [&] {
        // Forgets any popup left open by the step before, so that this press counts as a fresh one
        // on the opener and not as a press outside an open popup.
        sharedData()->setPopupWindow(nullptr, nullptr);
        EXPECT_EQ(sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.left.over", 10, 5)), Trace{"over:mouse-press@10,5"});
        // Set after the press, in the order in which an opener reacts: the button is already held
        // when the popup appears, and the release that follows is the case under test.
        sharedData()->setPopupWindow(over, popupWindow);
    };

    // Released over the popup's item: the item's release, no cancel to the opener.
    pressOpener();
    // The message goes to the main window, which was pressed, although the point lies in the
    // popup; the view is looked up across both windows.
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, item), Trace{"item:mouse-release@5,5"});
    // Released over the opener: swallowed, the popup stays, unless the opener is no drop-down.
    pressOpener();
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, at("main.left.over", 10, 5)), Trace{});
    ASSERT_EQ(takeFirstLine(over->setAttrText("is-drop-down-behavior-disabled", "true", true)), "");
    pressOpener();
    EXPECT_EQ(sendPointer(WM_LBUTTONUP, 0, at("main.left.over", 10, 5)), Trace{"over:mouse-release@10,5"});

    // A press on a view outside the popup closes it and still reaches that view.
    Trace events = sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, at("main.right", 20, 100));
    ASSERT_FALSE(events.empty());
    // Just the first and the last line are compared: the closing has to come before the press, and
    // what the closing causes in between is left open.
    EXPECT_EQ(events.front(), "popup:close-window");
    EXPECT_EQ(events.back(), "right:mouse-press@20,100");
}

TEST_F(MouseEvents, APressBesideEveryViewClosesThePopup)
{
    const std::string popup = windowXml("main.left.over.popup", size(100, 80) + "is-popup-window=\"true\"", "",
                                        "test:headless-renderer");
    std::string views = kViews;
    views.replace(views.find("outer-border=\"L60\"/>"), std::strlen("outer-border=\"L60\"/>"),
                  "outer-border=\"L60\">" + popup + "</test:probe-view>");
    ASSERT_NO_FATAL_FAILURE(open(views));
    ASSERT_NO_FATAL_FAILURE(layOut("main.left.over.popup", 400, 300));
    // The popup is set as open directly, with no press on the opener, so no button is held when
    // the press below arrives.
    sharedData()->setPopupWindow(view("main.left.over"), window("main.left.over.popup"));
    // Screen (10, 10) lies left of and above both windows, so no view is hit and closing the popup
    // is all the press can do.
    const Trace events = sendPointer(WM_LBUTTONDOWN, MK_LBUTTON, {10, 10});
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "popup:close-window");
}

// "list" a text view holding "picture", a click-through view; "cover" a click-through view lying on
// the list beside it in the tree; "plain" a view beside them.
const char* const kTextViews =
    "<test:probe-textview name=\"list\" placement=\"overlay\" width=\"60\" height=\"40\" outer-border=\"L10 T10\">"
    "<test:probe-view name=\"picture\" placement=\"overlay\" width=\"20\" height=\"20\" outer-border=\"L10 T10\" "
    "is-click-through=\"true\"/></test:probe-textview>"
    "<test:probe-view name=\"cover\" placement=\"overlay\" width=\"10\" height=\"10\" outer-border=\"L55 T30\" "
    "is-click-through=\"true\"/>"
    "<test:probe-view name=\"plain\" placement=\"overlay\" width=\"50\" height=\"50\" outer-border=\"L150 T10\" "
    "is-focusable=\"true\"/>";

TEST_F(MouseEvents, AutomaticClicksComeWhileThePointerRestsOnATextView)
{
    // The timeout is in seconds: 0.5 matches the two ticks of 250 ms below.
    ASSERT_NO_FATAL_FAILURE(open(kTextViews, "auto-click-timeout=\"0.5\" "));
    const auto tick = [&](int afterMs) { return autoClickTick(*mWindow, afterMs); };
    // Moves the clock well past its start before the countdown is armed, since a due time below
    // one second is taken as none.
    tick(2000);
    sendPointer(WM_MOUSEMOVE, 0, at("main.list", 5, 6));
    EXPECT_EQ(tick(0), Trace{}) << "the first tick arms the countdown";
    EXPECT_EQ(tick(250), Trace{});
    EXPECT_EQ(tick(250), Trace{"list:auto-click@5,6"});
    // The pointer has not moved, and the click repeats after another full timeout with no new
    // arming tick.
    EXPECT_EQ(tick(500), Trace{"list:auto-click@5,6"});
    // Through a click-through picture inside the text view.
    sendPointer(WM_MOUSEMOVE, 0, at("main.list.picture", 3, 3));
    // The position is in the text view's pixels, not the picture's: the picture starts at (10, 10)
    // in the list, so (3, 3) in it becomes (13, 13).
    EXPECT_EQ(tick(500), Trace{"list:auto-click@13,13"});
    // "reset-auto-click" starts the countdown again.
    EXPECT_EQ(tick(250), Trace{});
    // Half of the timeout has passed at this point. Without the reset the next 250 ms would
    // complete it; with it, a full 500 ms is needed again.
    ASSERT_EQ(takeFirstLine(mWindow->runEvent("reset-auto-click")), "");
    EXPECT_EQ(tick(250), Trace{});
    EXPECT_EQ(tick(250), Trace{"list:auto-click@13,13"});
    // A click-through view lying on the text view from elsewhere in the tree leaves the click to its
    // own parent, which is no text view.
    sendPointer(WM_MOUSEMOVE, 0, at("main.cover", 2, 2));
    EXPECT_EQ(tick(500), Trace{});
    // Not over a view that is no text view, nor over a disabled one.
    sendPointer(WM_MOUSEMOVE, 0, at("main.plain", 3, 3));
    EXPECT_EQ(tick(500), Trace{});
    sendPointer(WM_MOUSEMOVE, 0, at("main.list", 5, 6));
    // Disabled after the pointer is already on the list, at a spot that gave a click before, so
    // the attribute alone explains the silence.
    ASSERT_EQ(takeFirstLine(find<CView>("ui.main.list")->setAttrText("is-disabled", "true", true)), "");
    EXPECT_EQ(tick(500), Trace{});
}

// A text view of the open popup is clicked by the popup's own timer, never by the window below it,
// and not while the popup is blocked.
TEST_F(MouseEvents, AutomaticClicksComeOnlyFromTheTextViewsOwnUnblockedWindow)
{
    const std::string popup =
        windowXml("main.plain.popup", size(100, 80) + "is-popup-window=\"true\" auto-click-timeout=\"0.5\"",
                  "<test:probe-textview name=\"text\" placement=\"full\" width=\"100%\" height=\"100%\"/>",
                  "test:headless-renderer");
    std::string views = kTextViews;
    // The last self-closing tag in kTextViews is that of "plain", so the popup becomes its child.
    // A view added behind "plain" would receive the popup instead.
    views.replace(views.rfind("/>"), 2, ">" + popup + "</test:probe-view>");
    ASSERT_NO_FATAL_FAILURE(open(views, "auto-click-timeout=\"0.5\" "));
    ASSERT_NO_FATAL_FAILURE(layOut("main.plain.popup", 400, 300));
    CWindowRenderer& popupWindow = *window("main.plain.popup");
    sharedData()->setPopupWindow(view("main.plain"), &popupWindow);
    // Sent to the main window, but the point is (5, 6) in the popup, which makes its text view the
    // one under the pointer for both windows.
    sendPointer(WM_MOUSEMOVE, 0, {405, 306});
    mClock.advanceMs(2000); // a due time below a second counts as none
    for (CWindowRenderer* renderer : {mWindow, &popupWindow})
        EXPECT_EQ(autoClickTick(*renderer, 0), Trace{}) << "the first tick arms the countdown";
    // This tick moves the clock on by the full timeout, so the main window's countdown has run out
    // too; it stays silent because the text view is not its own.
    EXPECT_EQ(autoClickTick(*mWindow, 500), Trace{});
    // No time is added: the 500 ms passed in the line above already make the popup's click due.
    EXPECT_EQ(autoClickTick(popupWindow, 0), Trace{"text:auto-click@5,6"});
    ASSERT_EQ(takeFirstLine(popupWindow.setAttrText("is-blocked", "true", true)), "");
    EXPECT_EQ(autoClickTick(popupWindow, 500), Trace{});
}

TEST_F(MouseEvents, ARightClickOnATextViewKeepsTheKeyFocus)
{
    ASSERT_NO_FATAL_FAILURE(open(kTextViews));
    // "plain" is focusable, so a left click gives it the key focus that the right click must leave
    // alone.
    click(at("main.plain", 5, 5));
    ASSERT_EQ(sharedData()->getKeyFocusView(), view("main.plain"));
    // On an ordinary focusable view a right press does move the focus; the text view is the
    // exception.
    sendPointer(WM_RBUTTONDOWN, MK_RBUTTON, at("main.list", 5, 5));
    sendPointer(WM_RBUTTONUP, 0, at("main.list", 5, 5));
    EXPECT_EQ(sharedData()->getKeyFocusView(), view("main.plain"));
    click(at("main.list", 5, 5));
    // Shows that the focus has left "plain", without saying which view has it now.
    EXPECT_NE(sharedData()->getKeyFocusView(), view("main.plain")) << "a left press moves it";
}

} // namespace
} // namespace shareddatatest
