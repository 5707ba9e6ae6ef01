// The shipped windows as a user meets them, with the real program on a display of the test's own
// and no window manager: a message that blocks the main window, windows moved by their titles and
// staying where they were put, the error window and the batch window's messages, a button's look
// after a press that left the window.
#include "BuildPaths.h"
#include "RoadFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace zentrova_test;

namespace {

const ViewName kBatchWindow{"ui:batch-window", ""};
const ViewName kError{"ui:win-error-message", ""};
const ViewName kErrorClose{"ui:win-error-message", ".buttons.close"};

// A tenth of a second, long enough for the probe that makes its folder the batch folder.
constexpr int kProbeFrames = 4410;

// The window's centre lies on its parent's, within a pixel.
void expectCentredAt(Display* display, Window window, Window parent)
{
    expectCentredOn(display, window, geometry(display, parent));
}

} // namespace

// While the message of a failed start is open, the main window takes no click: Batch neither
// closes the message nor opens the batch window.
TEST_F(ConversionRoad, AnOpenMessageBlocksTheMainWindow)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kPerform, kBatchButton});
    ASSERT_EQ(mBoxes.size(), 3u);
    launchProgram({}, {});
    clickView(mMainWindow, kPerform);
    const Window message = waitForWindowNamed("No input file selected for processing");
    ASSERT_NE(message, 0u);
    saveScreenshot(mDisplay, message, roadShot("windows", "no-input-file"));
    clickView(mMainWindow, kBatchButton);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(windowsNamed(mDisplay, "No input file selected for processing").size(), 1u);
    EXPECT_TRUE(windowsNamed(mDisplay, "Batch processing").empty());
    closeProgram();
}

// Windows move with a drag of their titles and of the free areas of their frames, by as much as the
// pointer moved, and keep their size.
TEST_F(ConversionRoad, WindowsMoveWhenTheirTitlesOrFreeAreasAreDragged)
{
    const ViewName title{"", ".title-bar.title"};
    const ViewName label{"", ".c.view1.frame.input-caption.label"};
    const ViewName batchTitle{"ui:batch-window", ".title-bar.title"};
    mBoxes = layOutViews(mServer.displayName(), {kMain, title, label, kBatchButton, kBatchWindow, batchTitle});
    ASSERT_EQ(mBoxes.size(), 6u);
    const std::string input = mHome / "music/take.wav";
    writeInput(input, kProbeFrames);
    launchProgram({}, {input});
    dragWindow(mMainWindow, title, 60, 40);
    dragWindow(mMainWindow, label, -30, 25);
    saveScreenshot(mDisplay, mMainWindow, roadShot("windows", "dragged"));

    clickView(mMainWindow, kBatchButton);
    mBatchWindow = waitForWindowNamed("Batch processing");
    ASSERT_NE(mBatchWindow, 0u);
    // It opens centred on the main window, wherever that was moved, and leaves it by a drag.
    waitForSteadyGeometry(mBatchWindow);
    expectCentredAt(mDisplay, mBatchWindow, mMainWindow);
    dragWindow(mBatchWindow, batchTitle, -50, 30);
    closeProgram();
}

// The process manager and its error popup open centred on the window they come from and, once
// dragged by their titles, stay where they were put: a later click on the title, which places the
// window anew, leaves them there.
TEST_F(ConversionRoad, TheProcessManagerAndItsErrorStayWhereTheyAreDragged)
{
    const ViewName manager{"ui:process-manager-window", ""};
    const ViewName managerTitle{"ui:process-manager-window", ".title-bar.title"};
    const ViewName pause{"ui:process-manager-window", ".c.buttons.pause"};
    const ViewName cancel{"ui:process-manager-window", ".c.buttons.cancel"};
    const ViewName error{"ui:process-manager-error-no-continue", ""};
    const ViewName errorTitle{"ui:process-manager-error-no-continue", ".title"};
    const ViewName errorCancel{"ui:process-manager-error-no-continue", ".buttons.cancel"};
    mBoxes = layOutViews(mServer.displayName(), {kMain, kRateList, kBatchButton, kBatchWindow, kBatchStart, manager,
                                                 managerTitle, pause, cancel, error, errorTitle, errorCancel});
    ASSERT_EQ(mBoxes.size(), 12u);
    // A job long enough for Pause to land while it runs: the click comes about half a second after
    // Start, and a fast idle machine converts an input of kLongFrames in less than a second.
    const std::filesystem::path folder = mHome.path() / "music";
    writeInput(folder / "long.wav", 4 * kLongFrames);
    openBatchWindow(folder / "long.wav");
    const Window shown = startBatch();
    ASSERT_NE(shown, 0u);
    clickView(shown, pause);
    ASSERT_NE(batchManager(), 0u) << "the job ended before Pause held it";
    waitForSteadyGeometry(shown);
    expectCentredAt(mDisplay, shown, mBatchWindow);
    const auto dragAndClick = [&](Window window, const ViewName& title, int dx, int dy, const char* name) {
        dragWindow(window, title, dx, dy);
        const Rect dragged = geometry(mDisplay, window);
        clickView(window, title);
        EXPECT_EQ(geometry(mDisplay, window).x, dragged.x) << name;
        EXPECT_EQ(geometry(mDisplay, window).y, dragged.y) << name;
        saveScreenshot(mDisplay, window, roadShot("windows", name));
    };
    dragAndClick(shown, managerTitle, -70, 45, "process-manager-dragged");
    clickView(shown, cancel);
    ASSERT_TRUE(waitForBatchEnd(std::chrono::seconds(20)));

    // A damaged file alone: its error can only be cancelled, and the manager waits behind it.
    std::filesystem::remove(folder / "long.wav");
    const std::string damaged = folder / "bad.wav";
    writeDamagedInput(damaged, kProbeFrames);
    ASSERT_NE(startBatch(), 0u);
    const Window popup = waitForWindowNamed(damaged, std::chrono::seconds(30));
    ASSERT_NE(popup, 0u);
    waitForSteadyGeometry(popup);
    expectCentredAt(mDisplay, popup, batchManager());
    dragAndClick(popup, errorTitle, 80, -35, "error-dragged");
    clickView(popup, errorCancel);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10)));
    closeProgram();
}

