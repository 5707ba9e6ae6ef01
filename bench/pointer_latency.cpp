// The pointer's effect on screen in the real program: the program runs on an Xvfb of its own with
// fresh settings; XTest moves the pointer from outside the main window onto its "Batch" button and
// the button's pixels are polled through MIT-SHM until its hover look shows, then XTest presses the
// button and the poll waits for its pushed look (the press is released off the button, so nothing
// opens). Median, 99th percentile and maximum over the moves, in milliseconds and in render
// periods, at 40 and 60 frames per second, idle and with eight conversion jobs running beside the
// program (the program's own conversion job, each on a thread of its own, over and over).
//
//     bench_pointer_latency [moves per condition, default 200]
//
// The button's box comes from one layout pass of the shipped data set in a forked child, as the
// road tests take theirs.
#include "ChildProcess.h"
#include "Apps/zentrova/Job/CProcessor.h"
#include "Apps/zentrova/X11/Road/RoadFixture.h"
#include "Core/App/CAppData.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/WaveFile/CWaveFile.h"
#include "TempFolder.h"
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zentrova_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kParkX = 8, kParkY = 8; // outside the centred main window
constexpr auto kLookLimit = std::chrono::seconds(2);
constexpr int kLoadJobs = 8;

qlx::CFlexString flex(const std::string& text)
{
    return qlx::CFlexString::fromUtf8(text.data(), int(text.size()));
}

// The pixels of one rectangle of a window, read through a shared-memory image.
class CRegionReader {
public:
    CRegionReader(Display* display, Window window, int x, int y, int width, int height)
        : mDisplay(display), mWindow(window), mX(x), mY(y)
    {
        const int screen = DefaultScreen(display);
        mImage = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, nullptr, &mSegment, unsigned(width), unsigned(height));
        mSegment.shmid = shmget(IPC_PRIVATE, std::size_t(mImage->bytes_per_line) * height, IPC_CREAT | 0600);
        mSegment.shmaddr = mImage->data = static_cast<char*>(shmat(mSegment.shmid, nullptr, 0));
        mSegment.readOnly = False;
        XShmAttach(display, &mSegment);
        XSync(display, False);
        shmctl(mSegment.shmid, IPC_RMID, nullptr);
    }
    ~CRegionReader()
    {
        XShmDetach(mDisplay, &mSegment);
        XSync(mDisplay, False);
        shmdt(mSegment.shmaddr);
        mImage->data = nullptr;
        XDestroyImage(mImage);
    }
    CRegionReader(const CRegionReader&) = delete;
    CRegionReader& operator=(const CRegionReader&) = delete;

    std::vector<char> read()
    {
        XShmGetImage(mDisplay, mWindow, mImage, mX, mY, AllPlanes);
        return std::vector<char>(mImage->data, mImage->data + std::size_t(mImage->bytes_per_line) * mImage->height);
    }

private:
    Display* mDisplay;
    Window mWindow;
    int mX, mY;
    XImage* mImage = nullptr;
    XShmSegmentInfo mSegment{};
};

// Until the region's pixels satisfy the condition: the milliseconds it took, or -1 past the limit.
template <class Condition>
double waitForPixels(CRegionReader& region, Clock::time_point start, Condition condition)
{
    while (Clock::now() - start < kLookLimit) {
        if (condition(region.read()))
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

// The region's pixels once they have stayed the same for 150 ms.
std::vector<char> steadyPixels(CRegionReader& region)
{
    std::vector<char> last = region.read();
    auto since = Clock::now();
    while (Clock::now() - since < std::chrono::milliseconds(150)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<char> now = region.read();
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        }
    }
    return last;
}

void movePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
    XFlush(display);
}

void pressButton(Display* display, bool isDown)
{
    XTestFakeButtonEvent(display, 1, isDown ? True : False, CurrentTime);
    XFlush(display);
}

