// The windows the X11 layer makes and what the server and a window manager see of them: visual,
// hints and kinds read back through the test's own connection; the close request, exposure and
// invalidation as paint requests; the show focus without a window manager; the monitors of Xvfb; and
// the failure without a display.
#include "X11Fixture.h"


#include <X11/Xatom.h>
#include "support/FakeMonitors.h"
#include "support/XlibUtilities.h"

namespace qlx::test {
namespace {

using NativeWindows = X11Fixture;

// The NativeWindows tests begin with the window the fixture has already shown and read most of
// what they check back through peer, a second connection, so that the server's state is compared
// and not what the layer remembers. Messages and update rectangles reach gReceived and gPaintRects
// while a test pumps, and a test clears them before a step it wants to measure alone. The two
// plain tests at the end run without a server, one against a display that cannot be opened and one
// against a fake monitor service.
TEST_F(NativeWindows, TopLevelWindowIsUndecoratedTrueColorAndClosable)
{
    const uint64_t id = getWindowNativeId(window);
    ASSERT_NE(id, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(peer, Window(id), &attributes));
    EXPECT_EQ(attributes.depth, 24);
    EXPECT_EQ(attributes.visual->c_class, TrueColor);
    EXPECT_FALSE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // The five longs are flags, functions, decorations, input mode and status. Flag 2 marks the
    // decorations field as given, and the 0 in that field asks for no frame.
    const std::vector<long> motif = property(peer, id, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0], 2) << "decorations given";
    EXPECT_EQ(motif[2], 0) << "none";
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(peer, Window(id), &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(peer, "WM_DELETE_WINDOW", False));
    XFree(protocols);
    CPixelRect rect;
    ASSERT_TRUE(getWindowRect(window, rect));
    EXPECT_EQ(rect.x, kWindowX);
    EXPECT_EQ(rect.y, kWindowY);
    EXPECT_EQ(rect.width, kWindowWidth);

    // The window manager's close request.
    XEvent close{};
    // Format 32 makes the receiver read data.l, where the first long names the protocol. With an
    // empty event mask the server delivers the event to the client that created the window,
    // whatever that client selected.
    close.xclient.type = ClientMessage;
    close.xclient.window = Window(id);
    close.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
    XSendEvent(peer, Window(id), False, NoEventMask, &close);
    // The event may still sit in the peer's output buffer, and pumping serves the layer's
    // connection only, so without the flush the wait could run out.
    XFlush(peer);
    EXPECT_TRUE(pumpUntil([&] { return received({WM_CLOSE}).size() == 1; }));
}

TEST_F(NativeWindows, KindsSetTheirHints)
{
    CNativeWindowParams tool;
    tool.x = 500, tool.y = 400, tool.width = 50, tool.height = 40;
    tool.owner = window, tool.isToolWindow = true, tool.acceptsFiles = true;
    const WindowHandle owned = openWindow(tool, false);
    // The copy keeps the owner and the geometry, so the menu differs from the tool window in its
    // kind and the two cleared flags.
    CNativeWindowParams popup = tool;
    popup.isToolWindow = false, popup.acceptsFiles = false, popup.kind = EWindowKind::dropDownMenu;
    const WindowHandle menu = openWindow(popup, false);
    CNativeWindowParams embedded = popup;
    embedded.kind = EWindowKind::main, embedded.owner = WindowHandle::none;
    // An embedded window has a host in place of an owner, and its x and y count from the host's
    // corner.
    embedded.hostNativeId = getWindowNativeId(window), embedded.x = 10, embedded.y = 20;
    const WindowHandle child = openWindow(embedded, false);
    ASSERT_NE(owned, WindowHandle::none);
    ASSERT_NE(menu, WindowHandle::none);
    ASSERT_NE(child, WindowHandle::none);

    Window transientFor = None;
    ASSERT_TRUE(XGetTransientForHint(peer, Window(getWindowNativeId(owned)), &transientFor));
    EXPECT_EQ(transientFor, Window(getWindowNativeId(window)));
    EXPECT_EQ(property(peer, getWindowNativeId(owned), "_NET_WM_STATE"),
              std::vector<long>{long(XInternAtom(peer, "_NET_WM_STATE_SKIP_TASKBAR", False))});
    // The value of XdndAware is the version of the drag and drop protocol; the menu below does not
    // accept files and must lack the property altogether.
    EXPECT_EQ(property(peer, getWindowNativeId(owned), "XdndAware"), std::vector<long>{5});
    EXPECT_TRUE(property(peer, getWindowNativeId(menu), "XdndAware").empty());
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(peer, Window(getWindowNativeId(menu)), &attributes));
    // An override-redirect window is left alone by a window manager, which neither frames nor
    // places it.
    EXPECT_TRUE(attributes.override_redirect);

