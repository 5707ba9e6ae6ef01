/*
 * Drives the real program on an X display of its own and looks at the result from outside, through
 * window titles, geometry and pixels. Positions come from layOutViews, which lays the same windows
 * out in a child process and reads their boxes from its output. A test stores these boxes in
 * mBoxes and calls launchProgram; viewOnScreen then turns a box into screen coordinates for the
 * clicks, drags and pixel reads. Input goes through xdotool, while the queries use the fixture's
 * own connection, mDisplay. A program still running at the end of a test is killed in TearDown.
 */
#include "BuildPaths.h"
#include "RoadFixture.h"

#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/NativeClasses.h"
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/Font/CFont.h"
#include "PeerErrorHandler.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CFontObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <sched.h>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include "support/XlibUtilities.h"
#include <X11/Xatom.h>

namespace zentrova_test {

namespace {

// printLayout receives nothing but the command line, so the wanted views reach it through this
// variable. layOutViews must set it before the child starts.
std::vector<ViewName> gViews;

// Empty names are printed as "-" and "." because layOutViews splits the line at white space, where
// an empty field would shift the ones after it. The main window itself starts with "- .".
void printBox(const std::string& window, const std::string& path, const qlx::CView& view)
{
    std::printf("%s %s %.3f %.3f %.3f %.3f\n", window.empty() ? "-" : window.c_str(), path.empty() ? "." : path.c_str(),
                view.mArea->getValue(qlx::varX), view.mArea->getValue(qlx::varY),
                view.mArea->getValue(qlx::varWidth), view.mArea->getValue(qlx::varHeight));
}

// In the child: the program's tree, one layout pass of the main window and of one window made from
// each template named, each view's box as "window path x y width height" lines.
qlx::CErrorChain* printLayout(qlx::CCommandLine&)
{
    qlx::CObject* root = nullptr;
    if (qlx::CErrorChain* error = qlx::getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    qlx::CAppMainWindow* mainWindow = nullptr;
    qlx::CErrorChain* error = root->findObjectChecked(mainWindow, "ui.main-window");
    // A set, so that several views of one window share a single instance and a single layout pass.
    std::set<std::string> windowNames;
    for (const ViewName& view : gViews)
        windowNames.insert(view.window);
    for (const std::string& name : windowNames) {
        if (error)
            break;
        // Templates are made where the program makes them: below the main window.
        qlx::CView* window = mainWindow;
        // The empty name stands for the main window, which exists already; any other name is a
        // template to be created.
        if (!name.empty())
            error = mainWindow->createChild(window, qlx::CFlexString(name.c_str()), "layout", true, nullptr, nullptr);
        if (!error)
            error = window->mArea->updateLayout();
        for (const ViewName& view : gViews) {
            if (error || view.window != name)
                continue;
            // A view that is not found prints nothing. The missing line shows up in layOutViews,
            // where the number of boxes no longer matches the number of views.
            if (auto* found = dynamic_cast<qlx::CView*>(view.path.empty() ? window : window->findObject(view.path.c_str())))
                printBox(name, view.path, *found);
        }
        // Only windows created in this loop are destroyed here; the main window belongs to the
        // tree under root and is still needed for the next names.
        if (window != mainWindow)
            qlx::CObject::destroyObject(window);
    }
    auto* font = dynamic_cast<qlx::CFontObject*>(qlx::CObject::getSharedObject()->findObject("font.base"));
    // Uses the same six fields as a box line, padded with two zeros, so one read loop handles
    // both. The "*" in place of the window name tells them apart.
    if (const qlx::CFont* style = font ? font->getFont(qlx::CFontObject::kRegular) : nullptr)
        std::printf("* font %.6f %.6f 0 0\n", style->getAscent(), style->getDescent());
    // Reached after an error in the loop too, so the tree is taken down before the error is
    // returned.
    qlx::CObject::destroyObject(root);
    return error;
}

// The root's children and, under a window manager, the clients in its frames after them, each in
// stacking order.
std::vector<Window> topLevelWindows(Display* display)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        found.assign(children, children + count);
    if (children)
        XFree(children);
    Atom type = 0;
    int format = 0;
    unsigned long clientCount = 0, remaining = 0;
    unsigned char* clients = nullptr;
    // The length counts 32-bit units, so up to 1024 windows are read. Xlib hands out 32-bit items
    // as an array of long, which is why the data can be read as Window values.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False),
                           0, 1024, False, XA_WINDOW, &type, &format, &clientCount, &remaining, &clients) == Success &&
        clients) {
        const auto* listed = reinterpret_cast<const Window*>(clients);
        for (unsigned long index = 0; index < clientCount; ++index)
            if (std::find(found.begin(), found.end(), listed[index]) == found.end())
                found.push_back(listed[index]);
        XFree(clients);
    }
    return found;
}

