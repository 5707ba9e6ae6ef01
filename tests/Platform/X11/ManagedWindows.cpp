// The layer's windows under a real window manager (openbox, started on the test's Xvfb): owned
// windows are managed, stacked with their owner and closed alone, they take the manager's focus
// for them, they follow an owner that is minimised or on another desktop; a drop-down list
// stays override-redirect. Another program is the test's own connection.
#include "X11Fixture.h"

#include <X11/Xatom.h>
#include "support/XlibUtilities.h"

#include <algorithm>
#include <chrono>

namespace qlx::test {
namespace {

class ManagedWindows : public X11Fixture {
protected:
    ManagedWindows() { isWindowManaged = true; }

    Window idOf(WindowHandle handle) { return Window(getWindowNativeId(handle)); }

    // An owned window of the main window, shown without activation at (x, y); waits for its first
    // paint when it is to appear at once.
    WindowHandle openOwned(EWindowKind kind, int x, int y, bool isAppearing = true)
    {
        CNativeWindowParams params;
        params.x = x, params.y = y, params.width = 160, params.height = 90;
        params.owner = window, params.kind = kind, params.isToolWindow = true;
        if (isAppearing)
            return openWindow(params, false);
        params.className = kClassName;
        WindowHandle created = WindowHandle::none;
        EXPECT_FALSE(createNativeWindow(params, created).isFailure());
        showWindow(created, EShowCommand::showNoActivate);
        return created;
    }

    bool isManaged(Window w) { return test::isManaged(peer, w); }
    bool isAbove(Window a, Window b) { return isStackedAbove(peer, a, b); }
    Window topOf(Window w) { return frameOf(peer, w); }
    bool isViewable(Window w)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(peer, w, &attributes) && attributes.map_state == IsViewable;
    }
    void askManager(Window w, const char* request, std::initializer_list<long> data)
    {
        test::askManager(peer, w, request, data);
    }
    void activate(Window w) { askManager(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0}); }
    // A window of another program, shown and activated.
    Window openOtherProgram()
    {
        const Window other = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 40, 40, 900, 700, 0, 0, 0);
        XMapWindow(peer, other);
        XSync(peer, False);
        EXPECT_TRUE(pumpUntil([&] { return isManaged(other); }));
        activate(other);
        return other;
    }
    // The manager's round trips take their time on a busy machine.
    bool peerUntil(const std::function<bool()>& isDone)
    {
        return pumpUntil(
            [&] {
                XSync(peer, False);
                return isDone();
            },
            kManagerTimeoutMs);
    }
    // Activates w as a pager does until the focus is on focused: a manager still busy with a window
    // that went may hand the focus elsewhere after it took the request, so the request is repeated.
    bool activateUntilFocused(Window w, WindowHandle focused)
    {
        auto nextRequest = std::chrono::steady_clock::now();
        return peerUntil([&] {
            if (getFocus() == focused)
                return true;
            if (std::chrono::steady_clock::now() >= nextRequest) {
                activate(w);
                nextRequest = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
            return false;
        });
    }
    Atom atom(const char* name) { return XInternAtom(peer, name, False); }

    static constexpr int kManagerTimeoutMs = 10000;
};