    Window root, parent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(peer, Window(getWindowNativeId(child)), &root, &parent, &children, &count));
    EXPECT_EQ(parent, Window(getWindowNativeId(window)));
    // XQueryTree gives a null list for a window without children, so the pointer is tested before
    // it is freed.
    if (children)
        XFree(children);
    CPixelRect rect;
    ASSERT_TRUE(getWindowRect(child, rect));
    EXPECT_EQ(rect.x, kWindowX + 10) << "screen position of the embedded window";
    for (const WindowHandle made : {child, menu, owned})
        destroyNativeWindow(made);
}

TEST_F(NativeWindows, RefusesBadSizesUnknownClassesAndMissingHosts)
{
    // The initialisers follow the member order of CNativeWindowParams, so a member inserted there
    // shifts these rows. The last row needs an explicit owner of none to reach the host id behind
    // it.
    const struct { const char* name; CNativeWindowParams params; int code; } cases[] = {
        {"zero width", {kClassName, "", 0, 0, 0, 10}, EINVAL},
        {"unknown class", {"no such class", "", 0, 0, 10, 10}, ENOENT},
        {"missing host", {kClassName, "", 0, 0, 10, 10, WindowHandle::none, 0x7FFFFF0}, EINVAL},
    };
    for (const auto& c : cases) {
        WindowHandle made;
        const CSystemError error = createNativeWindow(c.params, made);
        EXPECT_TRUE(error.isFailure()) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        // A refusal has to leave none in the out handle as well, so that a caller cannot mistake
        // it for a window.
        EXPECT_EQ(made, WindowHandle::none) << c.name;
    }
}

