// One conversion as a user makes it, with the real program on a display of the test's own and no
// window manager: started with a file, the rate and the bit depth picked from the main window's
// drop-down lists, Perform clicked, and the output judged by libsndfile and sox. The points to click come from the
// program's own data set laid out headless in a forked child at the window's scale; the program
// has no hook for the test. At scale 2 (the embedded fonts' own) the probed rate and depth are
// compared with FreeType and pixman's drawing of the same texts.
#include "ChildProcess.h"
#include "support/PngFile.h"
#include "TempFolder.h"
#include "XvfbServer.h"

#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/NativeClasses.h"
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Other/Font/CFont.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CFontObject.h"
#include "support/GlyphReference.h"

#include <gtest/gtest.h>
#include <sndfile.h>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

using namespace zentrova_test;

namespace {

const std::string kProgram = ZENTROVA_BINARY_DIR "/bin/zentrova";
constexpr double kFrequency = 997;
constexpr int kInputRate = 44100;
constexpr int kInputFrames = 2 * kInputRate;

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return int(std::lround(x + width / 2)); }
    int centreY() const { return int(std::lround(y + height / 2)); }
};

// The views a user works with or reads, relative to the main window.
const char* const kViews[] = {"", ".c.view1.view2.frame1.view3.resample-freq-list.object0",
                              ".c.view1.view2.frame1.view5.bit-depth.object0", ".c.buttons.perform",
                              ".c.view1.frame.input-caption.in-sample-rate",
                              ".c.view1.frame.input-caption.in-sample-depth"};

// In the child: the program's tree, one layout pass of its main window, each view's box in window
// pixels as "path x y width height" lines.
qlx::CErrorChain* printLayout(qlx::CCommandLine&)
{
    qlx::CObject* root = nullptr;
    if (qlx::CErrorChain* error = qlx::getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    qlx::CAppMainWindow* window = nullptr;
    qlx::CErrorChain* error = root->findObjectChecked(window, "ui.main-window");
    if (!error)
        error = window->mArea->updateLayout();
    for (const char* path : kViews) {
        auto* view = error ? nullptr : dynamic_cast<qlx::CView*>(*path ? window->findObject(path) : window);
        if (!view)
            break;
        std::printf("%s %.3f %.3f %.3f %.3f\n", *path ? path : ".", view->mArea->getValue(qlx::varX),
                    view->mArea->getValue(qlx::varY), view->mArea->getValue(qlx::varWidth),
                    view->mArea->getValue(qlx::varHeight));
    }
    // The base font's ascent and descent, in layout units, as a line of its own.
    auto* font = dynamic_cast<qlx::CFontObject*>(qlx::CObject::getSharedObject()->findObject("font.base"));
    if (const qlx::CFont* style = font ? font->getFont(qlx::CFontObject::kRegular) : nullptr)
        std::printf("font %.6f %.6f 0 0\n", style->getAscent(), style->getDescent());
    qlx::CObject::destroyObject(root);
    return error;
}

// A setting of the local store under the user folder given, as the program keeps it.
void storeLocalSetting(const std::filesystem::path& userFolder, const char* item, const char* value)
{
    qlx::CAppDataLocal& store = qlx::CAppDataLocal::instance();
    const std::string folder = userFolder.string() + "/";
    store.setBaseFolders("", qlx::CFlexString::fromUtf8(folder.data(), int(folder.size())));
    store.writeString(item, value, nullptr);
    store.setBaseFolders("", "");
}

// The boxes of kViews, and "font" (ascent, descent) of the base font. scale2: the window scale
// setting to lay out at, "" for the default.
std::map<std::string, Rect> layOutMainWindow(const std::string& display, const testsupport::TempFolder& folder,
                                             const char* scale2 = "")
{
    if (*scale2)
        storeLocalSetting(folder.path() / "user", "ui-scale2", scale2);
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
    std::map<std::string, Rect> boxes;
    std::istringstream lines(result.output);
    std::string path;
    Rect box;
    while (lines >> path >> box.x >> box.y >> box.width >> box.height)
        boxes[path] = box;
    EXPECT_EQ(boxes.size(), std::size(kViews) + 1) << result.output << result.errors;
    return boxes;
}

// This process's environment with the display and the user's folders replaced.
std::vector<std::string> programEnvironment(const std::string& display, const std::string& home)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "HOME=", 5) != 0 &&
            std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
            entries.push_back(*entry);
    entries.push_back("DISPLAY=" + display);
    entries.push_back("HOME=" + home);
    entries.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& entries)
{
    std::vector<char*> list;
    for (std::string& entry : entries)
        list.push_back(entry.data());
    list.push_back(nullptr);
    return list;
}

