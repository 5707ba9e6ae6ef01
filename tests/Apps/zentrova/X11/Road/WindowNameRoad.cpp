// The names other programs read of the real program's windows: a batch question about a file whose
// name was written in Latin-1 (its bytes are no UTF-8) carries a valid UTF-8 _NET_WM_NAME, as xprop
// reads it, with U+FFFD where the screen shows it, and the replacement in its Latin-1 WM_NAME.
#include "RoadFixture.h"

#include <X11/Xlib.h>

namespace zentrova_test {
namespace {

const ViewName kErrorContinue{"ui:process-manager-error", ".buttons.yes"};

TEST_F(ConversionRoad, AQuestionAboutALatin1NameIsNamedInValidUtf8)
{
    const std::vector<ViewName> views{{"", ""},          kRateList, kBatchButton, {"ui:batch-window", ""}, kBatchStart,
                                      {"ui:process-manager-error", ""}, kErrorContinue};
    mBoxes = layOutViews(mServer.displayName(), views);
    ASSERT_EQ(mBoxes.size(), views.size());
    std::filesystem::create_directories(mHome.path() / "music");
    const std::string good = mHome / "music/good.wav", folder = mHome / "music/";
    writeInput(good, 2 * kInputRate);
    writeDamagedInput(folder + "d\xe9g\xe2t.wav", 2 * kInputRate);
    openBatchWindow(good);
    ASSERT_NE(startBatch(), 0u);

    const Window question = waitForWindowNamed(folder + "d?g?t.wav", std::chrono::seconds(30));
    ASSERT_NE(question, 0u) << "WM_NAME in Latin-1, the undecodable bytes replaced";
    EXPECT_EQ(utf8WindowName(mDisplay, question), folder + "d\xef\xbf\xbdg\xef\xbf\xbdt.wav");
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const ChildResult shown = runProgram({"/usr/bin/xprop", "-id", std::to_string(question), "_NET_WM_NAME"},
                                         std::chrono::seconds(10), pointers(environment).data());
    EXPECT_EQ(shown.exitCode, 0) << shown.errors;
    EXPECT_EQ(shown.output.find("_NET_WM_NAME(UTF8_STRING) = \""), 0u) << shown.output;
    EXPECT_EQ(shown.output.find("Tail too short"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("alformed"), std::string::npos) << shown.output;

    clickView(question, kErrorContinue);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(60)));
    closeProgram();
}

} // namespace
} // namespace zentrova_test