// Settings, the process manager and the like: managed, typed, kept where the program put them,
// above their owner, below another program that comes forward and above it again with the owner.
TEST_F(ManagedWindows, OwnedWindowsAreManagedAndStackWithTheirOwner)
{
    ASSERT_TRUE(peerUntil([&] { return isManaged(idOf(window)); }));
    EXPECT_EQ(property(peer, idOf(window), "_NET_WM_WINDOW_TYPE"), std::vector<long>{long(atom("_NET_WM_WINDOW_TYPE_NORMAL"))});
    const struct {
        const char* name;
        EWindowKind kind;
        const char* type;
        std::vector<long> states;
    } cases[] = {
        {"modal", EWindowKind::dialog, "_NET_WM_WINDOW_TYPE_DIALOG",
         {long(atom("_NET_WM_STATE_SKIP_TASKBAR")), long(atom("_NET_WM_STATE_MODAL"))}},
        {"not modal", EWindowKind::utility, "_NET_WM_WINDOW_TYPE_UTILITY", {long(atom("_NET_WM_STATE_SKIP_TASKBAR"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activateUntilFocused(idOf(window), window));
        const WindowHandle owned = openOwned(c.kind, 700, 420);
        ASSERT_NE(owned, WindowHandle::none);
        const Window id = idOf(owned);
        ASSERT_TRUE(peerUntil([&] { return isManaged(id); }));
        Window transientFor = None;
        ASSERT_TRUE(XGetTransientForHint(peer, id, &transientFor));
        EXPECT_EQ(transientFor, idOf(window));
        EXPECT_EQ(property(peer, id, "_NET_WM_WINDOW_TYPE"), std::vector<long>{long(atom(c.type))});
        std::vector<long> states = property(peer, id, "_NET_WM_STATE");
        for (const long state : c.states)
            EXPECT_EQ(std::count(states.begin(), states.end(), state), 1) << XGetAtomName(peer, Atom(state));
        EXPECT_EQ(std::count(states.begin(), states.end(), long(atom("_NET_WM_STATE_MODAL"))),
                  c.kind == EWindowKind::dialog ? 1 : 0);
        const std::vector<long> motif = property(peer, id, "_MOTIF_WM_HINTS");
        ASSERT_EQ(motif.size(), 5u);
        EXPECT_EQ(motif[2], 0) << "undecorated";
        pumpFor(200);
        CPixelRect rect;
        ASSERT_TRUE(getWindowRect(owned, rect));
        EXPECT_EQ(rect.x, 700) << "where the program put it";
        EXPECT_EQ(rect.y, 420);
        EXPECT_EQ(getFocus(), window) << "shown without activation";
        EXPECT_TRUE(isAbove(id, idOf(window)));

        // A drag by the title moves it as without a manager.
        moveWindow(owned, {640, 380, 160, 90});
        EXPECT_TRUE(peerUntil([&] { return getWindowRect(owned, rect) && rect.x == 640 && rect.y == 380; }));

        const Window other = openOtherProgram();
        EXPECT_TRUE(peerUntil([&] { return isAbove(other, id) && isAbove(other, idOf(window)); }))
            << "another program that comes forward covers it";
        activate(idOf(window));
        EXPECT_TRUE(peerUntil([&] { return isAbove(idOf(window), other) && isAbove(id, idOf(window)); }))
            << "the owner brings it forward again, above itself";
        XDestroyWindow(peer, other);
        destroyNativeWindow(owned);
    }
}

// The manager's close of an owned window (a pager's close, Alt+F4) reaches that window alone, and
// its focus for it goes to that window, as for any transient window; the program, activated by its
// owner while the modal window is open, takes the focus again.
TEST_F(ManagedWindows, TheManagersCloseAndFocusOfAnOwnedWindow)
{
    const WindowHandle owned = openOwned(EWindowKind::dialog, 600, 300);
    ASSERT_TRUE(peerUntil([&] { return isManaged(idOf(owned)); }));
    const Window other = openOtherProgram();
    ASSERT_TRUE(peerUntil([&] { return getFocus() == WindowHandle::none; }));
    EXPECT_TRUE(activateUntilFocused(idOf(owned), owned)) << "the owned window takes the focus";
    activate(other);
    ASSERT_TRUE(peerUntil([&] { return getFocus() == WindowHandle::none; }));
    activate(idOf(window));
    EXPECT_TRUE(peerUntil([&] { return getFocus() != WindowHandle::none; })) << "the program is not activated again";

    gReceived.clear();
    askManager(idOf(owned), "_NET_CLOSE_WINDOW", {CurrentTime, 2});
    ASSERT_TRUE(peerUntil([&] { return !received({WM_CLOSE}).empty(); }));
    pumpFor(100);
    const auto closes = received({WM_CLOSE});
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, owned);
    XDestroyWindow(peer, other);
    destroyNativeWindow(owned);
}

// Opened while its owner is minimised or on another desktop, an owned window appears with it.
TEST_F(ManagedWindows, AnOwnedWindowFollowsAnOwnerThatIsAway)
{
    const Window main = idOf(window);
    ASSERT_TRUE(peerUntil([&] { return isManaged(main); }));
    showWindow(window, EShowCommand::minimize);
    // Minimised once the manager says so in WM_STATE, which the layer reads: it may unmap first.
    ASSERT_TRUE(peerUntil([&] {
        const std::vector<long> state = property(peer, main, "WM_STATE");
        return !isViewable(main) && !state.empty() && state[0] == IconicState;
    }));
    const WindowHandle owned = openOwned(EWindowKind::dialog, 600, 300, false);
    pumpFor(300);
    EXPECT_FALSE(isViewable(idOf(owned))) << "minimised with its owner";
    activate(main);
    EXPECT_TRUE(peerUntil([&] { return isViewable(main) && isViewable(idOf(owned)); }));
    destroyNativeWindow(owned);

    askManager(main, "_NET_WM_DESKTOP", {1, 2});
    ASSERT_TRUE(peerUntil([&] { return property(peer, main, "_NET_WM_DESKTOP") == std::vector<long>{1}; }));
    const WindowHandle later = openOwned(EWindowKind::utility, 600, 300, false);
    ASSERT_TRUE(peerUntil([&] { return isManaged(idOf(later)); }));
    EXPECT_EQ(property(peer, idOf(later), "_NET_WM_DESKTOP"), std::vector<long>{1});
    EXPECT_FALSE(isViewable(idOf(later))) << "on its owner's desktop, not the one shown";
    destroyNativeWindow(later);
}

// A drop-down list is the program's alone: override-redirect, never managed, typed as a menu; it
// closes when the program loses the focus to another.
TEST_F(ManagedWindows, ADropDownListIsLeftToTheProgram)
{
    const struct { EWindowKind kind; const char* type; } cases[] = {
        {EWindowKind::dropDownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
        {EWindowKind::popupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const WindowHandle list = openOwned(c.kind, 300, 200);
        ASSERT_NE(list, WindowHandle::none);
        pumpFor(200);
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(peer, idOf(list), &attributes));
        EXPECT_TRUE(attributes.override_redirect);
        EXPECT_TRUE(property(peer, idOf(list), "WM_STATE").empty());
        EXPECT_EQ(topOf(idOf(list)), idOf(list));
        EXPECT_EQ(property(peer, idOf(list), "_NET_WM_WINDOW_TYPE"), std::vector<long>{long(atom(c.type))});
        CPixelRect rect;
        ASSERT_TRUE(getWindowRect(list, rect));
        EXPECT_EQ(rect.x, 300);
        destroyNativeWindow(list);
    }
    // Another program taking the focus deactivates this one, which closes its open list.
    gReceived.clear();
    const Window other = openOtherProgram();
    EXPECT_TRUE(peerUntil([&] {
        for (const CWindowMessage& message : received({WM_ACTIVATEAPP}))
            if (message.wParam == 0)
                return true;
        return false;
    }));
    XDestroyWindow(peer, other);
}

} // namespace
} // namespace qlx::test
