// The question before a conversion replaces an existing output, in the real program: Cancel keeps
// the file and starts nothing, Replace converts over it.
#include "BuildPaths.h"
#include "RoadFixture.h"

#include <sndfile.h>

#include <filesystem>
#include <fstream>

using namespace zentrova_test;

namespace {

const ViewName kReplace{"ui:replace-question", ".buttons.replace"};
const ViewName kReplaceCancel{"ui:replace-question", ".buttons.cancel"};

std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST_F(ConversionRoad, AnExistingOutputIsReplacedOnlyAfterTheUserSaysReplace)
{
    // Each window's own box, the one with the empty path, must be in this list beside its buttons:
    // viewOnScreen looks it up to place a button, and at() throws when it is missing.
    const std::vector<ViewName> views{{"", ""}, kPerform, {"ui:replace-question", ""}, kReplace, kReplaceCancel};
    mBoxes = layOutViews(mServer.displayName(), views);
    ASSERT_EQ(mBoxes.size(), views.size());
    const std::string input = mHome / "in.wav", output = mHome / "in_ztv.wav";
    writeInput(input, 4410);
    // The text does not start with RIFF, so the beginning of the file alone tells later whether it
    // was replaced.
    std::ofstream(output) << "an earlier result";

    launchProgram({}, {input});
    clickView(mMainWindow, kPerform);
    Window question = waitForWindowNamed("Replace file?");
    ASSERT_NE(question, 0u);
    waitForSteadyGeometry(question);
    xdotool({"mousemove", "0", "0"});
    saveScreenshot(mDisplay, question, roadShot("replace", "question"));
    clickView(question, kReplaceCancel);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "Replace file?").empty(); }, std::chrono::seconds(5)));
    // The question has closed by now, so a conversion started in spite of Cancel would show in a
    // Processing window or in changed content.
    EXPECT_TRUE(windowsNamed(mDisplay, "Processing").empty());
    EXPECT_EQ(contentOf(output), "an earlier result");

    clickView(mMainWindow, kPerform);
    question = waitForWindowNamed("Replace file?");
    ASSERT_NE(question, 0u);
    waitForSteadyGeometry(question);
    clickView(question, kReplace);
    // The RIFF header can be on disk while samples are still being written, so the wait also needs
    // the Processing window to be gone.
    EXPECT_TRUE(waitFor([&] { return contentOf(output).rfind("RIFF", 0) == 0 && windowsNamed(mDisplay, "Processing").empty(); },
                        std::chrono::seconds(30)));
    closeProgram();
    SF_INFO judged{};
    SNDFILE* converted = sf_open(output.c_str(), SFM_READ, &judged);
    ASSERT_NE(converted, nullptr) << sf_strerror(nullptr);
    // The input was written with 4410 frames, and the same number must come out.
    EXPECT_EQ(judged.frames, 4410);
    sf_close(converted);
}