// Start in the batch window on a folder that holds no audio file (its one file gone after the probe)
// says so in the message window; on a folder that no longer exists the error window comes up as a
// window of its own, modal over the batch window, with the reason wrapped to its width. Each opens
// no process manager and closes by its button, leaving the batch window usable for the next start.
TEST_F(ConversionRoad, ABatchOnAnEmptyOrMissingFolderSaysWhy)
{
    mBoxes = layOutViews(mServer.displayName(),
                         {kMain, kRateList, kBatchButton, kBatchWindow, kBatchStart, kMessage, kMessageClose, kError, kErrorClose});
    ASSERT_EQ(mBoxes.size(), 9u);
    const std::filesystem::path folder = mHome.path() / "music";
    writeInput(folder / "take.wav", kProbeFrames);
    openBatchWindow(folder / "take.wav");
    const struct {
        const char* name;
        std::function<void()> change;
        const char* title;
        ViewName close;
        int width;
    } cases[] = {
        {"no-files",
         [&] {
             std::filesystem::remove(folder / "take.wav");
             std::ofstream(folder / "notes.txt") << "no audio here";
         },
         "No files to process", kMessageClose, 640},
        {"error", [&] { std::filesystem::remove_all(folder); }, "Error occured", kErrorClose, 500},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.change();
        clickView(mBatchWindow, kBatchStart);
        const Window shown = waitForWindowNamed(test.title);
        ASSERT_NE(shown, 0u);
        waitForSteadyGeometry(shown);
        saveScreenshot(mDisplay, shown, roadShot("windows", test.name));
        EXPECT_EQ(batchManager(), 0u);
        EXPECT_EQ(geometry(mDisplay, shown).width, test.width);
        // Modal: another click on Start opens nothing more.
        clickView(mBatchWindow, kBatchStart);
        EXPECT_EQ(windowsNamed(mDisplay, test.title).size(), 1u);
        clickView(shown, test.close);
        EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, test.title).empty(); }, std::chrono::seconds(5)));
    }
    closeProgram();
}

// Browse on a desktop without a dialog program (no zenity, no kdialog on PATH) opens the error
// window, which says what is missing and closes by its button.
TEST_F(ConversionRoad, BrowseWithoutADialogProgramOpensTheErrorWindow)
{
    const ViewName browse{"", ".c.view1.frame.input-file.browse"};
    mBoxes = layOutViews(mServer.displayName(), {kMain, browse, kError, kErrorClose});
    ASSERT_EQ(mBoxes.size(), 4u);
    const std::filesystem::path noPrograms = mHome.path() / "no-programs";
    std::filesystem::create_directories(noPrograms);
    launchProgram({}, {}, noPrograms.string());
    clickView(mMainWindow, browse);
    const Window shown = waitForWindowNamed("No file dialog program");
    ASSERT_NE(shown, 0u);
    waitForSteadyGeometry(shown);
    saveScreenshot(mDisplay, shown, roadShot("windows", "no-file-dialog"));
    clickView(shown, kErrorClose);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "No file dialog program").empty(); },
                        std::chrono::seconds(5)));
    closeProgram();
}

// The main window, undecorated, closes by the glyph of its own title bar: the program ends cleanly.
TEST_F(ConversionRoad, TheMainWindowClosesByItsTitleGlyph)
{
    const ViewName close{"", ".title-bar.close"};
    mBoxes = layOutViews(mServer.displayName(), {kMain, close});
    ASSERT_EQ(mBoxes.size(), 2u);
    launchProgram({}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    saveScreenshot(mDisplay, mMainWindow, roadShot("windows", "main-window"));
    clickView(mMainWindow, close);
    const ChildResult ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    mProgram = {};
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
    EXPECT_EQ(ended.errors, "");
}

// A button pressed, the pointer taken off the window at once and released there: the press is
// cancelled and the button looks as it did before the pointer came, not hovered.
TEST_F(ConversionRoad, AButtonReleasedOutsideTheWindowLosesItsHoverLook)
{
    const ViewName settings{"", ".c.buttons.settings"};
    mBoxes = layOutViews(mServer.displayName(), {kMain, settings});
    ASSERT_EQ(mBoxes.size(), 2u);
    launchProgram({}, {});
    xdotool({"mousemove", "0", "0"});
    const std::vector<uint32_t> plain = viewPixels(mMainWindow, settings);
    const Rect box = viewOnScreen(mMainWindow, settings);
    xdotool({"mousemove", std::to_string(box.centreX()), std::to_string(box.centreY())});
    EXPECT_FALSE(viewPixels(mMainWindow, settings) == plain) << "no hover look";
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "0", "0"});
    xdotool({"mouseup", "1"});
    saveScreenshot(mDisplay, mMainWindow, roadShot("windows", "released-outside"));
    EXPECT_TRUE(viewPixels(mMainWindow, settings) == plain) << "still hovered";
    EXPECT_TRUE(windowsNamed(mDisplay, "Settings").empty()) << "the cancelled press opened its window";
    closeProgram();
}
