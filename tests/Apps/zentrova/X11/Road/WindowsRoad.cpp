// The shipped windows as a user meets them, with the real program on a display of the test's own
// and no window manager: a message that blocks the main window, windows moved by their titles, the
// error window and the batch window's messages.
#include "RoadFixture.h"

#include <sndfile.h>

#include <filesystem>
#include <fstream>

using namespace zentrova_test;

namespace {

const ViewName kMain{"", ""};
const ViewName kPerform{"", ".c.buttons.perform"};
const ViewName kBatchWindow{"ui:batch-window", ""};
const ViewName kMessage{"ui:win-message", ""};
const ViewName kMessageClose{"ui:win-message", ".buttons.close"};
const ViewName kError{"ui:win-error-message", ""};
const ViewName kErrorClose{"ui:win-error-message", ".buttons.close"};

// A tenth of a second of 16-bit stereo silence at 44100 Hz.
void writeShortInput(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const std::vector<short> frames(2 * 4410);
    EXPECT_EQ(sf_writef_short(file, frames.data(), 4410), 4410);
    sf_close(file);
}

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
    writeShortInput(input);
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
// says so; the message closes by its button.
TEST_F(ConversionRoad, ABatchOnAnEmptyFolderSaysSo)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kBatchButton, kBatchWindow, kBatchStart, kMessage, kMessageClose});
    ASSERT_EQ(mBoxes.size(), 6u);
    const std::filesystem::path folder = mHome.path() / "music";
    const std::string input = folder / "take.wav";
    writeShortInput(input);
    launchProgram({}, {input});
    clickView(mMainWindow, kBatchButton);
    mBatchWindow = waitForWindowNamed("Batch processing");
    ASSERT_NE(mBatchWindow, 0u);

    std::filesystem::remove(input);
    std::ofstream(folder / "notes.txt") << "no audio here";
    clickView(mBatchWindow, kBatchStart);
    const Window message = waitForWindowNamed("No files to process");
    ASSERT_NE(message, 0u);
    saveScreenshot(mDisplay, message, shot("no-files"));
    EXPECT_EQ(batchManager(), 0u);
    clickView(message, kMessageClose);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "No files to process").empty(); }, std::chrono::seconds(5)));

    closeProgram();
}

// A batch folder that no longer exists: the error window comes up as a window of its own, modal over
// the batch window, with the reason wrapped to its width, and closes by its button.
TEST_F(ConversionRoad, ABatchOnAMissingFolderShowsTheErrorWindow)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kBatchButton, kBatchWindow, kBatchStart, kError, kErrorClose});
    ASSERT_EQ(mBoxes.size(), 6u);
    const std::filesystem::path folder = mHome.path() / "music";
    const std::string input = folder / "take.wav";
    writeShortInput(input);
    launchProgram({}, {input});
    clickView(mMainWindow, kBatchButton);
    mBatchWindow = waitForWindowNamed("Batch processing");
    ASSERT_NE(mBatchWindow, 0u);

    std::filesystem::remove_all(folder);
    clickView(mBatchWindow, kBatchStart);
    const Window error = waitForWindowNamed("Error occured");
    ASSERT_NE(error, 0u);
    waitForSteadyGeometry(error);
    saveScreenshot(mDisplay, error, shot("error"));
    EXPECT_EQ(batchManager(), 0u);
    // Modal: a click on the batch window's Start opens nothing more.
    clickView(mBatchWindow, kBatchStart);
    EXPECT_EQ(windowsNamed(mDisplay, "Error occured").size(), 1u);
    EXPECT_EQ(geometry(mDisplay, error).width, 500);
    clickView(error, kErrorClose);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "Error occured").empty(); }, std::chrono::seconds(5)));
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
