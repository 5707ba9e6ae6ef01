// The program under a real window manager (openbox, started by the test on its Xvfb), as a user of
// a desktop meets it: its owned windows are managed, kept above the main window, covered by another
// program that comes forward and closed alone by the manager's close; its drop-down lists stay its
// own and close when another program takes the focus; the main window's close still ends the
// program with its settings saved. And the close request of the process manager, which stops only
// its jobs.
#include "BuildPaths.h"
#include "ManagedRoadFixture.h"

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <sstream>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include "support/XlibUtilities.h"
#include "WindowManagerProbes.h"

using namespace zentrova_test;

namespace {

const ViewName kGlobalSettingsButton{"", ".c.buttons.settings"};
const ViewName kMainTitle{"", ".title-bar.title"};

class ManagedRoad : public ManagedConversionRoad {
protected:
    bool isManaged(Window window) { return qlx::test::isManaged(mDisplay, window); }
    bool isStackedAbove(Window upper, Window lower) { return qlx::test::isStackedAbove(mDisplay, upper, lower); }
    bool hasItem(Window window, const char* property, const char* item)
    {
        const std::vector<long> items = qlx::test::property(mDisplay, window, property);
        return std::count(items.begin(), items.end(), long(XInternAtom(mDisplay, item, False))) == 1;
    }
    void askManager(Window window, const char* request, std::initializer_list<long> data)
    {
        qlx::test::askManager(mDisplay, window, request, data);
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
    requestClose(manager);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(kill(mProgram.pid, 0), 0) << "the close of the process manager ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, "Batch processing").size(), 1u);
    closeProgram();
}

} // namespace
