// Where the program's windows open under a real window manager (openbox on the test's Xvfb), opened
// and closed as a user does, by clicks and keys: where they open without one, centred on the window
// they come from, however often they are opened; a place stored at a close comes back at the next
// opening. And the batch window, which outlives its own folder dialog (zenity, driven by keys).
#include "BuildPaths.h"
#include "RoadFixture.h"
#include "WindowManagerServer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using namespace zentrova_test;

// A namespace of its own: the road files are built as one unit.
namespace placement_road {

// Openings of each window; the first of them, every one from fresh settings.
constexpr int kOpenings = 20;

const ViewName kMainTitle{"", ".title-bar.title"};
const ViewName kSettingsButton{"", ".c.buttons.settings"};
const ViewName kInputBrowse{"", ".c.view1.frame.input-file.browse"};
const std::string kSettings = "ui:win-global-settings";
const std::string kInterface = "ui:win-settings";
const std::string kEditor = "ui:uicolor-editor";
const std::string kBatch = "ui:batch-window";
const ViewName kBatchBrowse{kBatch, ".folder.browse"};
const ViewName kBatchSuffix{kBatch, ".suffix.editbox.box"};
const ViewName kBatchClose{kBatch, ".title-bar.close"};
const ViewName kReplaceCancel{"ui:replace-question", ".buttons.cancel"};
const ViewName kErrorClose{"ui:win-error-message", ".buttons.close"};

// A window of the program as a user opens and closes it: a click on opener in the window it comes
// from (named parentTitle), centred on which it opens; closer clicked to close it, or, without a
// path, closeAt. storedItem: where its place is kept, empty for a window that keeps none.
struct OwnedWindow {
    std::string title;
    ViewName opener;
    std::string parentTitle;
    ViewName closer;
    std::string storedItem;
    std::function<void(const Rect&, int&, int&)> closeAt;
};

const OwnedWindow kSettingsWindow{"Settings", kSettingsButton, "zentrova", {kSettings, ".buttons.close"},
                                  "winpos-application-global-settings", {}};
const OwnedWindow kInterfaceWindow{"Interface", {kSettings, ".buttons.interface"}, "Settings",
                                   {kInterface, ".buttons.close"}, "winpos-global-settings-settings", {}};
const OwnedWindow kNotesWindow{"What's New", {kInterface, ".whatsnew.open"}, "Interface",
                               {"ui:win-whatsnew", ".buttons.close"}, "winpos-settings-whatsnew", {}};
const OwnedWindow kEditorWindow{"UI Color Editor", {kInterface, ".color-scheme.edit"}, "Interface",
                                {kEditor, ".window-title.close"}, "winpos-settings-uicolor-editor", {}};
// The schemes' close button is made by the code of the window, not by the data set: it sits 52 and
// 24 of the 520 units of the window's width left of and above its bottom right corner.
const OwnedWindow kSchemesWindow{"Colour Schemes", {kEditor, ".window-title.schemes"}, "UI Color Editor", {},
                                 "winpos-uicolor-editor-presets", [](const Rect& box, int& x, int& y) {
                                     const double unit = box.width / 520;
                                     x = int(box.x + box.width - 52 * unit);
                                     y = int(box.y + box.height - 24 * unit);
                                 }};
const OwnedWindow kBatchWindow{"Batch processing", kBatchButton, "zentrova", kBatchClose, "", {}};
const OwnedWindow kManagerWindow{"Batch Processing", kBatchStart, "Batch processing", kCancel, "", {}};
const OwnedWindow kQuestionWindow{"Replace file?", kPerform, "zentrova", kReplaceCancel, "", {}};
const OwnedWindow kMessageWindow{"No input file selected for processing", kPerform, "zentrova", kMessageClose, "", {}};
const OwnedWindow kErrorWindow{"No file dialog program", kInputBrowse, "zentrova", kErrorClose, "", {}};

class PlacementRoad : public ConversionRoad {
protected:
    void SetUp() override
    {
        ConversionRoad::SetUp();
        ASSERT_EQ(mManager.start(mServer.displayName(), mManagerFolder.path().string()), "")
            << "the placement road needs openbox";
    }