// IsViewable also requires every ancestor to be mapped, so a window inside an unmapped frame does
// not count. The attributes are left filled for the caller.
bool isViewable(Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

// Writes a stereo 16-bit tone. The format argument gives only the container, since the sample type
// is added here. A failed open ends this function alone; the calling test goes on.
void writeInput(const std::string& path, int frames, int format)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info{};
    info.samplerate = kInputRate;
    info.channels = 2;
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(2 * std::size_t(frames));
    for (int frame = 0; frame < frames; ++frame) {
        // 997 Hz, as a sine on the left and a cosine on the right, so the channels differ: frame 0
        // holds 0 and 16000. The peak is about half of the 16-bit range.
        const double phase = 2 * M_PI * 997 * frame / kInputRate;
        samples[2 * std::size_t(frame)] = short(std::lround(16000 * std::sin(phase)));
        samples[2 * std::size_t(frame) + 1] = short(std::lround(16000 * std::cos(phase)));
    }
    // Counts frames and not single samples, so the expected value is frames although the buffer
    // holds twice as many numbers.
    EXPECT_EQ(sf_writef_short(file, samples.data(), frames), frames);
    sf_close(file);
}

void writeDamagedInput(const std::string& path, int frames)
{
    writeInput(path, frames);
    // Opening for both reading and writing keeps the existing content; for output alone the file
    // would be truncated. Two bytes change and the length stays.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(20);
    file.write("\x77\x77", 2);
}

void storeLocalSetting(const std::filesystem::path& userFolder, const char* item, const char* value)
{
    // The store is one instance for the whole process, so its folder is set just for this write
    // and reset afterwards. The folder needs its trailing slash, as in layOutViews.
    qlx::CAppDataLocal& store = qlx::CAppDataLocal::instance();
    const std::string folder = userFolder.string() + "/";
    store.setBaseFolders("", qlx::CFlexString::fromUtf8(folder.data(), int(folder.size())));
    store.writeString(item, value, nullptr);
    store.setBaseFolders("", "");
}

std::string readLocalSetting(const std::filesystem::path& userFolder, const char* item)
{
    // Points the shared store at the folder for one read and resets it, in the same way as
    // storeLocalSetting.
    qlx::CAppDataLocal& store = qlx::CAppDataLocal::instance();
    const std::string folder = userFolder.string() + "/";
    store.setBaseFolders("", qlx::CFlexString::fromUtf8(folder.data(), int(folder.size())));
    qlx::CFlexString value;
    store.readString(value, item, "");
    store.setBaseFolders("", "");
    return value.toUtf8();
}

