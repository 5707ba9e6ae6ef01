// The program's windows as a desktop sees them, with the real program and no window manager: the
// main window and an open drop-down list name the program (class hint, process id, host, UTF-8
// name) and carry its icon at every size the generator drew, pixel for pixel as libpng decodes the
// icon's PNG files; the desktop entry names the same window class and icon.
#include "BuildPaths.h"
#include "RoadFixture.h"
#include "TargetPaths.h"

#include <gtest/gtest.h>

#include <png.h>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include "support/XlibUtilities.h"

#include <climits>
#include <fstream>
#include <unistd.h>

using namespace zentrova_test;

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
const std::string kDesktopEntry = buildpaths::sourcePath("/Sources/Apps/zentrova/Desktop/zentrova.desktop");

// The icon property a window should carry: per size, width, height and 0xAARRGGBB pixels, from the
// generated PNG files.
std::vector<unsigned long> iconFromPngs()
{
    std::vector<unsigned long> words;
    for (const int size : kIconSizes) {
        const std::string path = std::string(targetpaths::kAppIconDir) + "/zentrova-" + std::to_string(size) + ".png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) {
            ADD_FAILURE() << path << ": " << image.message;
            return {};
        }
        // Bytes blue, green, red, alpha: little-endian words 0xAARRGGBB.
        image.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> pixels(std::size_t(image.width) * image.height);
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << path << ": " << image.message;
        EXPECT_EQ(image.width, unsigned(size)) << path;
        words.push_back(image.width);
        words.push_back(image.height);
        words.insert(words.end(), pixels.begin(), pixels.end());
    }
    return words;
}

std::vector<unsigned long> cardinals(Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> words;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 24, False, XA_CARDINAL, &type,
                           &format, &count, &left, &data) == Success && data) {
        // Xlib hands 32-bit items as longs, sign-extended.
        if (format == 32)
            for (unsigned long index = 0; index < count; ++index)
                words.push_back(reinterpret_cast<unsigned long*>(data)[index] & 0xffffffffu);
        XFree(data);
    }
    return words;
}

// The value of a key of the desktop entry's main group.
std::string desktopEntryValue(const std::string& key)
{
    std::ifstream in(kDesktopEntry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

} // namespace

TEST_F(ConversionRoad, EveryWindowNamesTheProgramAndCarriesItsIcon)
{
    mBoxes = layOutViews(mServer.displayName(), {{"", ""}, kRateList});
    ASSERT_EQ(mBoxes.size(), 2u);
    const std::vector<unsigned long> icon = iconFromPngs();
    ASSERT_FALSE(icon.empty());
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);

    launchProgram({}, {});
    const auto expectIdentity = [&](Window window, const std::string& what) {
        SCOPED_TRACE(what);
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(mDisplay, window, &hint));
        EXPECT_STREQ(hint.res_name, "zentrova");
        EXPECT_STREQ(hint.res_class, "Quenlar zentrova app UIWindow");
        EXPECT_EQ(desktopEntryValue("StartupWMClass"), hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        EXPECT_EQ(cardinals(mDisplay, window, "_NET_WM_PID"), std::vector<unsigned long>{static_cast<unsigned long>(mProgram.pid)});
        XTextProperty machine{};
        ASSERT_TRUE(XGetWMClientMachine(mDisplay, window, &machine));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
        XFree(machine.value);
        EXPECT_EQ(utf8WindowName(mDisplay, window), windowName(mDisplay, window));
        // Compared whole; the sizes alone first, to say which one differs.
        const std::vector<unsigned long> shown = cardinals(mDisplay, window, "_NET_WM_ICON");
        std::vector<unsigned long> sizes;
        for (std::size_t at = 0; at + 1 < shown.size(); at += 2 + shown[at] * shown[at + 1])
            sizes.push_back(shown[at]);
        EXPECT_EQ(sizes, std::vector<unsigned long>(std::begin(kIconSizes), std::end(kIconSizes)));
        EXPECT_TRUE(shown == icon) << "the icon property differs from the PNG files' pixels";
    };
    expectIdentity(mMainWindow, "main window");
    EXPECT_EQ(windowName(mDisplay, mMainWindow), "zentrova");

    clickView(mMainWindow, kRateList);
    std::vector<Window> popups;
    ASSERT_TRUE(waitFor([&] { return (popups = popupWindows(mDisplay)).size() == 1; }, std::chrono::seconds(5)));
    expectIdentity(popups.front(), "drop-down list");
    // Picking a rate closes the list.
    const Rect open = geometry(mDisplay, popups.front());
    clickAt(open.centreX(), open.centreY());
    EXPECT_TRUE(waitFor([&] { return popupWindows(mDisplay).empty(); }, std::chrono::seconds(5)));
    closeProgram();

    EXPECT_EQ(desktopEntryValue("Icon"), "zentrova");
}
