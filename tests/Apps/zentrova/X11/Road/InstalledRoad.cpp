// The program as a package installs it: the built program file copied into <prefix>/bin/ finds
// its installation's data folder, <prefix>/share/zentrova/, from its own path, and reads a setting
// there that the user's fresh folder does not hold.
#include "RoadFixture.h"

#include <cmath>
#include <iterator>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include <X11/Xlib.h>

using namespace zentrova_test;
namespace fs = std::filesystem;

namespace {

class InstalledRoad : public ConversionRoad {};

TEST_F(InstalledRoad, TheProgramInAPrefixReadsTheSettingsOfItsDataFolder)
{
    const fs::path prefix = mHome.path() / "prefix";
    fs::create_directories(prefix / "bin");
    fs::copy_file(kProgram, prefix / "bin/zentrova");
    // The settings as the store writes them, moved from a scratch folder into the data folder.
    const fs::path written = mHome.path() / "written";
    storeLocalSetting(written, "ui-scale-usesr", "false");
    storeLocalSetting(written, "ui-scale", "0.85");
    const fs::path dataFolder = prefix / "share/zentrova";
    fs::create_directories(dataFolder);
    int moved = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(written))
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), dataFolder / entry.path().filename());
            ++moved;
        }
    ASSERT_EQ(moved, 2);
    fs::remove_all(written);

    mProgramFile = (prefix / "bin/zentrova").string();
    ASSERT_NO_FATAL_FAILURE(launchProgram({}, {}));
    // The main window is 560 pixels wide at a scale of 1.
    EXPECT_TRUE(waitFor([&] { return std::abs(geometry(mDisplay, mMainWindow).width - std::round(560 * 0.85)) <= 1; },
                        std::chrono::seconds(5)))
        << "the main window at the data folder's scale of 0.85 (it is " << geometry(mDisplay, mMainWindow).width
        << " wide)";
    closeProgram();
    // The settings of the run went to the user's folder: the installation's are only read.
    EXPECT_EQ(std::distance(fs::directory_iterator(dataFolder), fs::directory_iterator()), 2);
}

} // namespace