// The viewable top-level windows named title, newest last.
std::vector<Window> windowsNamed(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int index = 0; index < count; ++index) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[index], &name) && name) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[index], &attributes) &&
                attributes.map_state == IsViewable)
                found.push_back(children[index]);
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The viewable top-level windows that no window manager would manage: the open popups.
std::vector<Window> popupWindows(Display* display)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int index = 0; index < count; ++index) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[index], &attributes) && attributes.map_state == IsViewable &&
            attributes.override_redirect)
            found.push_back(children[index]);
    }
    if (children)
        XFree(children);
    return found;
}

template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

Rect geometry(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {double(x), double(y), double(attributes.width), double(attributes.height)};
}

// The window's pixels (0xRRGGBB), also saved as a PNG file at path.
std::vector<uint32_t> saveScreenshot(Display* display, Window window, const std::string& path)
{
    const Rect box = geometry(display, window);
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(box.width), unsigned(box.height), AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image)
        return pixels;
    for (int y = 0; y < int(box.height); ++y)
        for (int x = 0; x < int(box.width); ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    EXPECT_TRUE(testsupport::writePng(path, int(box.width), int(box.height), pixels));
    return pixels;
}

// 44100 Hz stereo float: a 997 Hz sine of amplitude 0.5, in phase on both channels.
void writeInput(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kInputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(2 * kInputFrames);
    for (int frame = 0; frame < kInputFrames; ++frame)
        frames[2 * frame] = frames[2 * frame + 1] = float(0.5 * std::sin(2 * M_PI * kFrequency * frame / kInputRate));
    EXPECT_EQ(sf_writef_float(file, frames.data(), kInputFrames), kInputFrames);
    sf_close(file);
}

// The power of what a least-squares fit of a 997 Hz sine (amplitude and phase) leaves over, relative
// to the fitted sine's, in dB; 50 ms at each end are left out.
double residualDb(const std::vector<double>& samples, int channels, int channel, double rate)
{
    const int margin = int(0.05 * rate);
    const int frames = int(samples.size()) / channels;
    double cc = 0, cs = 0, ss = 0, xc = 0, xs = 0;
    for (int n = margin; n < frames - margin; ++n) {
        const double phase = 2 * M_PI * kFrequency * n / rate;
        const double c = std::cos(phase), s = std::sin(phase), x = samples[std::size_t(n * channels + channel)];
        cc += c * c, cs += c * s, ss += s * s, xc += x * c, xs += x * s;
    }
    const double determinant = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / determinant, b = (xs * cc - xc * cs) / determinant;
    double signal = 0, residual = 0;
    for (int n = margin; n < frames - margin; ++n) {
        const double phase = 2 * M_PI * kFrequency * n / rate;
        const double fit = a * std::cos(phase) + b * std::sin(phase);
        const double error = samples[std::size_t(n * channels + channel)] - fit;
        signal += fit * fit;
        residual += error * error;
    }
    return 10 * std::log10(residual / signal);
}

class ConversionRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mServer.start(), "");
        mDisplay = XOpenDisplay(mServer.displayName().c_str());
        ASSERT_NE(mDisplay, nullptr);
    }
    void TearDown() override
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    // Time after each action for it to reach the program and its next pass to be shown.
    void clickAt(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
    // A click on the drop-down opens its list, which stays open; a click on the row of the item
    // picks it and closes the list. The rows share the list's height alike.
    void pickFromDropDown(const Rect& window, const Rect& dropDown, int item, int itemCount, const std::string& shot)
    {
        clickAt(int(window.x) + dropDown.centreX(), int(window.y) + dropDown.centreY());
        std::vector<Window> popups;
        ASSERT_TRUE(waitFor([&] { return (popups = popupWindows(mDisplay)).size() == 1; }, std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(popupWindows(mDisplay).size(), 1u) << "the list closed by itself";
        saveScreenshot(mDisplay, popups.front(), shot);
        const Rect list = geometry(mDisplay, popups.front());
        clickAt(int(list.x + list.width / 2), int(std::lround(list.y + (item + 0.5) * list.height / itemCount)));
        EXPECT_TRUE(waitFor([&] { return popupWindows(mDisplay).empty(); }, std::chrono::seconds(5)));
    }
    void xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const ChildResult result = runProgram(command, std::chrono::seconds(10), pointers(environment).data());
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    qlx::test::CXvfbServer mServer;
    Display* mDisplay = nullptr;
    testsupport::TempFolder mHome{"conversion-road"};
};

} // namespace

TEST_F(ConversionRoad, AFileGivenOnTheCommandLineIsConvertedToTheRateAndDepthPicked)
{
    const std::string input = mHome / "music/in.wav";
    std::filesystem::create_directories(mHome.path() / "music");
    writeInput(input);
    testsupport::TempFolder layoutFolder("conversion-road-layout");
    const std::map<std::string, Rect> boxes = layOutMainWindow(mServer.displayName(), layoutFolder);
    ASSERT_EQ(boxes.size(), std::size(kViews) + 1);

    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const RunningChild program = startProgram({kProgram, input}, pointers(environment).data());
    ASSERT_GT(program.pid, 0);
    std::vector<Window> mains;
    ASSERT_TRUE(waitFor([&] { return !(mains = windowsNamed(mDisplay, "zentrova")).empty(); }));
    const Rect window = geometry(mDisplay, mains.front());
    EXPECT_EQ(window.width, boxes.at(".").width);
    EXPECT_EQ(window.height, boxes.at(".").height);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    saveScreenshot(mDisplay, mains.front(), ZENTROVA_BINARY_DIR "/conversion-road-probed.png");

    // 48000 is the seventh of the thirteen standard rates, which the window copies into the output
    // rate; "32 bit float" the fifth of the six depths.
    pickFromDropDown(window, boxes.at(".c.view1.view2.frame1.view3.resample-freq-list.object0"), 6, 13,
                     ZENTROVA_BINARY_DIR "/conversion-road-rates.png");
    pickFromDropDown(window, boxes.at(".c.view1.view2.frame1.view5.bit-depth.object0"), 4, 6,
                     ZENTROVA_BINARY_DIR "/conversion-road-depths.png");
    saveScreenshot(mDisplay, mains.front(), ZENTROVA_BINARY_DIR "/conversion-road-picked.png");
    clickAt(int(window.x) + boxes.at(".c.buttons.perform").centreX(),
            int(window.y) + boxes.at(".c.buttons.perform").centreY());
    const std::string output = mHome / "music/in_ztv.wav";
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(output) && windowsNamed(mDisplay, "Processing").empty(); },
                        std::chrono::seconds(60)));
    saveScreenshot(mDisplay, mains.front(), ZENTROVA_BINARY_DIR "/conversion-road-done.png");

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = mains.front();
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(mDisplay, mains.front(), False, NoEventMask, &close);
    XFlush(mDisplay);
    const ChildResult ended = collectChild(program.pid, program.outputPipe, program.errorPipe, std::chrono::seconds(10));
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
    EXPECT_EQ(ended.errors, "");

    for (const auto& entry : std::filesystem::directory_iterator(mHome.path() / "music"))
        EXPECT_EQ(entry.path().filename().string().find(".temporary_"), std::string::npos) << entry.path();
    SF_INFO info{};
    SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(info.frames, std::llround(48000.0 * kInputFrames / kInputRate));
    std::vector<double> samples(std::size_t(info.frames * info.channels));
    EXPECT_EQ(sf_readf_double(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    for (int channel = 0; channel < 2; ++channel) {
        const double residual = residualDb(samples, 2, channel, 48000);
        std::printf("channel %d: residual %.1f dB\n", channel, residual);
        EXPECT_LE(residual, -140) << channel;
    }
    const ChildResult soxi = runProgram({"/usr/bin/soxi", "-r", output}, std::chrono::seconds(10));
    EXPECT_EQ(soxi.output, "48000\n") << soxi.errors;
}

// At scale 2, the rate and depth the window probed from its file, as FreeType and pixman draw them
// in the captions' rectangles: right-aligned on FreeType's own width, centred on the base font's line
// height, in the caption's colour (the brightest pixel the text shows) over the panel's ground (its
// corner), within 2 per channel.
TEST_F(ConversionRoad, TheProbedRateAndDepthShowAsFreeTypeDrawsThem)
{
    const std::string input = mHome / "music/in.wav";
    std::filesystem::create_directories(mHome.path() / "music");
    writeInput(input);
    storeLocalSetting(mHome.path() / ".config", "ui-scale2", "2.0");
    testsupport::TempFolder layoutFolder("probed-texts-layout");
    const std::map<std::string, Rect> boxes = layOutMainWindow(mServer.displayName(), layoutFolder, "2.0");
    ASSERT_EQ(boxes.size(), std::size(kViews) + 1);

    std::vector<std::string> environment = programEnvironment(mServer.displayName(), mHome.path().string());
    const RunningChild program = startProgram({kProgram, input}, pointers(environment).data());
    ASSERT_GT(program.pid, 0);
    std::vector<Window> mains;
    ASSERT_TRUE(waitFor([&] { return !(mains = windowsNamed(mDisplay, "zentrova")).empty(); }));
    const Rect window = geometry(mDisplay, mains.front());
    EXPECT_EQ(window.width, boxes.at(".").width);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::vector<uint32_t> shown = saveScreenshot(mDisplay, mains.front(), ZENTROVA_BINARY_DIR "/probed-texts.png");
    ASSERT_EQ(shown.size(), size_t(window.width) * size_t(window.height));
    const int width = int(window.width);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_FALSE(FT_Init_FreeType(&library));
    ASSERT_FALSE(FT_New_Face(library, ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf", 0, &face));
    ASSERT_FALSE(FT_Set_Char_Size(face, 0, gfxgen::glyphCharSize(14.4), 72, 72)); // "base"
    constexpr double kScale = 2;
    const Rect& font = boxes.at("font"); // ascent, descent
    std::vector<uint32_t> reference = shown;
    for (const auto& [path, text] : {std::pair{".c.view1.frame.input-caption.in-sample-rate", "44100"},
                                     {".c.view1.frame.input-caption.in-sample-depth", "32 bit"}}) {
        const Rect& box = boxes.at(path);
        const int left = int(box.x), top = int(box.y), right = int(box.x + box.width), bottom = int(box.y + box.height);
        uint32_t ground = shown[size_t(top) * width + left], ink = ground;
        const auto brightness = [](uint32_t pixel) { return (pixel >> 16) + (pixel >> 8 & 255) + (pixel & 255); };
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (brightness(shown[size_t(y) * width + x]) > brightness(ink))
                    ink = shown[size_t(y) * width + x];
        EXPECT_GT(brightness(ink), brightness(ground) + 300) << text << ": the caption shows no text";
        std::vector<uint32_t> pixels(size_t(box.width) * size_t(box.height), 0xFF000000 | ground);
        pixman_image_t* picture =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, int(box.width), int(box.height), pixels.data(), int(box.width) * 4);
        const double lineHeight = (font.x + font.y) * kScale;
        const double pen = box.width - testsupport::glyphLineWidth(face, text);
        EXPECT_GE(testsupport::drawGlyphLine(picture, face, std::round(pen),
                                             int(std::round((box.height - lineHeight) / 2 + font.x * kScale)), text, ink),
                  0);
        pixman_image_unref(picture);
        int differing = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t a = shown[size_t(y) * width + x], b = pixels[size_t(y - top) * size_t(box.width) + (x - left)];
                reference[size_t(y) * width + x] = b & 0xFFFFFF;
                for (int shift : {0, 8, 16})
                    if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2) {
                        if (++differing <= 5)
                            ADD_FAILURE() << text << " at " << x << "," << y << std::hex << ": shown " << a
                                          << ", reference " << (b & 0xFFFFFF);
                        break;
                    }
            }
        EXPECT_EQ(differing, 0) << text;
    }
    EXPECT_TRUE(testsupport::writePng(ZENTROVA_BINARY_DIR "/probed-texts-reference.png", width, int(window.height),
                                      reference));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = mains.front();
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(mDisplay, mains.front(), False, NoEventMask, &close);
    XFlush(mDisplay);
    const ChildResult ended = collectChild(program.pid, program.outputPipe, program.errorPipe, std::chrono::seconds(10));
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
}