// Eight jobs converting one file of 20 s at 44100 Hz to 48000 Hz at 99 %, each over and over on a
// thread of its own, as a batch's jobs run beside the user-interface thread.
class CConversionLoad {
public:
    CConversionLoad(const std::filesystem::path& folder) : mFolder(folder)
    {
        mInput = (folder / "load-input.wav").string();
        qlx::CWaveFile file;
        file.sampleRate = 44100;
        file.channelCount = 2;
        file.containerBits = file.validBits = 16;
        file.bytesPerFrame = 4;
        qlx::CErrorChain* error = file.createFile(flex(mInput));
        std::vector<double> samples(44100);
        const double* channels[2] = {samples.data(), samples.data()};
        for (int second = 0; !error && second < 20; ++second) {
            for (std::size_t frame = 0; frame < samples.size(); ++frame)
                samples[frame] = 0.5 * std::sin(2 * M_PI * 997.0 * double(frame) / 44100);
            error = file.writeSamples(channels, int(samples.size()));
        }
        if (!error)
            error = file.finishFile();
        if (error)
            std::fprintf(stderr, "load input: %s\n", qlx::takeErrorText(error).toUtf8().c_str());
    }
    ~CConversionLoad() { stop(); }

    void start()
    {
        mIsRunning = true;
        for (int job = 0; job < kLoadJobs; ++job)
            mThreads.emplace_back([this, job] {
                while (mIsRunning)
                    convertOnce(job);
            });
    }
    void stop()
    {
        mIsRunning = false;
        for (std::thread& thread : mThreads)
            thread.join();
        mThreads.clear();
    }

private:
    void convertOnce(int job)
    {
        qlx::CObject window; // no bridge above it: the job's events are dropped
        qlx::CProcessorParams task;
        task.inputFile = flex(mInput);
        task.bitDepth = 24;
        task.bandwidth = 99;
        task.outSampleRate = task.resampleFreq = 48000;
        const std::string output = (mFolder / ("load-" + std::to_string(job) + ".wav")).string();
        task.writeFile = flex(output + ".temporary_0000beef");
        task.outputFile = flex(output);
        std::filesystem::remove(output);
        qlx::CProcessor processor(task, &window);
        if (qlx::CErrorChain* error = processor.runThread(false)) {
            std::fprintf(stderr, "load job: %s\n", qlx::takeErrorText(error).toUtf8().c_str());
            mIsRunning = false;
            return;
        }
        while (processor.getProgress() < 100 && !processor.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        processor.stopThread();
    }

    std::filesystem::path mFolder;
    std::string mInput;
    std::atomic<bool> mIsRunning{false};
    std::vector<std::thread> mThreads;
};

struct Figures {
    std::vector<double> hover, pushed;
    int misses = 0;
};

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return NAN;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(std::ceil(fraction * double(samples.size())) - 1))];
}

void printFigures(const char* look, const std::vector<double>& samples, double periodMs)
{
    const double median = percentile(samples, 0.5), high = percentile(samples, 0.99),
                 most = samples.empty() ? NAN : *std::max_element(samples.begin(), samples.end());
    std::printf("    %-7s median %6.1f ms (%.2f periods)  99th %6.1f ms (%.2f periods)  max %6.1f ms\n", look, median,
                median / periodMs, high, high / periodMs, most);
}

