// The road tests' fixture: the real program on a display of the test's own and no window manager,
// driven by xdotool at points that come from the program's own data set laid out headless in a
// forked child; the program has no hook for the test.
#pragma once

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "support/PngFile.h"
#include "TempFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Xlib's own declarations of these two, without its macros (None, Bool), which clash with our names.
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace zentrova_test {

inline const std::string kProgram = buildpaths::binaryPath("/bin/zentrova");

// Where a road test's screenshot goes: the build folder's <road>-road-<name>.png.
inline std::string roadShot(const std::string& road, const std::string& name)
{
    return buildpaths::binaryPath("/" + road + "-road-" + name + ".png");
}

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return int(std::lround(x + width / 2)); }
    int centreY() const { return int(std::lround(y + height / 2)); }
};

// A view to click: its path below the window made from a template, or below the main window when
// the template is empty (an empty path is the window itself).
struct ViewName {
    std::string window;
    std::string path;
    bool operator<(const ViewName& other) const
    {
        return std::tie(window, path) < std::tie(other.window, other.path);
    }
};

inline const ViewName kMain{"", ""};
inline const ViewName kPerform{"", ".c.buttons.perform"};
inline const ViewName kRateList{"", ".c.view1.view2.frame1.view3.resample-freq-list.object0"};
inline const ViewName kDepths{"", ".c.view1.view2.frame1.view5.bit-depth.object0"};
inline const ViewName kBatchButton{"", ".c.buttons.batch"};
inline const ViewName kBatchStart{"ui:batch-window", ".buttons.start"};
inline const ViewName kPause{"ui:process-manager-window", ".c.buttons.pause"};
inline const ViewName kCancel{"ui:process-manager-window", ".c.buttons.cancel"};
inline const ViewName kMessage{"ui:win-message", ""};
inline const ViewName kMessageClose{"ui:win-message", ".buttons.close"};

// The base font's ascent and descent in layout units.
struct FontMetrics {
    double ascent = 0, descent = 0;
};

// Each view's box in its window's pixels, from one layout pass of the program's tree in a child;
// scale2: the window scale setting to lay out at ("" for the default); font: where the base font's
// metrics go.
std::map<ViewName, Rect> layOutViews(const std::string& display, const std::vector<ViewName>& views,
                                     const char* scale2 = "", FontMetrics* font = nullptr);
// The rate of the input files the tests write.
constexpr int kInputRate = 44100;
// Long enough for a click to land while the jobs run: a job converts such an input in about a
// second on an idle machine once the transforms are measured.
constexpr int kLongFrames = 480 * kInputRate;

// 16-bit stereo at kInputRate: a 997 Hz sine, the channels a quarter period apart.
void writeInput(const std::string& path, int frames, int format = SF_FORMAT_WAV);
// A wave file as writeInput writes it, with a format tag in its header that no reader knows.
void writeDamagedInput(const std::string& path, int frames);
// A setting of the local store under the user folder given, as the program keeps it.
void storeLocalSetting(const std::filesystem::path& userFolder, const char* item, const char* value);
// The setting as the program left it there; empty when it has none.
std::string readLocalSetting(const std::filesystem::path& userFolder, const char* item);

// This process's environment with the display and the user's folders replaced.
std::vector<std::string> programEnvironment(const std::string& display, const std::string& home);
std::vector<char*> pointers(std::vector<std::string>& entries);