std::map<ViewName, Rect> layOutViews(const std::string& display, const std::vector<ViewName>& views,
                                     const char* scale2, FontMetrics* font)
{
    testsupport::TempFolder folder("conversion-road-layout");
    // Must happen before the child starts, because the child's stores use this same "user" folder.
    // An empty scale2 writes nothing; a null pointer is not allowed.
    if (*scale2)
        storeLocalSetting(folder.path() / "user", "ui-scale2", scale2);
    gViews = views;
    // A separate process keeps the changed DISPLAY, the store folders and the application's global
    // state out of the test process. Only the printed lines and the exit code come back.
    const ChildResult result = runInChild(
        [&] {
            setenv("DISPLAY", display.c_str(), 1);
            qlx::CAppData* const stores[] = {&qlx::CAppDataLocal::instance(), &qlx::CAppDataGlobal::instance(),
                                             &qlx::CAppDataGroup::instance()};
            for (qlx::CAppData* store : stores)
                store->setBaseFolders((folder.path() / "program/").c_str(), (folder.path() / "user/").c_str());
            const char* const arguments[] = {"zentrova"};
            qlx::CApplicationSetup setup{qlx::programCreatorTables()};
            setup.initUserInterface = qlx::initNativeClasses;
            return qlx::runApplication(1, arguments, setup, printLayout);
        },
        std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::map<ViewName, Rect> boxes;
    std::istringstream lines(result.output);
    std::string window, path;
    Rect box;
    // The loop ends at the first line that does not fit the six fields, so any other output of the
    // child cuts the result short and fails the count below.
    while (lines >> window >> path >> box.x >> box.y >> box.width >> box.height) {
        if (window == "*") {
            if (font)
                *font = {box.x, box.y};
            continue;
        }
        boxes[{window == "-" ? "" : window, path == "." ? "" : path}] = box;
    }
    // The map holds a key once, so naming the same view twice in views fails here just as a view
    // that was not found does.
    EXPECT_EQ(boxes.size(), views.size()) << result.output << result.errors;
    return boxes;
}

std::vector<std::string> programEnvironment(const std::string& display, const std::string& home)
{
    std::vector<std::string> entries;
    // The old values are left out and not merely followed by new ones, because a lookup usually
    // takes the first of two entries with the same name.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "HOME=", 5) != 0 &&
            std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
            entries.push_back(*entry);
    entries.push_back("DISPLAY=" + display);
    entries.push_back("HOME=" + home);
    entries.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    return entries;
}

// The result points into the strings of entries, so entries must outlive it and stay unchanged.
// The closing null is the end mark that exec functions expect.
std::vector<char*> pointers(std::vector<std::string>& entries)
{
    std::vector<char*> list;
    for (std::string& entry : entries)
        list.push_back(entry.data());
    list.push_back(nullptr);
    return list;
}

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

// Keeps the order of topLevelWindows, and batchManager relies on that when it takes the last
// match. The title must match exactly, including case.
std::vector<Window> windowsNamed(Display* display, const std::string& title)
{
    std::vector<Window> found;
    XWindowAttributes attributes;
    for (Window window : topLevelWindows(display))
        if (windowName(display, window) == title && isViewable(display, window, attributes))
            found.push_back(window);
    return found;
}

std::vector<Window> popupWindows(Display* display)
{
    // A window manager's own window, where one runs, is none of the program's.
    Window manager = 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success && data) {
        if (count == 1)
            manager = *reinterpret_cast<const Window*>(data);
        XFree(data);
    }
    std::vector<Window> found;
    XWindowAttributes attributes;
    for (Window window : topLevelWindows(display))
        if (window != manager && isViewable(display, window, attributes) && attributes.override_redirect)
            found.push_back(window);
    return found;
}

Rect geometry(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Window child = 0;
    int x = 0, y = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame. Translating the window's corner to the root gives true screen coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {double(x), double(y), double(attributes.width), double(attributes.height)};
}

