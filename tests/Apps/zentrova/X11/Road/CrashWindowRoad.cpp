// The crash report where the desktop has no dialog program: the real program, on a PATH that holds
// no program at all, gets a crash signal and shows the report in its own plain window.
#include "RoadFixture.h"

#include "Core/Errors/CrashReport.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>

namespace zentrova_test {
namespace {

TEST_F(ConversionRoad, ACrashWithoutADialogProgramShowsItsPlainWindowThatCopiesTheReport)
{
    const testsupport::TempFolder noPrograms{"crash-window-path"};
    launchProgram({}, {}, noPrograms.path().string());
    ASSERT_EQ(kill(mProgram.pid, SIGSEGV), 0);
    const Window window = waitForWindowNamed("Application Message");
    ASSERT_NE(window, 0u);
    const Rect box = geometry(mDisplay, window);
    EXPECT_EQ(box.width, 600);
    EXPECT_EQ(box.height, 600);
    EXPECT_EQ(box.x, (1920 - 600) / 2) << "centred on the work area, the whole screen of a display without a manager";
    EXPECT_EQ(box.y, (1080 - 600) / 2);
    const auto isMessageDrawn = [&] {
        const std::vector<uint32_t> pixels = windowPixels(mDisplay, window);
        return std::count(pixels.begin(), pixels.end(), 0x000000u) > 2000;
    };
    EXPECT_TRUE(waitFor(isMessageDrawn, std::chrono::seconds(5)));
    saveScreenshot(mDisplay, window, roadShot("crash", "window"));

    XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    xdotool({"key", "ctrl+Insert"});
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const ChildResult pasted = runProgram({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, std::chrono::seconds(10),
                                          pointers(environment).data());
    EXPECT_EQ(pasted.exitCode, 0) << pasted.errors;
    EXPECT_EQ(pasted.output.rfind(qlx::kCrashGeneralText, 0), 0u) << pasted.output;
    EXPECT_NE(pasted.output.find("\n\nException code: 0000000B\r\nException address: "), std::string::npos);
    EXPECT_TRUE(pasted.output.ends_with("-----\r\n")) << "the whole report";

    xdotool({"key", "Escape"});
    const ChildResult ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    mProgram = {};
    EXPECT_FALSE(ended.timedOut) << "the program waits for its window only";
    EXPECT_EQ(ended.signalNumber, SIGSEGV) << "exit code " << ended.exitCode;
    EXPECT_NE(ended.errors.find("Exception code: 0000000B\r\n"), std::string::npos) << "standard error first";
}

} // namespace
} // namespace zentrova_test