// The viewable top-level windows named title, in stacking order (the newest last).
std::vector<Window> windowsNamed(Display* display, const std::string& title);
// The viewable top-level windows that no window manager would manage: the open popups.
std::vector<Window> popupWindows(Display* display);
Rect geometry(Display* display, Window window);
// The window's name, empty when it has none.
std::string windowName(Display* display, Window window);
// The window's pixels as 0xRRGGBB words, row by row.
std::vector<uint32_t> windowPixels(Display* display, Window window);
void saveScreenshot(Display* display, Window window, const std::string& path);
// The pixels of the box (screen pixels) as window shows it, row by row.
std::vector<uint32_t> regionPixels(Display* display, Window window, const Rect& box);

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ConversionRoad : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program (prefix before it, such as a taskset) with these arguments, and with path
    // as its PATH unless that is empty; its main window is mainWindow and its box mainBox then.
    void launchProgram(const std::vector<std::string>& prefix, const std::vector<std::string>& arguments,
                       const std::string& path = "");
    // Closes the main window as a window manager would and expects a clean end.
    void closeProgram();
    // Waits for the program to end and expects it ended cleanly.
    void expectCleanEnd();
    // Ends the display server, this test's own connection to it first (Xlib would end this
    // process on a lost server); nothing may be shown after it.
    void stopDisplay();
    // The close request a window manager sends the window (WM_DELETE_WINDOW).
    void requestClose(Window window);

    void clickAt(int x, int y);
    // The centre of a view of a window made from its template. Popups can be made narrower or
    // lower than their template (they are kept inside their opener), so a point is kept at the
    // distance of the window's nearer edges.
    void clickView(Window window, const ViewName& view, bool isSettled = true);
    Rect viewOnScreen(Window window, const ViewName& view) const;
    // The pixels of view as window shows it, row by row.
    std::vector<uint32_t> viewPixels(Window window, const ViewName& view) const;
    // Drags view of window by (dx, dy), held a few pixels into it from its left (where a title's
    // text is), the way made in four steps; expects the window moved by as much, at its size.
    void dragWindow(Window window, const ViewName& view, int dx, int dy);
    // A click on the drop-down opens its list, which stays open; a click on the row of the item
    // picks it and closes the list. The rows share the list's height alike.
    void pickFromDropDown(const Rect& dropDown, int item, int itemCount, const std::string& shot);
    // Waits until exactly one viewable window has a name that isWanted takes, and returns it (0
    // when none came). Windows are looked up by name: the program may replace a popup's native
    // window while it lives.
    Window waitForWindow(const std::function<bool(const std::string&)>& isWanted,
                         std::chrono::milliseconds limit = std::chrono::seconds(20));
    Window waitForWindowNamed(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Until the window's place and size stay the same over repeats + 1 looks 150 ms apart. A
    // popup that is still being centred is given more than one repeat: on a busy machine one pass
    // of the program can take longer than 150 ms, and a click at a place read too early misses.
    void waitForSteadyGeometry(Window window, int repeats = 1);
    // The process manager of a batch, 0 when it is not open.
    Window batchManager();
    // isSettled: waits a moment for the action to reach the program; a test that waits on a
    // condition afterwards need not.
    void xdotool(const std::vector<std::string>& arguments, bool isSettled = true);

    // The batch road: the program started with input (whose folder becomes the batch folder) on
    // jobCount() processors, 48000 Hz picked, and the batch window opened.
    void openBatchWindow(const std::string& input);
    // Start in the batch window; returns the process manager that opens.
    Window startBatch();
    bool waitForBatchEnd(std::chrono::milliseconds limit);
    // Jobs the program runs at once: min(4, the processors this test may use); the program gets the
    // first of them through taskset.
    static int jobCount();

    Window mBatchWindow = 0;

    qlx::test::CXvfbServer mServer;
    Display* mDisplay = nullptr;
    testsupport::TempFolder mHome{"conversion-road"};
    std::map<ViewName, Rect> mBoxes;
    RunningChild mProgram;
    Window mMainWindow = 0;
    Rect mMainBox;
    // The program file launchProgram starts: the build's, or a copy of it.
    std::string mProgramFile = kProgram;
};

// The window's _NET_WM_NAME, its bytes as they are.
std::string utf8WindowName(Display* display, Window window);

// The processors this test may use, in order.
std::vector<int> allowedProcessors();

// The window's centre lies on the box's, within tolerance pixels.
void expectCentredOn(Display* display, Window window, const Rect& under, double tolerance = 1);
// The whole screen, in screen pixels.
Rect screenBox(Display* display);

} // namespace zentrova_test