    // The views the windows are opened and closed by, and the windows' own boxes.
    void layOut(const std::vector<OwnedWindow>& windows, const std::vector<ViewName>& others = {})
    {
        std::set<ViewName> views(others.begin(), others.end());
        views.insert({kMain, kMainTitle});
        for (const OwnedWindow& window : windows) {
            views.insert({window.opener, {window.opener.window, ""}});
            if (!window.closer.window.empty())
                views.insert({window.closer, {window.closer.window, ""}});
        }
        mBoxes = layOutViews(mServer.displayName(), {views.begin(), views.end()});
        ASSERT_EQ(mBoxes.size(), views.size());
    }
    // Started with these arguments and PATH; the main window centred on the screen, which has no
    // panel: the work area is the whole screen. Under openbox the first click on the main window
    // once it shows is now and then lost: it is spent on the title.
    void launch(const std::vector<std::string>& arguments, const std::string& path = "")
    {
        // zenity keeps its settings in memory: there is no settings service to reach here.
        launchProgram({"/usr/bin/env", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"}, arguments, path);
        ASSERT_NE(mMainWindow, 0u);
        waitForSteadyGeometry(mMainWindow, 2);
        expectCentredOn(mDisplay, mMainWindow, screenBox(mDisplay));
        clickView(mMainWindow, kMainTitle);
    }
    Window openedFrom(const OwnedWindow& owned)
    {
        const Window parent = waitForWindowNamed(owned.parentTitle, std::chrono::seconds(5));
        if (parent == 0)
            return 0;
        clickView(parent, owned.opener, false);
        const Window window = waitForWindowNamed(owned.title);
        if (window != 0)
            waitForSteadyGeometry(window);
        return window;
    }
    void close(Window window, const OwnedWindow& owned)
    {
        if (owned.closeAt) {
            int x = 0, y = 0;
            owned.closeAt(geometry(mDisplay, window), x, y);
            clickAt(x, y);
        } else {
            clickView(window, owned.closer, false);
        }
        EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, owned.title).empty(); }, std::chrono::seconds(10)))
            << owned.title;
    }
    // The window opened kOpenings times from fresh settings lands centred on its parent each time;
    // where it keeps its place, it keeps the place it had, and comes back there at the next opening.
    // ready: runs before each opening (a batch to start has its folder filled again).
    void expectPlacedAtEachOpening(const OwnedWindow& owned, const std::function<void()>& ready = {})
    {
        Rect first;
        // A fault shows at its first opening; the openings after it would only repeat it.
        const bool hadFailed = HasFailure();
        for (int opening = 0; opening <= kOpenings && HasFailure() == hadFailed; ++opening) {
            const bool isFresh = opening < kOpenings;
            if (isFresh && !owned.storedItem.empty())
                storeLocalSetting(mHome.path() / ".config", owned.storedItem.c_str(), "");
            if (ready)
                ready();
            const Window window = openedFrom(owned);
            ASSERT_NE(window, 0u) << owned.title << " at opening " << opening + 1;
            const Window parent = waitForWindowNamed(owned.parentTitle, std::chrono::seconds(5));
            const Rect placed = geometry(mDisplay, window), under = geometry(mDisplay, parent);
            if (isFresh) {
                SCOPED_TRACE(owned.title + " at opening " + std::to_string(opening + 1));
                expectCentredOn(mDisplay, window, under, 2);
            } else {
                EXPECT_EQ(placed.x, first.x) << owned.title << " at its stored place";
                EXPECT_EQ(placed.y, first.y) << owned.title << " at its stored place";
            }
            if (opening == 0)
                first = placed;
            close(window, owned);
            if (owned.storedItem.empty())
                continue;
            std::istringstream stored(readLocalSetting(mHome.path() / ".config", owned.storedItem.c_str()));
            int x = 0, y = 0;
            ASSERT_TRUE(stored >> x >> y) << owned.title << " kept no place";
            EXPECT_EQ(x, int(placed.x - under.x)) << owned.title << " at opening " << opening + 1;
            EXPECT_EQ(y, int(placed.y - under.y)) << owned.title << " at opening " << opening + 1;
        }
    }

    qlx::test::CWindowManagerServer mManager;
    testsupport::TempFolder mManagerFolder{"placement-road-openbox"};
};

// Settings and the windows opened from it, one inside the other, each opened and closed in turn
// while the windows it comes from stay open.
TEST_F(PlacementRoad, TheSettingsWindowsOpenCentredOnTheWindowTheyComeFrom)
{
    layOut({kSettingsWindow, kInterfaceWindow, kNotesWindow, kEditorWindow, kSchemesWindow});
    launch({});
    expectPlacedAtEachOpening(kSettingsWindow);
    const Window settings = openedFrom(kSettingsWindow);
    ASSERT_NE(settings, 0u);
    expectPlacedAtEachOpening(kInterfaceWindow);
    const Window interface = openedFrom(kInterfaceWindow);
    ASSERT_NE(interface, 0u);
    expectPlacedAtEachOpening(kNotesWindow);
    expectPlacedAtEachOpening(kEditorWindow);
    const Window editor = openedFrom(kEditorWindow);
    ASSERT_NE(editor, 0u);
    expectPlacedAtEachOpening(kSchemesWindow);
    close(editor, kEditorWindow);
    close(interface, kInterfaceWindow);
    close(settings, kSettingsWindow);
    closeProgram();
}

