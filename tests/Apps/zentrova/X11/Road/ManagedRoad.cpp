// The program under a real window manager (openbox, started by the test on its Xvfb), as a user of
// a desktop meets it: its owned windows are managed, kept above the main window, covered by another
// program that comes forward and closed alone by the manager's close; its drop-down lists stay its
// own and close when another program takes the focus; the main window's close still ends the
// program with its settings saved. And the close request of the process manager, which stops only
// its jobs.
#include "BuildPaths.h"
#include "RoadFixture.h"
#include "WindowManagerServer.h"

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <sstream>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include "support/XlibUtilities.h"
#include <X11/Xatom.h>

using namespace zentrova_test;

namespace {

const ViewName kGlobalSettingsButton{"", ".c.buttons.settings"};
const ViewName kMainTitle{"", ".title-bar.title"};

class ManagedRoad : public ConversionRoad {
protected:
    void SetUp() override
    {
        ConversionRoad::SetUp();
        ASSERT_EQ(mManager.start(mServer.displayName(), mManagerFolder.path().string()), "")
            << "the managed road needs openbox";
    }

    // The child of the root that holds the window: the manager's frame, or the window itself.
    Window frameOf(Window client)
    {
        Window current = client;
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(mDisplay, current, &root, &parent, &children, &count))
                return 0;
            if (children)
                XFree(children);
            if (parent == root)
                return current;
            current = parent;
        }
    }
    bool isStackedAbove(Window upper, Window lower)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count))
            return false;
        const std::vector<Window> order(children, children + count);
        XFree(children);
        const auto at = [&](Window w) { return std::find(order.begin(), order.end(), frameOf(w)) - order.begin(); };
        return at(upper) > at(lower);
    }
    std::vector<long> longs(Window window, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, name, False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) == Success && data) {
            if (format == 32)
                items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return items;
    }
    // Managed: the manager keeps its state, frames it and lists it.
    bool isManaged(Window window)
    {
        const std::vector<long> listed = longs(DefaultRootWindow(mDisplay), "_NET_CLIENT_LIST");
        return !longs(window, "WM_STATE").empty() && frameOf(window) != window &&
               std::count(listed.begin(), listed.end(), long(window)) == 1;
    }
    bool hasItem(Window window, const char* property, const char* item)
    {
        const std::vector<long> items = longs(window, property);
        return std::count(items.begin(), items.end(), long(XInternAtom(mDisplay, item, False))) == 1;
    }
    // What a pager or a taskbar asks of the manager for the window.
    void askManager(Window window, const char* request, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(mDisplay, request, False);
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(mDisplay);
    }
    void activate(Window window) { askManager(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0}); }
    void closeByManager(Window window) { askManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }
    // A window of another program, shown and brought forward by the manager.
    Window openOtherProgram()
    {
        const Window other = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 20, 20, 1200, 900, 0, 0, 0);
        XStoreName(mDisplay, other, "another program");
        XMapWindow(mDisplay, other);
        XSync(mDisplay, False);
        EXPECT_TRUE(waitFor([&] { return isManaged(other); }, std::chrono::seconds(5)));
        activate(other);
        return other;
    }
    bool isRunning() { return kill(mProgram.pid, 0) == 0; }
    // A click as a hand makes it: the pointer comes to rest first and the button is held a moment.
    // Under openbox the first click on the main window once it shows is now and then lost (the
    // program before its windows were managed lost it as well); the tests spend it on the title.
    void clickSlowly(Window window, const ViewName& view)
    {
        const Rect box = viewOnScreen(window, view);
        xdotool({"mousemove", std::to_string(box.centreX()), std::to_string(box.centreY())});
        xdotool({"mousedown", "1"});
        xdotool({"mouseup", "1"});
    }

    qlx::test::CWindowManagerServer mManager;
    testsupport::TempFolder mManagerFolder{"managed-road-openbox"};
};

// Settings, a modal window of the main one: managed as a dialog above the main window, covered by
// another program that comes forward, above the main window again when the manager brings the
// program back, and closed alone by the manager. An open drop-down list is no managed window and
// closes when another program takes the focus. The main window's close ends the program, which
// keeps where the main window was.
TEST_F(ManagedRoad, OwnedWindowsAreManagedAndCloseAlone)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kMainTitle, kGlobalSettingsButton, kRateList});
    ASSERT_EQ(mBoxes.size(), 4u);
    launchProgram({}, {});
    ASSERT_TRUE(waitFor([&] { return isManaged(mMainWindow); }));
    clickSlowly(mMainWindow, kMainTitle);

    clickSlowly(mMainWindow, kGlobalSettingsButton);
    const Window settings = waitForWindowNamed("Settings");
    ASSERT_NE(settings, 0u);
    EXPECT_TRUE(isManaged(settings));
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(mDisplay, settings, &owner));
    EXPECT_EQ(owner, mMainWindow);
    EXPECT_TRUE(hasItem(settings, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(hasItem(settings, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(hasItem(settings, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(isStackedAbove(settings, mMainWindow));

    const Window other = openOtherProgram();
    EXPECT_TRUE(waitFor([&] { return isStackedAbove(other, settings); }, std::chrono::seconds(5)))
        << "Settings stays above another program that came forward";
    activate(mMainWindow);
    EXPECT_TRUE(waitFor([&] { return isStackedAbove(mMainWindow, other) && isStackedAbove(settings, mMainWindow); },
                        std::chrono::seconds(5)));

    closeByManager(settings);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "Settings").empty(); }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(isRunning()) << "the close of Settings ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, "zentrova").size(), 1u);

    clickSlowly(mMainWindow, kRateList);
    std::vector<Window> lists;
    ASSERT_TRUE(waitFor([&] { return (lists = popupWindows(mDisplay)).size() == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(isManaged(lists.front()));
    EXPECT_TRUE(hasItem(lists.front(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"));
    activate(other);
    EXPECT_TRUE(waitFor([&] { return popupWindows(mDisplay).empty(); }, std::chrono::seconds(5)))
        << "the list stayed open over the program that took the focus";

    activate(mMainWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Rect placed = geometry(mDisplay, mMainWindow);
    closeProgram();
    std::istringstream stored(readLocalSetting(mHome.path() / ".config", "winpos-application"));
    int x = -1, y = -1;
    ASSERT_TRUE(stored >> x >> y) << "the main window's place was not saved";
    EXPECT_EQ(x, int(placed.x));
    EXPECT_EQ(y, int(placed.y));
    XDestroyWindow(mDisplay, other);
}

// A close request of the process manager (what a manager sends for Alt+F4 or a taskbar's close)
// stops its batch and no more: the batch window and the program go on. Without a manager, where
// the road's clicks are sure.
TEST_F(ConversionRoad, TheCloseRequestOfTheProcessManagerStopsOnlyItsJobs)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kRateList, kBatchButton, {"ui:batch-window", ""}, kBatchStart});
    ASSERT_EQ(mBoxes.size(), 5u);
    const std::filesystem::path folder = mHome.path() / "music";
    for (const char* name : {"a.wav", "b.wav"})
        writeInput(folder / name, 4 * kLongFrames);
    openBatchWindow(folder / "a.wav");
    const Window manager = startBatch();
    ASSERT_NE(manager, 0u);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = manager;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(mDisplay, manager, False, NoEventMask, &close);
    XFlush(mDisplay);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(kill(mProgram.pid, 0), 0) << "the close of the process manager ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, "Batch processing").size(), 1u);
    closeProgram();
}

} // namespace
