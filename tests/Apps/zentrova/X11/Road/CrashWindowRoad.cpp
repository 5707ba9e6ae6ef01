// The crash report where the desktop has no dialog program: the real program, on a PATH that holds
// no program at all, gets a crash signal and shows the report in its own plain window. The copied
// report outlives the window, kept by a clipboard manager or served on by a process of the window's.
#include "BuildPaths.h"
#include "RoadFixture.h"
#include "StandInClipboardManager.h"

#include "Core/Errors/CrashReport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrova_test {
namespace {

// The CLIPBOARD's text as xclip reads it.
std::string pastedText(const std::string& display, const std::string& home)
{
    std::vector<std::string> environment = programEnvironment(display, home);
    const ChildResult pasted = runProgram({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, std::chrono::seconds(10),
                                          pointers(environment).data());
    EXPECT_EQ(pasted.exitCode, 0) << pasted.errors;
    return pasted.output;
}

void expectReport(const std::string& text)
{
    EXPECT_EQ(text.rfind(qlx::kCrashGeneralText, 0), 0u) << text;
    EXPECT_NE(text.find("\n\nException code: 0000000B\r\nException address: "), std::string::npos);
    EXPECT_TRUE(text.ends_with("-----\r\n")) << "the whole report";
}

// Whether the window still exists on the server: its client's connection destroys it at the end.
bool windowExists(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const bool exists = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    if (children)
        XFree(children);
    return exists;
}

// The black pixels of width × height cropped to their bounding box, one text row of '#' and '.' per
// pixel row.
std::vector<std::string> inkRows(const std::vector<uint32_t>& pixels, int width, int height)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[std::size_t(y * width + x)] == 0x000000u)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; ++y) {
        std::string row;
        for (int x = left; x <= right; ++x)
            row += pixels[std::size_t(y * width + x)] == 0x000000u ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The X server's own drawing of Latin-1 text in its fixed font, black on white.
std::vector<std::string> serverDrawing(Display* display, const std::string& latin1)
{
    constexpr int kWidth = 300, kHeight = 40;
    const Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), kWidth, kHeight,
                                        unsigned(DefaultDepth(display, DefaultScreen(display))));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0xFFFFFF);
    XFillRectangle(display, pixmap, gc, 0, 0, kWidth, kHeight);
    XSetForeground(display, gc, 0x000000);
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    EXPECT_NE(font, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);
    XDrawString(display, pixmap, gc, 10, 25, latin1.data(), int(latin1.size()));
    XImage* image = XGetImage(display, pixmap, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    if (font)
        XFreeFont(display, font);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return inkRows(pixels, kWidth, kHeight);
}

} // namespace

class CrashWindowRoad : public ConversionRoad {
protected:
    // The program crashed, its plain window shown; the window handle.
    Window crash()
    {
        launchProgram({}, {}, mNoPrograms.path().string());
        EXPECT_EQ(kill(mProgram.pid, SIGSEGV), 0);
        const Window window = waitForWindowNamed("Application Message");
        EXPECT_NE(window, 0u);
        return window;
    }
    // Escape closes the window, and the program ends with its signal.
    void closeWindow()
    {
        xdotool({"key", "Escape"});
        const ChildResult ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
        mProgram = {};
        EXPECT_FALSE(ended.timedOut) << "the program waits for its window only";
        EXPECT_EQ(ended.signalNumber, SIGSEGV) << "exit code " << ended.exitCode;
        EXPECT_NE(ended.errors.find("Exception code: 0000000B\r\n"), std::string::npos) << "standard error first";
    }

    const testsupport::TempFolder mNoPrograms{"crash-window-path"};
};

TEST_F(CrashWindowRoad, ACrashWithoutADialogProgramShowsItsPlainWindowThatCopiesTheReport)
{
    const Window window = crash();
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
    expectReport(pastedText(mServer.displayName(), mHome.path().string()));
    closeWindow();

    // No clipboard manager runs: the window's own server keeps the report until another client
    // takes the CLIPBOARD.
    const Atom clipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
    const Window server = XGetSelectionOwner(mDisplay, clipboard);
    ASSERT_NE(server, 0u) << "the copy went with the window";
    expectReport(pastedText(mServer.displayName(), mHome.path().string()));
    XSetSelectionOwner(mDisplay, clipboard, DefaultRootWindow(mDisplay), CurrentTime);
    XSync(mDisplay, False);
    EXPECT_TRUE(waitFor([&] { return !windowExists(mDisplay, server); }, std::chrono::seconds(10)))
        << "the server ends once the copy is another's";
}

TEST_F(CrashWindowRoad, AClipboardManagerKeepsTheCopiedReport)
{
    qlx::test::CStandInManager manager(mServer.displayName(), false);
    const Window window = crash();
    ASSERT_NE(window, 0u);
    XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    xdotool({"key", "ctrl+Insert"});
    const Atom clipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
    ASSERT_TRUE(waitFor([&] { return XGetSelectionOwner(mDisplay, clipboard) != 0; }, std::chrono::seconds(5)));
    const Window copier = XGetSelectionOwner(mDisplay, clipboard);
    closeWindow();
    EXPECT_EQ(manager.saveRequests(), 1);
    expectReport(manager.kept()["UTF8_STRING"]);
    EXPECT_TRUE(waitFor([&] { return !windowExists(mDisplay, copier); }, std::chrono::seconds(10)))
        << "nothing of the window serves on: the manager holds the copy";
    expectReport(pastedText(mServer.displayName(), mHome.path().string()));
}

TEST_F(CrashWindowRoad, NonAsciiCharactersOfTheReportDrawAsThemselves)
{
    // The window's program as the crash handler starts it, the message on its standard input.
    const std::filesystem::path message = mHome.path() / "message.txt";
    std::ofstream(message) << "d\xc3\xa9g\xc3\xa2t.wav\r\n";
    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const std::string program = buildpaths::binaryPath("/bin/zentrova-error-window");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int input = open(message.c_str(), O_RDONLY);
        dup2(input, STDIN_FILENO);
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("Application Message"), nullptr};
        execve(program.c_str(), arguments, pointers(environment).data());
        _exit(127);
    }
    const Window window = waitForWindowNamed("Application Message");
    std::vector<std::string> drawn;
    const std::vector<std::string> expected = serverDrawing(mDisplay, "d\xe9g\xe2t.wav");
    if (window) {
        const Rect box = geometry(mDisplay, window);
        waitFor([&] {
            drawn = inkRows(windowPixels(mDisplay, window), int(box.width), int(box.height));
            return drawn == expected;
        }, std::chrono::seconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(drawn, expected) << "the accented letters as the server's fixed font draws them";
}

} // namespace zentrova_test
