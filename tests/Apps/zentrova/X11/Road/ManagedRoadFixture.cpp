#include "ManagedRoadFixture.h"

#include <fstream>
#include <string>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include "support/WindowManagerProbes.h"
#include "support/XlibUtilities.h"

namespace zentrova_test {

void ManagedConversionRoad::SetUp()
{
    ConversionRoad::SetUp();
    ASSERT_EQ(mManager.start(mServer.displayName(), mManagerFolder.path().string()), "") << "the road needs openbox";
}

bool ManagedConversionRoad::clickInto(Window window)
{
    // The manager's keys act on the window it holds active, which it records a moment after the
    // focus moved: a key pressed before then reaches the window that had the focus.
    const auto isFocused = [&] {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(mDisplay, &focused, &revert);
        const std::vector<long> active = qlx::test::property(mDisplay, DefaultRootWindow(mDisplay), "_NET_ACTIVE_WINDOW");
        return focused == window && active.size() == 1 && Window(active.front()) == window;
    };
    // Under openbox the first click on a window that just showed is now and then lost: a user
    // clicks again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Rect box = geometry(mDisplay, window);
        xdotool({"mousemove", std::to_string(box.centreX()), std::to_string(int(box.y) + 4)});
        xdotool({"mousedown", "1"});
        xdotool({"mouseup", "1"});
        if (waitFor(isFocused, std::chrono::seconds(3)))
            return true;
    }
    return false;
}

void ManagedConversionRoad::pressCloseKey() { xdotool({"key", "alt+F4"}); }

bool ManagedConversionRoad::isRunning() const
{
    // An ended child that is not collected yet is still there, a zombie ("Z" after its name).
    std::ifstream stat("/proc/" + std::to_string(mProgram.pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] != 'Z';
}

bool ManagedConversionRoad::isStillRunning()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return isRunning();
}

} // namespace zentrova_test
