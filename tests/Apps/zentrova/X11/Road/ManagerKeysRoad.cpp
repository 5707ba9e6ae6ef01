// The window manager's close key (Alt+F4 under openbox) as a user presses it, after a click into
// the window in front: it closes that window alone; a main window that a modal one blocks ignores
// it; a job's question takes it for its Cancel. Only the pointer and the keyboard drive the program.
#include "BuildPaths.h"
#include "ManagedRoadFixture.h"

#include <filesystem>
#include <fstream>

using namespace zentrova_test;

namespace {

const ViewName kOpenSettings{"", ".c.buttons.settings"};
const std::string kNoInputMessage = "No input file selected for processing";

std::string textOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class ManagerKeysRoad : public ManagedConversionRoad {
protected:
    bool isGone(const std::string& title)
    {
        return waitFor([&] { return windowsNamed(mDisplay, title).empty(); }, std::chrono::seconds(5));
    }
    // The program's threads now.
    int threadCount() const
    {
        const std::filesystem::path tasks = "/proc/" + std::to_string(mProgram.pid) + "/task";
        std::error_code error;
        return int(std::distance(std::filesystem::directory_iterator(tasks, error), {}));
    }
    // The program on one processor (one job at a time) with input given, whose folder becomes the
    // batch folder; the batch window opened.
    void openBatchOnOneProcessor(const std::filesystem::path& input)
    {
        const std::vector<int> processors = allowedProcessors();
        ASSERT_FALSE(processors.empty());
        launchProgram({"/usr/bin/taskset", "-c", std::to_string(processors.front())}, {input.string()});
        ASSERT_TRUE(clickInto(mMainWindow));
        clickView(mMainWindow, kBatchButton);
        mBatchWindow = waitForWindowNamed("Batch processing");
        ASSERT_NE(mBatchWindow, 0u);
    }
};

// Settings clicked into closes alone. A message blocks the main window: the key, pressed while the
// main window keeps the focus, leaves the message and the program; clicked into, the message closes
// alone. With nothing open the key on the main window ends the program, cleanly.
TEST_F(ManagerKeysRoad, TheCloseKeyClosesTheWindowInFrontAndABlockedMainWindowIgnoresIt)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kOpenSettings, kPerform});
    ASSERT_EQ(mBoxes.size(), 3u);
    launchProgram({}, {});
    ASSERT_TRUE(clickInto(mMainWindow));

    clickView(mMainWindow, kOpenSettings);
    const Window settings = waitForWindowNamed("Settings");
    ASSERT_NE(settings, 0u);
    EXPECT_TRUE(clickInto(settings)) << "Settings does not take the focus";
    pressCloseKey();
    EXPECT_TRUE(isGone("Settings"));
    EXPECT_TRUE(isStillRunning()) << "the close of Settings ended the program";

    // The message opens over the main window that has the focus and keeps it.
    ASSERT_TRUE(clickInto(mMainWindow));
    clickView(mMainWindow, kPerform);
    const Window message = waitForWindowNamed(kNoInputMessage);
    ASSERT_NE(message, 0u);
    pressCloseKey();
    EXPECT_TRUE(isStillRunning()) << "the blocked main window's close ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, kNoInputMessage).size(), 1u);
    EXPECT_TRUE(clickInto(message)) << "the message does not take the focus";
    pressCloseKey();
    EXPECT_TRUE(isGone(kNoInputMessage));
    EXPECT_TRUE(isStillRunning()) << "the close of the message ended the program";

    ASSERT_TRUE(clickInto(mMainWindow));
    pressCloseKey();
    expectCleanEnd();
}