// One condition: the program started at this frame rate, moves onto the button and presses, the
// program closed.
Figures measure(const std::string& displayName, Display* display, const Rect& button, int framesPerSecond, int moves)
{
    testsupport::TempFolder home("pointer-latency");
    {
        qlx::CAppDataGlobal& store = qlx::CAppDataGlobal::instance();
        const std::string folder = (home.path() / ".config").string() + "/";
        store.setBaseFolders("", flex(folder));
        store.writeString("frames-per-second", flex(std::to_string(framesPerSecond)), nullptr);
        store.setBaseFolders("", "");
    }
    std::vector<std::string> environment = programEnvironment(displayName, home.path().string());
    const RunningChild program = startProgram({kProgram}, pointers(environment).data());
    Figures figures;
    std::vector<Window> mains;
    if (program.pid < 0 || !waitFor([&] { return !(mains = windowsNamed(display, "zentrova")).empty(); })) {
        std::fprintf(stderr, "the program's main window did not appear\n");
        return figures;
    }
    const Rect box = geometry(display, mains.front());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CRegionReader region(display, mains.front(), int(button.x), int(button.y), int(button.width), int(button.height));
    const int onX = int(box.x) + button.centreX(), onY = int(box.y) + button.centreY();
    for (int move = 0; move < moves; ++move) {
        // The look off the button, settled: after a press it may keep the focus look.
        movePointer(display, kParkX, kParkY + move % 2);
        const std::vector<char> idle = steadyPixels(region);
        // Settling ends just after a render pass: each move starts at another phase of the timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * (move % 7)));
        const auto moved = Clock::now();
        movePointer(display, onX, onY);
        const double hover = waitForPixels(region, moved, [&](const std::vector<char>& pixels) { return pixels != idle; });
        if (hover < 0) {
            ++figures.misses;
            continue;
        }
        figures.hover.push_back(hover);
        const std::vector<char> hovered = steadyPixels(region);
        std::this_thread::sleep_for(std::chrono::milliseconds(11 * (move % 9))); // another phase
        const auto pressed = Clock::now();
        pressButton(display, true);
        const double pushed =
            waitForPixels(region, pressed, [&](const std::vector<char>& pixels) { return pixels != hovered; });
        // Released off the button: the press does nothing. The button keeps its hover look after
        // such a release until the pointer enters and leaves it again, so it does.
        movePointer(display, kParkX, kParkY);
        pressButton(display, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        movePointer(display, onX, onY);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (pushed < 0)
            ++figures.misses;
        else
            figures.pushed.push_back(pushed);
    }
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = mains.front();
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, mains.front(), False, NoEventMask, &close);
    XFlush(display);
    const ChildResult ended = collectChild(program.pid, program.outputPipe, program.errorPipe, std::chrono::seconds(10));
    if (ended.exitCode != 0 || !ended.errors.empty())
        std::fprintf(stderr, "the program ended with %d: %s\n", ended.exitCode, ended.errors.c_str());
    return figures;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const int moves = argumentCount > 1 ? std::max(1, std::atoi(arguments[1])) : 200;
    qlx::test::CXvfbServer server;
    if (const std::string failure = server.start(); !failure.empty()) {
        std::fprintf(stderr, "Xvfb: %s\n", failure.c_str());
        return 1;
    }
    Display* display = XOpenDisplay(server.displayName().c_str());
    int shmMajor = 0, shmMinor = 0;
    Bool hasPixmaps = False;
    if (!display || !XShmQueryVersion(display, &shmMajor, &shmMinor, &hasPixmaps)) {
        std::fprintf(stderr, "no display with MIT-SHM\n");
        return 1;
    }
    const std::map<ViewName, Rect> boxes = layOutViews(server.displayName(), {kBatchButton});
    if (boxes.size() != 1) {
        std::fprintf(stderr, "the main window's layout gave no Batch button\n");
        return 1;
    }
    const Rect button = boxes.at(kBatchButton);
    testsupport::TempFolder loadFolder("pointer-latency-load");
    CConversionLoad load(loadFolder.path());
    std::printf("Pointer onto the main window's Batch button (%.0f x %.0f px), %d moves per condition, Release "
                "build, %u processors\n",
                button.width, button.height, moves, std::thread::hardware_concurrency());
    for (const bool isLoaded : {false, true}) {
        if (isLoaded)
            load.start();
        for (const int framesPerSecond : {40, 60}) {
            const Figures figures = measure(server.displayName(), display, button, framesPerSecond, moves);
            const double periodMs = 1000.0 / framesPerSecond;
            std::printf("  %s, %d frames/s (period %.1f ms): %zu hover and %zu pushed looks seen, %d missed\n",
                        isLoaded ? "8 jobs running" : "idle", framesPerSecond, periodMs, figures.hover.size(),
                        figures.pushed.size(), figures.misses);
            printFigures("hover", figures.hover, periodMs);
            printFigures("pushed", figures.pushed, periodMs);
            std::fflush(stdout);
        }
        if (isLoaded)
            load.stop();
    }
    XCloseDisplay(display);
    return 0;
}
