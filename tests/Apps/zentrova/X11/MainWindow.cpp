// The program opens its main window on a display of its own: centred on the screen on a first
// start, whatever its first argument is spelled like, and a close request from the display ends it
// with exit code 0. The window's pixels are kept as a PNG in the build folder.
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "PeerErrorHandler.h"
#include "support/PngFile.h"
#include "TempFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include "Core/App/CAppData.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include "support/XlibUtilities.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Streams/ResourceMap.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace zentrova_test;

namespace {

const std::string kProgram = buildpaths::binaryPath("/bin/zentrova");

// This process's environment with the display and the user's folders replaced, and pathPrefix (if
// any) searched first for programs.
class ProgramEnvironment {
public:
    ProgramEnvironment(const std::string& display, const std::string& home, const std::string& pathPrefix = "")
    {
        const char* path = std::getenv("PATH");
        for (char** entry = environ; *entry; ++entry)
            if (!hasName(*entry, "DISPLAY") && !hasName(*entry, "HOME") && !hasName(*entry, "XDG_CONFIG_HOME") &&
                !hasName(*entry, "PATH"))
                mEntries.push_back(*entry);
        mEntries.push_back("DISPLAY=" + display);
        mEntries.push_back("HOME=" + home);
        mEntries.push_back("XDG_CONFIG_HOME=" + home + "/.config");
        mEntries.push_back("PATH=" + (pathPrefix.empty() ? "" : pathPrefix + ":") + (path ? path : "/usr/bin:/bin"));
        for (std::string& entry : mEntries)
            mPointers.push_back(entry.data());
        mPointers.push_back(nullptr);
    }
    char* const* get() const { return mPointers.data(); }

private:
    static bool hasName(const char* entry, const char* name)
    {
        const size_t length = std::strlen(name);
        return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
    }
    std::vector<std::string> mEntries;
    std::vector<char*> mPointers;
};

// A top-level window named title, or None.
Window findWindowNamed(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int index = 0; index < count && found == None; ++index) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[index], &name) && name) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[index], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[index];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The window's pixels as an 8-bit RGB PNG.
void saveScreenshot(Display* display, Window window, int width, int height, const std::string& path)
{
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    ASSERT_TRUE(testsupport::writePng(path, width, height, pixels));
}

void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// A program on its own Xvfb, started with fresh user folders (a first start: nothing stored).
class ProgramOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mServer.start(), "");
        mDisplay = XOpenDisplay(mServer.displayName().c_str());
        ASSERT_NE(mDisplay, nullptr);
        qlx::test::installPeerErrorHandler();
        ASSERT_EQ(DisplayWidth(mDisplay, DefaultScreen(mDisplay)), 1920);
        ASSERT_EQ(DisplayHeight(mDisplay, DefaultScreen(mDisplay)), 1080);
    }
    void TearDown() override
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }

    // Starts the program with arguments, waits for its main window to show, checks it is centred
    // on the screen, saves its pixels to screenshotPath (unless empty) and asks it to close; the
    // program must then end within five seconds with exit code 0 and nothing on standard error.
    void openAndClose(const std::vector<std::string>& arguments, const std::string& screenshotPath = "")
    {
        testsupport::TempFolder home("main-window");
        openAndClose(arguments, home, screenshotPath);
    }
    // The same with the user's folders in home, which the caller may fill and read.
    void openAndClose(const std::vector<std::string>& arguments, const testsupport::TempFolder& home,
                      const std::string& screenshotPath)
    {
        const ProgramEnvironment environment(mServer.displayName(), home.path().string());
        std::vector<std::string> commandLine{kProgram};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        const RunningChild child = startProgram(commandLine, environment.get());
        ASSERT_GT(child.pid, 0);

        Window window = None;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (window == None && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window = findWindowNamed(mDisplay, "zentrova");
        }
        if (window != None) {
            XWindowAttributes attributes;
            EXPECT_TRUE(XGetWindowAttributes(mDisplay, window, &attributes));
            EXPECT_EQ(attributes.x, (1920 - attributes.width) / 2);
            EXPECT_EQ(attributes.y, (1080 - attributes.height) / 2);
            EXPECT_GE(attributes.width, 100);
            EXPECT_GE(attributes.height, 100);
            mShownWidth = attributes.width;
            mShownHeight = attributes.height;
            if (!screenshotPath.empty()) {
                // Time for the first pass to be painted before the pixels are read.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                saveScreenshot(mDisplay, window, attributes.width, attributes.height, screenshotPath);
            }
            requestClose(mDisplay, window);
        }
        const auto closed = std::chrono::steady_clock::now();
        const ChildResult result = collectChild(child.pid, child.outputPipe, child.errorPipe,
                                                std::chrono::seconds(window == None ? 1 : 5));
        EXPECT_NE(window, None) << "no main window appeared; standard error:\n" << result.errors;
        EXPECT_FALSE(result.timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, "");
    }

    qlx::test::CXvfbServer mServer;
    Display* mDisplay = nullptr;
    int mShownWidth = 0; // of the last window openAndClose saw
    int mShownHeight = 0;
};

