// The main window's rate fields as a user types into them, in the real program: a value that the
// program puts into a field while the Tab has selected its old text leaves the whole new text
// selected, and Ctrl+C copies all of it.
#include "RoadFixture.h"

#include <X11/Xlib.h>

namespace zentrova_test {
namespace {

const ViewName kResampleTo{"", ".c.view1.view2.frame1.view3.resample-freq.readout"};
const ViewName kSetSampleRate{"", ".c.view1.view2.frame1.view4.out-sample-rate.readout"};

TEST_F(ConversionRoad, TabIntoAFieldWhoseValueTheProgramClampsSelectsAllOfTheNewValue)
{
    mBoxes = layOutViews(mServer.displayName(), {{"", ""}, kResampleTo, kSetSampleRate});
    ASSERT_EQ(mBoxes.size(), 3u);
    launchProgram({}, {});
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const auto pasted = [&] {
        return runProgram({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, std::chrono::seconds(10),
                          pointers(environment).data())
            .output;
    };
    const std::vector<uint32_t> before = viewPixels(mMainWindow, kSetSampleRate);

    // Far above the largest rate: the other field shows the clamp once the Tab leaves this one.
    clickView(mMainWindow, kResampleTo);
    xdotool({"type", "--delay", "20", "4294967297"});
    xdotool({"key", "Tab"});
    ASSERT_TRUE(waitFor([&] { return viewPixels(mMainWindow, kSetSampleRate) != before; }, std::chrono::seconds(10)));
    xdotool({"key", "ctrl+c"});
    std::string copied;
    EXPECT_TRUE(waitFor([&] { return (copied = pasted()) == "2147483647"; }, std::chrono::seconds(10)))
        << "copied \"" << copied << "\"";
    saveScreenshot(mDisplay, mMainWindow, roadShot("text-field", "clamped"));
    closeProgram();
}

} // namespace
} // namespace zentrova_test
