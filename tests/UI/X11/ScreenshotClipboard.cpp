// The screenshot saver on a real window of the test's own Xvfb: a double click with XTest puts the
// window's image on the CLIPBOARD beside its text. xclip, another client, lists the targets and reads
// both; libpng decodes the image, which equals the window's pixels as the server holds them
// (XGetImage).
#include "BuildPaths.h"
#include "Platform/MessageLoop.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSector.h"

#include "X11WindowFixture.h"
#include "support/PngFile.h"

#include "support/XlibUtilities.h"
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

// Shows a small window of plain-coloured views, has it copied to the clipboard and compares two
// separate readings of it: the decoded clipboard image and the server's own pixels. The fixture
// registers the view type and holds the readers; the test needs its steps in order, from first
// paint through double click and notification to the clipboard reads. This process answers the
// clipboard requests itself, so its message loop has to run while xclip waits. Both pixel readers
// return rows from the top as 0xRRGGBB, which lets the test compare them index by index.
constexpr int kShotWidth = 160, kShotHeight = 100;

// Fills its part of each sector with the colour of its attribute "fill" (0xRRGGBB), opaque.
class CSolidView : public CView {
public:
    bool prepareDraw() override
    {
        // draw() uses only this stored colour, so a changed attribute shows after the next
        // prepareDraw().
        mColour = uint32_t(getAttrInt("fill"));
        return true;
    }
    void draw(CSector& sector) override
    {
        const CIntRect& rect = sector.mDrawRect;
        for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
            for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
                uint8_t* pixel = sector.mTarget->pixelAt(x, y);
                // Blue comes first in memory: 0xD02010 is stored as 10 20 D0, then FF for the
                // opaque alpha.
                pixel[0] = uint8_t(mColour), pixel[1] = uint8_t(mColour >> 8), pixel[2] = uint8_t(mColour >> 16);
                pixel[3] = 0xFF;
            }
    }
    uint32_t mColour = 0;
};

class ScreenshotClipboard : public X11WindowFixture {
protected:
    void SetUp() override
    {
        X11WindowFixture::SetUp();
        // A fatal failure in the base SetUp() returns only from that call, so it has to be checked
        // here.
        if (HasFatalFailure())
            return;
        // The registry is global and keeps the creator between tests, so it is registered only
        // when absent.
        if (!CCreatorRegistry::global().find("test:solid-view")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator("test:solid-view", createObject<CSolidView>,
                                                                               CView::registerHandlers)),
                      "");
        }
    }
    // The output of xclip reading the clipboard as target, while this thread serves the selection.
    std::string readClipboard(const char* target)
    {
        std::string output;
        std::atomic<bool> isDone{false};
        const std::string command = "DISPLAY=" + server.displayName() + " xclip -selection clipboard -o -t " + target;
        // fread blocks until xclip has its answer, which comes from the calling thread's message
        // loop; reading on that thread would leave both waiting.
        std::thread reader([&] {
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[65536];
                for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                    output.append(buffer, count);
                pclose(pipe);
            }
            // Set last, once the output is complete; the caller touches output only after join().
            isDone = true;
        });
        // A timeout is recorded without leaving the function, because the thread must still be
        // joined before it is destroyed.
        EXPECT_TRUE(pumpUntil([&] { return isDone.load(); }, 10000)) << command;
        reader.join();
        return output;
    }
    // The window's pixels as the server holds them, 0xRRGGBB.
    std::vector<uint32_t> readWindow(uint64_t nativeId)
    {
        XSync(peer, False);
        XImage* image = XGetImage(peer, Window(nativeId), 0, 0, kShotWidth, kShotHeight, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        // The mask keeps the 24 colour bits, so the values match those of decodePng(), which carry
        // no alpha.
        for (int y = 0; y < kShotHeight; ++y)
            for (int x = 0; x < kShotWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    // libpng's reading of the file as 0xRRGGBB pixels; empty when it refuses the file.
    static std::vector<uint32_t> decodePng(const std::string& bytes, int& width, int& height)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<uint32_t> pixels;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return pixels;
        // The format must be set before PNG_IMAGE_SIZE, which depends on it: 160 x 100 pixels of 3
        // bytes make 48000.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            return pixels;
        // Set only on success, so a refused file leaves the caller's values as they were.
        width = int(image.width), height = int(image.height);
        for (size_t at = 0; at + 2 < rgb.size(); at += 3)
            pixels.push_back(uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2]);
        return pixels;
    }
};

TEST_F(ScreenshotClipboard, DoubleClickPutsTheWindowImageBesideItsText)
{
    // Red and blue differ in each fill, so swapped channels would show: 0xD02010 would come back
    // as 0x1020D0.
    build("<template name=\"note\" tag=\"core:object\"><core:object name=\"timer\"/></template>"
          "<test:solid-view name=\"main\" is-root-view=\"true\" fill=\"0x203040\" width=\""
          + std::to_string(kShotWidth) + "\" height=\"" + std::to_string(kShotHeight)
          + "\" window-alignment=\"center\">" + rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"")
          + "<test:solid-view name=\"a\" fill=\"0xD02010\" width=\"70\" height=\"40\"/>"
            "<test:solid-view name=\"shot\" fill=\"0x10E040\" width=\"50\" height=\"30\" placement=\"bottom\" "
            "is-screenshot-on-double-click=\".screenshot-saver\">"
            "<ui:screenshot-saver name=\"screenshot-saver\" title=\"zentrova 0.1\" notification-parent=\"ui.main\" "
            "notification-tag=\"note\"/></test:solid-view></test:solid-view>");
    CWindowRenderer* window = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
    // The condition is never true, so this simply pumps messages for the whole time.
    pumpUntil([] { return false; }, 100);

    const CAreaRect& shot = find<CView>("ui.main.shot")->mArea->getTotalRect();
    // Ten pixels in lies inside the 50 x 30 view. The area is added unscaled, which needs one
    // bitmap pixel per screen pixel.
    movePointer(int(window->getAttrDouble("actual-x") + shot.x + 10), int(window->getAttrDouble("actual-y") + shot.y + 10));
    pumpUntil([] { return false; }, 50);
    click(1);
    click(1);
    ASSERT_TRUE(pumpUntil([&] { return find<CObject>("ui.main.screenshot-saver-notification") != nullptr; }))
        << "no screenshot was taken";

    const std::string targets = readClipboard("TARGETS");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_EQ(readClipboard("UTF8_STRING"), "zentrova 0.1 Screenshot Gray");

    int width = 0, height = 0;
    const std::vector<uint32_t> decoded = decodePng(readClipboard("image/png"), width, height);
    ASSERT_EQ(width, kShotWidth);
    ASSERT_EQ(height, kShotHeight);
    const std::vector<uint32_t> shown = readWindow(getWindowNativeId(WindowHandle(window->mWindowHandle)));
    // The loop below indexes decoded by shown's size, so unequal sizes, or an empty failed
    // reading, must stop the test here.
    ASSERT_EQ(shown.size(), decoded.size());
    int differing = 0;
    // Every difference is counted but only the first five are reported; index 163 is printed as 3,
    // 1.
    for (size_t at = 0; at < shown.size(); ++at)
        if (shown[at] != decoded[at] && ++differing <= 5)
            ADD_FAILURE() << "at " << at % kShotWidth << ", " << at / kShotWidth << ": " << std::hex << decoded[at]
                          << " for " << shown[at];
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/screenshot-clipboard.png"), width, height, decoded));
}

} // namespace
} // namespace qlx
