// The shipped windows as a user meets them, with the real program on a display of the test's own
// and no window manager: a message that blocks the main window, windows moved by their titles, the
// error window and the batch window's messages.
#include "RoadFixture.h"

#include <filesystem>

using namespace zentrova_test;

namespace {

const ViewName kMain{"", ""};
const ViewName kPerform{"", ".c.buttons.perform"};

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