TEST_F(NativeWindows, ExposureAndInvalidationBecomeOnePaint)
{
    ASSERT_TRUE(pumpUntil([&] { return !gPaintRects.empty(); })) << "the first exposure";
    const CPixelRect first = gPaintRects.front();
    EXPECT_EQ(first.width, kWindowWidth);
    EXPECT_EQ(first.height, kWindowHeight);

    gPaintRects.clear();
    const CPixelRect left{5, 5, 10, 10}, right{100, 50, 20, 20};
    // Both calls come before any pumping, so they merge into one bounding rectangle. Across it
    // runs from 5 to 100 + 20 = 120, a width of 115; down it runs from 5 to 50 + 20 = 70, a height
    // of 65.
    invalidateWindowRect(window, &left);
    invalidateWindowRect(window, &right);
    // Pumping for a fixed time, rather than until the first paint, lets a surplus second paint
    // show up in the count.
    pumpFor(50);
    ASSERT_EQ(gPaintRects.size(), 1u);
    EXPECT_EQ(gPaintRects[0].x, 5);
    EXPECT_EQ(gPaintRects[0].y, 5);
    EXPECT_EQ(gPaintRects[0].width, 115);
    EXPECT_EQ(gPaintRects[0].height, 65);

    // A window of the server over ours, taken away again, exposes what it covered.
    gPaintRects.clear();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // The cover lies at screen (300, 230), which is client (200, 150) of the fixture's window, the
    // corner expected of the update rectangle.
    const Window cover = XCreateWindow(peer, DefaultRootWindow(peer), kWindowX + 200, kWindowY + 150, 50, 20, 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(peer, cover);
    // The window must be up on the server before it is destroyed, and the second sync makes sure
    // the destruction is done before the wait begins.
    XSync(peer, False);
    XDestroyWindow(peer, cover);
    XSync(peer, False);
    ASSERT_TRUE(pumpUntil([&] { return !gPaintRects.empty(); }));
    pumpFor(30);
    ASSERT_EQ(gPaintRects.size(), 1u);
    EXPECT_EQ(gPaintRects[0].x, 200);
    EXPECT_EQ(gPaintRects[0].y, 150);
    EXPECT_EQ(gPaintRects[0].width, 50);
    EXPECT_EQ(gPaintRects[0].height, 20);
    CPixelRect update;
    uint64_t drawable = 0;
    // recordingProc passes WM_PAINT on to defaultWindowProc, which leaves nothing to update.
    // beginPaint then returns false but still fills in the drawable.
    EXPECT_FALSE(beginPaint(window, update, drawable)) << "validated";
    EXPECT_EQ(drawable, getWindowNativeId(window));
}

TEST_F(NativeWindows, ShowGivesTheFocusWithoutAWindowManager)
{
    EXPECT_EQ(getFocus(), window);
    // These messages date from SetUp, which clears gReceived before it opens the window. received
    // keeps the order of arrival, whatever the order of the kinds asked for, so the indexes below
    // check the sequence.
    const auto gained = received({WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS});
    ASSERT_EQ(gained.size(), 3u);
    EXPECT_EQ(gained[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(gained[0].wParam, 1u);
    EXPECT_EQ(gained[1].wParam, WA_ACTIVE);
    Window focused;
    int revert;
    XGetInputFocus(peer, &focused, &revert);
    EXPECT_EQ(focused, Window(getWindowNativeId(window)));

    // The focus leaving the program.
    gReceived.clear();
    XSetInputFocus(peer, DefaultRootWindow(peer), RevertToNone, CurrentTime);
    XFlush(peer);
    // WM_KILLFOCUS is the last of the three to arrive, so once it is there the other two can be
    // read without more pumping.
    ASSERT_TRUE(pumpUntil([&] { return received({WM_KILLFOCUS}).size() == 1; }));
    const auto lost = received({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS});
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_EQ(lost[0].wParam, WA_INACTIVE);
    EXPECT_EQ(lost[1].wParam, 0u);
    // No window of the program takes the focus, so the message names none.
    EXPECT_EQ(lost[2].wParam, static_cast<uintptr_t>(WindowHandle::none));
}

TEST_F(NativeWindows, CursorWarpsAndHides)
{
    // The point is in screen coordinates and lies inside the fixture's window, which spans 100 to
    // 420 across and 80 to 280 down.
    setCursorPos(300, 200);
    pumpFor(20);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(getCursorPos(x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    setCursorVisible(false);
    setCursorVisible(true);
    pumpFor(20);
}

TEST_F(NativeWindows, XvfbHasOneWholeScreenMonitorHoldingTheOrigin)
{
    const std::vector<CMonitorInfo> monitors = CServiceSlot<IMonitors>::current().listMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    // The size is that of the screen the fixture's server offers, so the two have to change
    // together.
    EXPECT_EQ(monitors[0].rect.width, 1920);
    EXPECT_EQ(monitors[0].rect.height, 1080);
    EXPECT_EQ(monitors[0].workRect.width, 1920) << "no panels";
    EXPECT_TRUE(monitors[0].isPrimary);
}

// What other clients read of a title, the bytes of the property as they are.
std::string textProperty(Display* display, uint64_t window, const char* name, const char* type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts units of four bytes, so up to 4096 bytes are read. A property that is
    // absent or has another type gives an empty string, so a wrong type fails the comparison too.
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, type, False), &actualType, &format, &count, &left, &data) == Success &&
        data) {
        text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

TEST_F(NativeWindows, TitlesAreValidUtf8AndLatin1AsTheScreenShowsThem)
{
    // Malformed bytes are replaced one by one: the three bytes of the encoded surrogate give three
    // U+FFFD, and the two of the cut sequence give two. A valid character outside Latin-1 becomes
    // a single question mark in WM_NAME, so the four bytes of U+1F3B5 give one.
    const struct {
        const char* name;
        const char* title;
        const char* netWmName;
        const char* wmName;
    } cases[] = {
        // A file name written in Latin-1: its bytes are no UTF-8 and show as U+FFFD.
        {"latin-1 bytes", "d\xe9g\xe2t.wav", "d\xef\xbf\xbdg\xef\xbf\xbdt.wav", "d?g?t.wav"},
        {"utf-8", "d\xc3\xa9g\xc3\xa2t.wav", "d\xc3\xa9g\xc3\xa2t.wav", "d\xe9g\xe2t.wav"},
        {"beyond latin-1", "\xce\xa9 \xf0\x9f\x8e\xb5", "\xce\xa9 \xf0\x9f\x8e\xb5", "? ?"},
        {"encoded surrogate, overlong, cut short", "a\xed\xb3\xa9" "b\xc0\xaf" "c\xe2\x82", "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                                  "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd", "a???b??c??"},
    };
    const uint64_t id = getWindowNativeId(window);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        setWindowTitle(window, entry.title);
        // The sync goes through the layer's own connection: the title requests could still be
        // buffered there, and the peer would read the previous title.
        XSync(static_cast<Display*>(CDisplayConnection::current()->nativeDisplay()), False);
        EXPECT_EQ(textProperty(peer, id, "_NET_WM_NAME", "UTF8_STRING"), entry.netWmName);
        EXPECT_EQ(textProperty(peer, id, "WM_NAME", "STRING"), entry.wmName);
    }
}

TEST(DisplayConnection, NoDisplayIsAnErrorNamingTheCall)
{
    const CSystemError error = CDisplayConnection::open(":9999");
    EXPECT_TRUE(error.isFailure());
    EXPECT_STREQ(error.call, "XOpenDisplay");
    EXPECT_NE(error.code, 0);
    // A failed open leaves no current connection, and the creation below has to report an error
    // instead of using one.
    EXPECT_EQ(CDisplayConnection::current(), nullptr);
    WindowHandle made;
    EXPECT_TRUE(createNativeWindow({"any", "", 0, 0, 10, 10}, made).isFailure());
}

TEST(MonitorService, TestSetsAFake)
{
    const CPixelRect screen{0, 0, 800, 600};
    // The fake is declared before the scope that installs it, so it outlives its use as the
    // current service. Its work area is 30 pixels shorter than the screen, which tells the two
    // rectangles apart.
    CFakeMonitors fake({{screen, {0, 0, 800, 570}, true}});
    CScopedService<IMonitors> scoped(fake);
    const std::vector<CMonitorInfo> monitors = CServiceSlot<IMonitors>::current().listMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].workRect.height, 570);
    // realBackend goes past the fake, and without a connection it returns an empty list.
    EXPECT_TRUE(CServiceSlot<IMonitors>::realBackend().listMonitors().empty()) << "no display";
}

} // namespace
} // namespace qlx::test