// The batch window, the process manager of its batch and the question before an output is
// replaced.
TEST_F(PlacementRoad, TheBatchWindowsAndTheQuestionOpenCentredOnTheWindowTheyComeFrom)
{
    layOut({kBatchWindow, kManagerWindow, kQuestionWindow}, {kRateList});
    const std::string input = mHome.path() / "music/take.wav";
    // Long enough that the process manager is still there to be measured and cancelled.
    writeInput(input, kLongFrames);
    const std::filesystem::path earlier = mHome.path() / "music/take_ztv.wav";
    std::ofstream(earlier) << "an earlier result";
    launch({input});
    expectPlacedAtEachOpening(kQuestionWindow);
    // 48000 Hz, the seventh of the thirteen standard rates, for the batch to start with.
    pickFromDropDown(mBoxes.at(kRateList), 6, 13, roadShot("placement", "rates"));
    expectPlacedAtEachOpening(kBatchWindow);
    ASSERT_NE(openedFrom(kBatchWindow), 0u);
    // Each batch starts on the input alone: no output left by the one cancelled before.
    expectPlacedAtEachOpening(kManagerWindow, [&] {
        for (const auto& entry : std::filesystem::directory_iterator(mHome.path() / "music"))
            if (entry.path() != input)
                std::filesystem::remove(entry.path());
    });
    closeProgram();
}

// A message and the error window, on a desktop without a dialog program.
TEST_F(PlacementRoad, TheMessagesOpenCentredOnTheMainWindow)
{
    layOut({kMessageWindow, kErrorWindow});
    const std::filesystem::path noPrograms = mHome.path() / "no-programs";
    std::filesystem::create_directories(noPrograms);
    launch({}, noPrograms.string());
    expectPlacedAtEachOpening(kMessageWindow);
    expectPlacedAtEachOpening(kErrorWindow);
    closeProgram();
}

// Settings moved by the manager (Alt and a drag, openbox's own move) stays where the manager put
// it when the pointer comes back into it, and keeps that place when it closes.
TEST_F(PlacementRoad, AWindowMovedByTheManagerKeepsItsNewPlace)
{
    const ViewName title{kSettings, ".title"};
    layOut({kSettingsWindow}, {title});
    launch({});
    const Window settings = openedFrom(kSettingsWindow);
    ASSERT_NE(settings, 0u);
    const Rect before = geometry(mDisplay, settings), main = geometry(mDisplay, mMainWindow);
    const Rect from = viewOnScreen(settings, title);
    const int x = int(from.x) + 6, y = from.centreY(), dx = -200, dy = -120;
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "keydown", "alt", "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)});
    xdotool({"mouseup", "1", "keyup", "alt"});
    // The pointer moves on inside the window: the program reads its place again.
    xdotool({"mousemove", std::to_string(x + dx + 20), std::to_string(y + dy + 30)});
    waitForSteadyGeometry(settings, 2);
    const Rect moved = geometry(mDisplay, settings);
    EXPECT_EQ(moved.x, before.x + dx);
    EXPECT_EQ(moved.y, before.y + dy);
    close(settings, kSettingsWindow);
    EXPECT_EQ(readLocalSetting(mHome.path() / ".config", kSettingsWindow.storedItem.c_str()),
              std::to_string(int(moved.x - main.x)) + " " + std::to_string(int(moved.y - main.y)));
    closeProgram();
}

// Browse in the batch window opens the folder dialog, zenity, in which the folder is typed as a user
// types it. The batch window is still there when the dialog has gone, with the chosen folder in its
// field and the suffix typed before Browse kept.
TEST_F(PlacementRoad, TheBatchWindowOutlivesItsFolderDialog)
{
    layOut({kBatchWindow}, {kBatchBrowse, kBatchSuffix});
    const std::filesystem::path chosen = mHome.path() / "music" / "chosen takes";
    std::filesystem::create_directories(chosen);
    const std::string input = mHome.path() / "music/take.wav";
    writeInput(input, 4410);
    launch({input});
    const Window batch = openedFrom(kBatchWindow);
    ASSERT_NE(batch, 0u);
    clickView(batch, kBatchSuffix);
    xdotool({"key", "End"});
    xdotool({"type", "_kept"});
    clickView(batch, kBatchBrowse);
    const Window dialog = waitForWindow([](const std::string& name) {
        return !name.empty() && name != "zentrova" && name != kBatchWindow.title;
    });
    ASSERT_NE(dialog, 0u) << "no dialog came";
    const std::string dialogName = windowName(mDisplay, dialog);
    waitForSteadyGeometry(dialog, 2);
    EXPECT_EQ(windowsNamed(mDisplay, kBatchWindow.title), std::vector<Window>{batch}) << "closed by its dialog";
    xdotool({"type", chosen.string()});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, dialogName).empty(); }));
    EXPECT_TRUE(waitFor([&] { return readLocalSetting(mHome.path() / ".config", "batch-input-dir") == chosen.string(); },
                        std::chrono::seconds(5)))
        << "the folder chosen did not come back";
    EXPECT_EQ(windowsNamed(mDisplay, kBatchWindow.title), std::vector<Window>{batch});
    EXPECT_EQ(readLocalSetting(mHome.path() / ".config", "batch-suffix"), "_ztv_kept");
    saveScreenshot(mDisplay, batch, roadShot("placement", "batch-after-dialog"));
    closeProgram();
}

} // namespace placement_road
