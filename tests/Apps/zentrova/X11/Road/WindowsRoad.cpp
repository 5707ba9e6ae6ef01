// The shipped windows as a user meets them, with the real program on a display of the test's own
// and no window manager: a message that blocks the main window, windows moved by their titles, the
// error window and the batch window's messages.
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
constexpr int kShortFrames = 4410;

std::string shot(const char* name)
{
    return std::string(ZENTROVA_BINARY_DIR "/windows-road-") + name + ".png";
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
    saveScreenshot(mDisplay, message, shot("no-input-file"));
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
    writeInput(input, kShortFrames);
    launchProgram({}, {input});
    auto dragBy = [&](Window window, const ViewName& view, int dx, int dy) {
        const Rect before = geometry(mDisplay, window);
        const Rect from = viewOnScreen(window, view);
        // A few pixels into the view from its left, where a title's text is.
        const int x = int(from.x) + 6, y = from.centreY();
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)});
        xdotool({"mouseup", "1"});
        const Rect after = geometry(mDisplay, window);
        EXPECT_EQ(after.x - before.x, dx) << view.path;
        EXPECT_EQ(after.y - before.y, dy) << view.path;
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    };
    dragBy(mMainWindow, title, 60, 40);
    dragBy(mMainWindow, label, -30, 25);
    saveScreenshot(mDisplay, mMainWindow, shot("dragged"));

    clickView(mMainWindow, kBatchButton);
    mBatchWindow = waitForWindowNamed("Batch processing");
    ASSERT_NE(mBatchWindow, 0u);
    // It opens centred on the main window, wherever that was moved, and leaves it by a drag.
    waitForSteadyGeometry(mBatchWindow);
    const Rect main = geometry(mDisplay, mMainWindow), batch = geometry(mDisplay, mBatchWindow);
    EXPECT_NEAR(batch.x + batch.width / 2, main.x + main.width / 2, 1);
    EXPECT_NEAR(batch.y + batch.height / 2, main.y + main.height / 2, 1);
    dragBy(mBatchWindow, batchTitle, -50, 30);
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
    writeInput(folder / "take.wav", kShortFrames);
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
        saveScreenshot(mDisplay, shown, shot(test.name));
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
    saveScreenshot(mDisplay, shown, shot("no-file-dialog"));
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
    saveScreenshot(mDisplay, mMainWindow, shot("main-window"));
    clickView(mMainWindow, close);
    const ChildResult ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    mProgram = {};
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
    EXPECT_EQ(ended.errors, "");
}