// Writes a setting of the local store into the user's folders under home.
void storeLocalSetting(const testsupport::TempFolder& home, const char* item, const char* value)
{
    const std::string config = home / ".config/";
    qlx::CAppDataLocal& store = qlx::CAppDataLocal::instance();
    store.setBaseFolders("", qlx::CFlexString::fromUtf8(config.data(), int(config.size())));
    store.writeString(item, value, nullptr);
    store.setBaseFolders("", "");
}

// A setting of the local store in the user's folders under home, as the program left it.
std::string storedLocalSetting(const testsupport::TempFolder& home, const char* item)
{
    const std::string config = home / ".config/";
    qlx::CAppDataLocal& store = qlx::CAppDataLocal::instance();
    store.setBaseFolders("", qlx::CFlexString::fromUtf8(config.data(), int(config.size())));
    qlx::CFlexString value;
    store.readString(value, item, "");
    store.setBaseFolders("", "");
    return value.toUtf8();
}

TEST_F(ProgramOnDisplay, TheMainWindowOpensCentredAndACloseRequestEndsTheProgram)
{
    openAndClose({}, buildpaths::binaryPath("/main-window.png"));
}

// The scale relative to the monitor's height doubles every size of the window.
TEST_F(ProgramOnDisplay, TheMainWindowFollowsTheScaleSetting)
{
    openAndClose({}, "");
    const int width = mShownWidth, height = mShownHeight;
    testsupport::TempFolder home("main-window-scale");
    storeLocalSetting(home, "ui-scale2", "2.0");
    openAndClose({}, home, buildpaths::binaryPath("/main-window-scale2.png"));
    EXPECT_EQ(mShownWidth, 2 * width);
    EXPECT_EQ(mShownHeight, 2 * height);
}