// Returns the rows from top to bottom, so pixel (x, y) is at y * width + x. The mask keeps the 24
// colour bits. A failed grab gives an empty vector, which saveScreenshot reports through its size
// check.
std::vector<uint32_t> windowPixels(Display* display, Window window)
{
    const Rect box = geometry(display, window);
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(box.width), unsigned(box.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < int(box.height); ++y)
        for (int x = 0; x < int(box.width); ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return pixels;
}

void saveScreenshot(Display* display, Window window, const std::string& path)
{
    const Rect box = geometry(display, window);
    const std::vector<uint32_t> pixels = windowPixels(display, window);
    ASSERT_EQ(pixels.size(), std::size_t(box.width * box.height));
    EXPECT_TRUE(testsupport::writePng(path, int(box.width), int(box.height), pixels));
}

void ConversionRoad::SetUp()
{
    // start() returns an error text, and an empty one means success.
    ASSERT_EQ(mServer.start(), "");
    mDisplay = XOpenDisplay(mServer.displayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    qlx::test::installPeerErrorHandler();
}

void ConversionRoad::TearDown()
{
    // The pid is still set only if the program was not collected before. expectCleanEnd clears it,
    // so a finished process's number, which the system may have given to another, is not killed
    // here.
    if (mProgram.pid > 0) {
        kill(mProgram.pid, SIGKILL);
        collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    }
    if (mDisplay)
        XCloseDisplay(mDisplay);
}

// The prefix goes before the program file, so a launcher such as taskset can start it. A path that
// is not empty replaces PATH for the program alone.
void ConversionRoad::launchProgram(const std::vector<std::string>& prefix, const std::vector<std::string>& arguments,
                                   const std::string& path)
{
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    for (std::string& entry : environment)
        if (!path.empty() && entry.rfind("PATH=", 0) == 0)
            entry = "PATH=" + path;
    std::vector<std::string> command = prefix;
    command.push_back(mProgramFile);
    command.insert(command.end(), arguments.begin(), arguments.end());
    mProgram = startProgram(command, pointers(environment).data());
    ASSERT_GT(mProgram.pid, 0);
    std::vector<Window> mains;
    ASSERT_TRUE(waitFor([&] { return !(mains = windowsNamed(mDisplay, "zentrova")).empty(); }));
    mMainWindow = mains.front();
    // Taken once at the start. pickFromDropDown uses this box, so it counts on the main window not
    // having moved since.
    mMainBox = geometry(mDisplay, mMainWindow);
}

void ConversionRoad::requestClose(Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    // This is the message a window manager sends when the user closes a window, so the program
    // ends in its regular way and not by a signal.
    close.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(mDisplay, window, False, NoEventMask, &close);
    // XSendEvent only puts the request in Xlib's buffer; without the flush it could stay there
    // while the test waits for the program to end.
    XFlush(mDisplay);
}

void ConversionRoad::closeProgram()
{
    requestClose(mMainWindow);
    expectCleanEnd();
}

void ConversionRoad::expectCleanEnd()
{
    const ChildResult ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    // Cleared before the checks, so TearDown leaves the collected process alone whatever they
    // find. A clean end means exit code 0 and nothing at all on the error output.
    mProgram = {};
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
    EXPECT_EQ(ended.errors, "");
}

void ConversionRoad::stopDisplay()
{
    // The connection must be closed before the server stops, since Xlib by default ends the
    // process when it loses its server. The null keeps TearDown from closing it again.
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mServer.stop();
}

void ConversionRoad::clickAt(int x, int y)
{
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// Carries a laid-out box over to the window's real size. A view whose centre lies in the right or
// lower half keeps its distance to that edge, others keep their distance to the left or top; sizes
// are not scaled. Laid out 400 wide, a view at x 300 with width 80 has its centre at 340, beyond
// 200. In a window 500 wide it goes to 500 - (400 - 300) = 400, and with the window at screen x
// 100 to 500.
Rect ConversionRoad::viewOnScreen(Window window, const ViewName& view) const
{
    const Rect& laidOut = mBoxes.at({view.window, ""});
    const Rect& box = mBoxes.at(view);
    const Rect actual = geometry(mDisplay, window);
    Rect placed = box;
    placed.x = box.x + box.width / 2 > laidOut.width / 2 ? actual.width - (laidOut.width - box.x) : box.x;
    placed.y = box.y + box.height / 2 > laidOut.height / 2 ? actual.height - (laidOut.height - box.y) : box.y;
    placed.x += actual.x;
    placed.y += actual.y;
    return placed;
}

// The box is in screen coordinates, as viewOnScreen returns it, so the window's origin is
// subtracted first. If the grab failed, at() throws for the first pixel.
std::vector<uint32_t> regionPixels(Display* display, Window window, const Rect& box)
{
    const Rect shown = geometry(display, window);
    const std::vector<uint32_t> pixels = windowPixels(display, window);
    std::vector<uint32_t> region;
    for (int y = int(box.y - shown.y); y < int(box.y - shown.y + box.height); ++y)
        for (int x = int(box.x - shown.x); x < int(box.x - shown.x + box.width); ++x)
            region.push_back(pixels.at(std::size_t(y) * std::size_t(shown.width) + std::size_t(x)));
    return region;
}

std::vector<uint32_t> ConversionRoad::viewPixels(Window window, const ViewName& view) const
{
    return regionPixels(mDisplay, window, viewOnScreen(window, view));
}

void ConversionRoad::dragWindow(Window window, const ViewName& view, int dx, int dy)
{
    const Rect before = geometry(mDisplay, window);
    const Rect from = viewOnScreen(window, view);
    // Grabs the view 6 pixels from its left edge and not in its middle.
    const int x = int(from.x) + 6, y = from.centreY();
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    // Moves in four steps, so the program sees a drag and not one jump. A dx of 10 gives offsets
    // 2, 5, 7 and 10; the rounding never affects the last step, so the full distance is reached.
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)});
    xdotool({"mouseup", "1"});
    const Rect after = geometry(mDisplay, window);
    EXPECT_EQ(after.x - before.x, dx) << view.window << view.path;
    EXPECT_EQ(after.y - before.y, dy) << view.window << view.path;
    // A drag that caught an edge would resize the window, so the size must stay the same.
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

void ConversionRoad::clickView(Window window, const ViewName& view, bool isSettled)
{
    const Rect placed = viewOnScreen(window, view);
    xdotool({"mousemove", std::to_string(placed.centreX()), std::to_string(placed.centreY()), "click", "1"}, isSettled);
}

// Here dropDown is relative to the main window and is used as laid out, without viewOnScreen's
// correction for a changed window size. The item counts from 0.
void ConversionRoad::pickFromDropDown(const Rect& dropDown, int item, int itemCount, const std::string& shot)
{
    clickAt(int(mMainBox.x) + dropDown.centreX(), int(mMainBox.y) + dropDown.centreY());
    std::vector<Window> popups;
    ASSERT_TRUE(waitFor([&] { return (popups = popupWindows(mDisplay)).size() == 1; }, std::chrono::seconds(5)));
    // The list has to survive half a second, so one that opens and closes again at once fails here
    // and not as a missed click.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(popupWindows(mDisplay).size(), 1u) << "the list closed by itself";
    saveScreenshot(mDisplay, popups.front(), shot);
    const Rect list = geometry(mDisplay, popups.front());
    // Aims at the middle of the row, taking all rows as equally high. For item 6 of 13 in a list
    // 260 high at y 100 this is 100 + 6.5 * 260 / 13 = 230.
    clickAt(int(list.x + list.width / 2), int(std::lround(list.y + (item + 0.5) * list.height / itemCount)));
    EXPECT_TRUE(waitFor([&] { return popupWindows(mDisplay).empty(); }, std::chrono::seconds(5)));
}

// Waits until exactly one visible window is wanted. None or several at the time limit fail the
// test and return 0, which callers check before using the window.
Window ConversionRoad::waitForWindow(const std::function<bool(const std::string&)>& isWanted,
                                     std::chrono::milliseconds limit)
{
    std::vector<Window> found;
    XWindowAttributes attributes;
    waitFor(
        [&] {
            found.clear();
            for (Window window : topLevelWindows(mDisplay))
                if (isViewable(mDisplay, window, attributes) && isWanted(windowName(mDisplay, window)))
                    found.push_back(window);
            return found.size() == 1;
        },
        limit);
    EXPECT_EQ(found.size(), 1u);
    return found.size() == 1 ? found.front() : 0;
}

Window ConversionRoad::waitForWindowNamed(const std::string& name, std::chrono::milliseconds limit)
{
    return waitForWindow([&](const std::string& title) { return title == name; }, limit);
}

// A look counts only if position and size equal those of the look before, and one difference
// starts the count again. With repeats at 3 the window must hold still for three looks in a row,
// 150 ms apart, within five seconds in all.
void ConversionRoad::waitForSteadyGeometry(Window window, int repeats)
{
    Rect last;
    int sameLooks = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            const Rect now = geometry(mDisplay, window);
            const bool isSame = std::tie(now.x, now.y, now.width, now.height) ==
                std::tie(last.x, last.y, last.width, last.height);
            sameLooks = isSame ? sameLooks + 1 : 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return sameLooks == repeats;
        },
        std::chrono::seconds(5)));
}