// The question before an output is replaced: the key leaves the program running, on the blocked
// main window and on the question, which it closes as Cancel does, replacing nothing.
TEST_F(ManagerKeysRoad, TheReplaceQuestionClosesAloneAndReplacesNothing)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kPerform});
    ASSERT_EQ(mBoxes.size(), 2u);
    const std::filesystem::path input = mHome.path() / "in.wav", output = mHome.path() / "in_ztv.wav";
    writeInput(input, 4410);
    std::ofstream(output) << "an earlier result";
    launchProgram({}, {input.string()});
    ASSERT_TRUE(clickInto(mMainWindow));
    clickView(mMainWindow, kPerform);
    const Window question = waitForWindowNamed("Replace file?");
    ASSERT_NE(question, 0u);
    pressCloseKey();
    EXPECT_TRUE(isStillRunning()) << "the close key on the blocked main window ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, "Replace file?").size(), 1u);
    EXPECT_TRUE(clickInto(question)) << "the question does not take the focus";
    pressCloseKey();
    EXPECT_TRUE(isGone("Replace file?"));
    EXPECT_TRUE(isStillRunning()) << "the close of the question ended the program";
    EXPECT_TRUE(windowsNamed(mDisplay, "Processing").empty());
    EXPECT_EQ(textOf(output), "an earlier result");
    closeProgram();
}

// The process manager of a running batch, clicked into: the key does what its close glyph does,
// it stops the batch; the batch window and the program go on.
TEST_F(ManagerKeysRoad, TheCloseKeyOnTheProcessManagerStopsOnlyItsBatch)
{
    mBoxes = layOutViews(mServer.displayName(),
                         {kMain, kBatchButton, {"ui:batch-window", ""}, kBatchStart, {"ui:process-manager-window", ""}, kPause});
    ASSERT_EQ(mBoxes.size(), 6u);
    const std::filesystem::path folder = mHome.path() / "music";
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        writeInput(folder / name, kLongFrames);
    openBatchOnOneProcessor(folder / "c.wav");
    const Window manager = startBatch();
    ASSERT_NE(manager, 0u);
    // Held, so that the batch still runs when the key comes.
    clickView(manager, kPause);
    EXPECT_TRUE(clickInto(manager)) << "the process manager does not take the focus";
    pressCloseKey();
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10)));
    EXPECT_TRUE(isStillRunning()) << "the close of the process manager ended the program";
    EXPECT_EQ(windowsNamed(mDisplay, "Batch processing").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "a_ztv.wav")) << "the batch went on";
    closeProgram();
}

// A job's error closed by the key answers as its Cancel: the batch stops (the files after it are
// not converted), the process manager closes and no job thread is left waiting.
TEST_F(ManagerKeysRoad, AJobErrorClosedByTheCloseKeyCancelsTheBatch)
{
    mBoxes = layOutViews(mServer.displayName(), {kMain, kBatchButton, {"ui:batch-window", ""}, kBatchStart});
    ASSERT_EQ(mBoxes.size(), 4u);
    const std::filesystem::path folder = mHome.path() / "music";
    for (const char* name : {"a.wav", "b.wav"})
        writeInput(folder / name, 2 * kInputRate);
    // The last file of the scan runs first, alone on one processor.
    const std::filesystem::path damaged = folder / "z-damaged.wav";
    writeDamagedInput(damaged, 2 * kInputRate);
    openBatchOnOneProcessor(folder / "a.wav");
    const int threadsBefore = threadCount();
    ASSERT_NE(startBatch(), 0u);
    const Window question = waitForWindowNamed(damaged.string(), std::chrono::seconds(30));
    ASSERT_NE(question, 0u);
    EXPECT_TRUE(clickInto(question)) << "the question does not take the focus";
    pressCloseKey();
    EXPECT_TRUE(isGone(damaged.string()));
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10))) << "the closed question left the batch waiting";
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threadsBefore; }, std::chrono::seconds(10)))
        << threadCount() << " threads, " << threadsBefore << " before the batch";
    EXPECT_TRUE(isStillRunning());
    EXPECT_FALSE(std::filesystem::exists(folder / "a_ztv.wav")) << "the batch went on as after Continue";
    EXPECT_FALSE(std::filesystem::exists(folder / "b_ztv.wav")) << "the batch went on as after Continue";
    closeProgram();
}

} // namespace