// With an empty configuration folder the palette takes its cache from the program's embedded
// default, which matches the shipped palette: two starts store no cache. A damaged cache file is
// no cache: the program starts, and at exit stores the valid one (the embedded record, byte for
// byte).
TEST_F(ProgramOnDisplay, ThePaletteCacheIsStoredOnlyWhenItDoesNotMatch)
{
    testsupport::TempFolder home("palette-cache");
    const std::filesystem::path cache = home.path() / ".config/Quenlar/Corvallo/zentrova/AppDataLocal_ui-palette-cache";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        openAndClose({}, home, "");
        EXPECT_FALSE(std::filesystem::exists(cache));
    }
    ASSERT_TRUE(std::filesystem::exists(cache.parent_path())) << "the program stores no settings there";

    qlx::registerResources();
    const std::uint8_t* embedded = nullptr;
    std::int32_t embeddedSize = 0;
    ASSERT_TRUE(qlx::findResource("AppDataLocal_ui-palette-cache", embedded, embeddedSize));
    // Bytes that are no record, and a record whose payload claims more colours than it holds.
    qlx::CWriteSeqBuffer buffer(2048);
    const std::int32_t damaged[4] = {2, 1000, 4, 0};
    qlx::CInlineBuf<std::uint8_t> payload;
    payload.resize(sizeof damaged);
    std::memcpy(payload.data(), damaged, sizeof damaged);
    ASSERT_EQ(qlx::takeErrorText(buffer.writeCompressedData(payload, qlx::recordIdAppData)).toUtf8(), "");
    qlx::CInlineBuf<std::uint8_t> record;
    buffer.takeData(record);
    const std::string garbages[] = {std::string(std::size_t(embeddedSize), '\x5a'),
                                    std::string(reinterpret_cast<const char*>(record.data()), std::size_t(record.size()))};
    for (const std::string& garbage : garbages) {
        std::ofstream(cache, std::ios::binary) << garbage;
        openAndClose({}, home, "");
        std::ifstream in(cache, std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(embedded), std::size_t(embeddedSize)));
    }
}

// The first argument is the main window's input file, even when it looks like an option.
TEST_F(ProgramOnDisplay, TheFirstArgumentGoesToTheMainWindowWhateverItIsSpelledLike)
{
    const std::vector<std::string> argumentLists[] = {{"input.wav"}, {"--help"}, {"-h"}, {"a.txt", "b.wav"}};
    for (const std::vector<std::string>& arguments : argumentLists) {
        SCOPED_TRACE(arguments[0]);
        openAndClose(arguments);
    }
}

// The stored input file outlives the shell's folder: a relative argument is stored absolute.
TEST_F(ProgramOnDisplay, ARelativeArgumentIsStoredAsAnAbsolutePath)
{
    testsupport::TempFolder home("relative-argument");
    const std::string input = home.makeFile("take.wav", "not audio");
    const std::filesystem::path relative = std::filesystem::relative(input);
    ASSERT_TRUE(relative.is_relative());
    openAndClose({relative.string()}, home, "");
    EXPECT_EQ(storedLocalSetting(home, "input-file"), (std::filesystem::current_path() / relative).string());
}

// A launcher that starts the desktop entry with a file (as a file dropped on its icon) hands the
// program that file: the program must be found on PATH by the entry's Exec line.
TEST_F(ProgramOnDisplay, TheDesktopEntryOpensTheFileItIsGiven)
{
    testsupport::TempFolder home("desktop-entry");
    const std::string input = home.makeFile("music/take.wav", "not audio");
    const std::string log = home / "launch.log";
    const ProgramEnvironment environment(mServer.displayName(), home.path().string(), buildpaths::binaryPath("/bin"));
    // The launched program keeps the launcher's output open: sent to a file, so the launcher's end
    // can be waited for.
    const ChildResult launched =
        runProgram({"/bin/sh", "-c", "exec gio launch \"$0\" \"$1\" >\"$2\" 2>&1",
                    buildpaths::sourcePath("/Sources/Apps/zentrova/Desktop/zentrova.desktop"), input, log},
                   std::chrono::seconds(10), environment.get());
    ASSERT_EQ(launched.exitCode, 0) << testsupport::readWholeFile(log);

    Window window = None;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window == None && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window = findWindowNamed(mDisplay, "zentrova");
    }
    ASSERT_NE(window, None) << testsupport::readWholeFile(log);
    requestClose(mDisplay, window);
    const auto closed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (findWindowNamed(mDisplay, "zentrova") != None && std::chrono::steady_clock::now() < closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(findWindowNamed(mDisplay, "zentrova"), None);
    // The launched program is no child of the test: its settings reach the disk some time after
    // its window went, later under load.
    const auto stored = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (storedLocalSetting(home, "input-file") != input && std::chrono::steady_clock::now() < stored)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(storedLocalSetting(home, "input-file"), input);
    EXPECT_EQ(testsupport::readWholeFile(log), "");
}

} // namespace