// Returns 0 when no such window is visible, and waitForBatchEnd takes that as the end of the
// batch. With several, the last match is used.
Window ConversionRoad::batchManager()
{
    const std::vector<Window> found = windowsNamed(mDisplay, "Batch Processing");
    return found.empty() ? 0 : found.back();
}

bool ConversionRoad::waitForBatchEnd(std::chrono::milliseconds limit)
{
    return waitFor([&] { return batchManager() == 0; }, limit);
}

void ConversionRoad::xdotool(const std::vector<std::string>& arguments, bool isSettled)
{
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    std::vector<std::string> command{"/usr/bin/xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The tool gets the test's DISPLAY, so the pointer moves on the fixture's server and not on
    // the user's desktop.
    const ChildResult result = runProgram(command, std::chrono::seconds(10), pointers(environment).data());
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // Time for the action to reach the program and its next pass to be shown.
    if (isSettled)
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Lists the processors this process may run on, which can be fewer than the machine has and need
// not start at 0. A failed query gives an empty list.
std::vector<int> allowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> numbers;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        for (int number = 0; number < CPU_SETSIZE; ++number)
            if (CPU_ISSET(number, &allowed))
                numbers.push_back(number);
    return numbers;
}

// Keeps the number between 1 and 4: 16 processors give 4, 2 give 2, and an empty list still gives
// 1.
int ConversionRoad::jobCount()
{
    return std::max(1, std::min(4, int(allowedProcessors().size())));
}

void ConversionRoad::openBatchWindow(const std::string& input)
{
    std::string list;
    const std::vector<int> processors = allowedProcessors();
    // Uses the real processor numbers and not 0 to n - 1, because some of those may be closed to
    // this process. With 2, 3 and 6 allowed the list is "2,3,6".
    for (int index = 0; index < jobCount() && index < int(processors.size()); ++index)
        list += (list.empty() ? "" : ",") + std::to_string(processors[std::size_t(index)]);
    launchProgram({"/usr/bin/taskset", "-c", list}, {input});
    // 48000 is the seventh of the thirteen standard rates; the window copies it into the output rate.
    pickFromDropDown(mBoxes.at(kRateList), 6, 13, roadShot("batch", "rates"));
    clickView(mMainWindow, kBatchButton);
    // The titles differ in one letter's case: this window is "Batch processing", the one
    // startBatch waits for is "Batch Processing".
    mBatchWindow = waitForWindowNamed("Batch processing");
    ASSERT_NE(mBatchWindow, 0u);
}

// Needs mBatchWindow from openBatchWindow, and the boxes of the batch window in mBoxes.
Window ConversionRoad::startBatch()
{
    clickView(mBatchWindow, kBatchStart);
    return waitForWindowNamed("Batch Processing");
}

std::string utf8WindowName(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of the title are read. The text
    // comes in 8-bit items, which makes count its length in bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &left, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// Compares centres, so the sizes may differ. The tolerance takes up rounding to whole pixels: a
// window 301 wide cannot sit exactly in the middle of 500.
void expectCentredOn(Display* display, Window window, const Rect& under, double tolerance)
{
    const Rect shown = geometry(display, window);
    EXPECT_NEAR(shown.x + shown.width / 2, under.x + under.width / 2, tolerance);
    EXPECT_NEAR(shown.y + shown.height / 2, under.y + under.height / 2, tolerance);
}

Rect screenBox(Display* display)
{
    return {0, 0, double(DisplayWidth(display, DefaultScreen(display))), double(DisplayHeight(display, DefaultScreen(display)))};
}

} // namespace zentrova_test
