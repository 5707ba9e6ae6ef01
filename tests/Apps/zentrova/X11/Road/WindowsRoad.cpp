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

// Start in the batch window on a folder that holds no audio file (its one file gone after the probe)
// says so; the message closes by its button.
TEST_F(ConversionRoad, ABatchOnAnEmptyFolderSaysSo)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kBatchButton, kBatchWindow, kBatchStart});
    ASSERT_EQ(mBoxes.size(), 4u);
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
    // Its Close button lies in the bottom right corner, inside the 12-unit border.
    const Rect box = geometry(mDisplay, message);
    clickAt(int(box.x + box.width) - 12 - 40, int(box.y + box.height) - 12 - 12);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "No files to process").empty(); }, std::chrono::seconds(5)));

    closeProgram();
}

// A batch folder that no longer exists: the error window comes up as a window of its own, modal over
// the batch window, with the reason wrapped to its width, and closes by its button.
TEST_F(ConversionRoad, ABatchOnAMissingFolderShowsTheErrorWindow)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kBatchButton, kBatchWindow, kBatchStart});
    ASSERT_EQ(mBoxes.size(), 4u);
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
    const Rect box = geometry(mDisplay, error);
    EXPECT_EQ(box.width, 500);
    clickAt(int(box.x + box.width) - 12 - 40, int(box.y + box.height) - 12 - 12);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "Error occured").empty(); }, std::chrono::seconds(5)));
    closeProgram();
}
