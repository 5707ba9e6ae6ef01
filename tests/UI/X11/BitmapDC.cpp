// The device-context bitmap on an Xvfb of the test's own: what drawToDC copies to a pixmap, read
// back with XGetImage, in a shared segment and as a plain buffer; the grid widening, the display
// scale's stretch and rounding, copies that touch nothing; the resize messages.
#include "Platform/DisplayConnection.h"
#include "UI/Drawing/CLinearBitmapDC.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include "support/XlibUtilities.h"

#include <vector>

namespace qlx {
namespace {

// Larger than the bitmaps that get drawn, so that a copy running past its rectangle shows up as
// changed pixels.
constexpr int kPixmapWidth = 128, kPixmapHeight = 96;
// The green byte 0x0B is odd, while the pattern's green is a doubled y and so even. No painted
// pixel can therefore be mistaken for background.
constexpr uint32_t kBackground = 0x0A0B0C;

// Runs each test twice, with shared memory allowed and with it forbidden. The bitmap draws through
// the program's display connection, while the test reads the pixmap through a second one, as
// another client would.
class BitmapDC : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        // Has to be set before the first resize, which is where the bitmap gets its pixels.
        CBitmapSurface::setSharedMemoryAllowed(GetParam());
        pixmap = XCreatePixmap(peer, DefaultRootWindow(peer), kPixmapWidth, kPixmapHeight, 24);
        clearPixmap();
    }
    void TearDown() override
    {
        // The bitmap goes first, while the display connection it belongs to is still open; the
        // server is stopped last.
        bitmap.releaseBitmapDC();
        // A setup that failed early leaves peer null, and then there is neither a pixmap nor a
        // connection to free.
        if (peer) {
            XFreePixmap(peer, pixmap);
            XCloseDisplay(peer);
        }
        // The switch is global, so it is put back for the tests that follow.
        CBitmapSurface::setSharedMemoryAllowed(true);
        CDisplayConnection::close();
        server.stop();
    }

    void clearPixmap()
    {
        const GC gc = XCreateGC(peer, pixmap, 0, nullptr);
        XSetForeground(peer, gc, kBackground);
        XFillRectangle(peer, pixmap, gc, 0, 0, kPixmapWidth, kPixmapHeight);
        XFreeGC(peer, gc);
        // Waits until the server has done the fill. X keeps no order between two connections, so
        // without this the bitmap's copy could arrive first and be painted over.
        XSync(peer, False);
    }
    // Bitmap pixel (x, y) as the server shows it: 0xRRGGBB.
    uint32_t colourAt(int x, int y) const
    {
        // Each byte depends on the position in its own way, so a shifted copy or swapped axes give
        // other colours. Pixel (10, 20) has red 30, green 40 and blue 30, which is 0x1E281E.
        return uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 2) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    }
    void paintPattern()
    {
        for (int y = 0; y < bitmap.getHeight(); ++y)
            for (int x = 0; x < bitmap.getWidth(); ++x) {
                uint8_t* pixel = bitmap.getPixels() + y * bitmap.getStride() + x * 4;
                const uint32_t colour = colourAt(x, y);
                // In memory the bytes run blue, green, red, then the fourth byte set to 0xFF.
                pixel[0] = uint8_t(colour), pixel[1] = uint8_t(colour >> 8), pixel[2] = uint8_t(colour >> 16);
                pixel[3] = 0xFF;
            }
    }
    std::vector<uint32_t> readBack()
    {
        // The drawing requests have to leave the program's connection before the other one reads
        // the pixmap, or the image could miss the last copy.
        bitmap.flush();
        XImage* image = XGetImage(peer, pixmap, 0, 0, kPixmapWidth, kPixmapHeight, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kPixmapHeight; ++y)
            for (int x = 0; x < kPixmapWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    // The device rectangle that differs from the background.
    CPixelRect changedRect(const std::vector<uint32_t>& pixels) const
    {
        // Starts inside out, with left and top at the far ends and right and bottom at 0. If no
        // pixel differs, right stays below left and the result is the empty rectangle. Right and
        // bottom are exclusive.
        int left = kPixmapWidth, top = kPixmapHeight, right = 0, bottom = 0;
        for (int y = 0; y < kPixmapHeight; ++y)
            for (int x = 0; x < kPixmapWidth; ++x)
                if (pixels[size_t(y) * kPixmapWidth + x] != kBackground)
                    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
                    bottom = std::max(bottom, y + 1);
        return right > left ? CPixelRect{left, top, right - left, bottom - top} : CPixelRect{};
    }
    void expectRect(const CPixelRect& actual, const CPixelRect& expected, const char* name)
    {
        EXPECT_EQ(actual.x, expected.x) << name;
        EXPECT_EQ(actual.y, expected.y) << name;
        EXPECT_EQ(actual.width, expected.width) << name;
        EXPECT_EQ(actual.height, expected.height) << name;
    }

    test::CXvfbServer server;
    Display* peer = nullptr;
    Pixmap pixmap = None;
    CLinearBitmapDC bitmap;
};

TEST_P(BitmapDC, DrawToDCReadsBackEqual)
{
    ASSERT_EQ(bitmap.resize(100, 80, false), nullptr);
    bitmap.mPlacementRect = {0, 0, 100, 80};
    paintPattern();
    bitmap.drawToDC(pixmap, {0, 0, 100, 80});
    const std::vector<uint32_t> pixels = readBack();
    for (int y = 0; y < kPixmapHeight; ++y)
        for (int x = 0; x < kPixmapWidth; ++x)
            ASSERT_EQ(pixels[size_t(y) * kPixmapWidth + x], x < 100 && y < 80 ? colourAt(x, y) : kBackground)
                << x << ", " << y;
}

TEST_P(BitmapDC, CopiesTheGridWidenedOverlapAtTheScale)
{
    ASSERT_EQ(bitmap.resize(60, 60, false), nullptr);
    paintPattern();
    const struct {
        const char* name;
        double scale;
        int32_t grid;
        CPixelRect placement, rect, device;
    } cases[] = {
        {"grid 5, overlap 7 to 10", 1.0, 5, {0, 0, 60, 60}, {7, 7, 3, 3}, {5, 5, 5, 5}},
        {"placed at 20, 10", 1.0, 1, {20, 10, 60, 60}, {0, 0, 30, 15}, {20, 10, 10, 5}},
        {"scale 2, (3, 3, 5, 5)", 2.0, 1, {0, 0, 60, 60}, {3, 3, 5, 5}, {2, 2, 3, 3}},
        {"scale 1.25, (0, 0, 125, 125) clamped to the bitmap", 1.25, 1, {0, 0, 60, 60}, {0, 0, 125, 125}, {0, 0, 48, 48}},
        {"widening past a bitmap off the grid", 1.0, 8, {0, 0, 60, 60}, {50, 50, 10, 10}, {48, 48, 12, 12}},
        {"touching the edge only", 1.0, 1, {0, 0, 60, 60}, {60, 0, 10, 10}, {}},
    };
    for (const auto& c : cases) {
        // Wipes the previous case, so that the changed rectangle measures this copy alone.
        clearPixmap();
        // Grid 5 widens 7 to 10 into 5 to 10. At scale 2, position 3 / 2 = 1.5 becomes 2 and size
        // 5 / 2 = 2.5 becomes 3. At 1.25 the 60 bitmap pixels end at 48. Grid 8 would widen 50 to
        // 60 into 48 to 64, but the bitmap stops at 60, leaving 12.
        bitmap.mDisplayScale = c.scale;
        bitmap.mPixelGrid = c.grid;
        bitmap.mPlacementRect = c.placement;
        bitmap.drawToDC(pixmap, c.rect);
        const std::vector<uint32_t> pixels = readBack();
        expectRect(changedRect(pixels), c.device, c.name);
        // Only at scale 1 does a device pixel match one bitmap pixel directly, found by taking off
        // the placement: device (20, 10) placed at 20, 10 is bitmap (0, 0).
        if (c.device.width > 0 && c.scale == 1.0) {
            const int sourceX = c.device.x - c.placement.x, sourceY = c.device.y - c.placement.y;
            EXPECT_EQ(pixels[size_t(c.device.y) * kPixmapWidth + c.device.x], colourAt(sourceX, sourceY)) << c.name;
        }
    }
    // At scale 2 each device pixel takes the nearest bitmap pixel: device (2, 2) shows (5, 5).
    clearPixmap();
    // The 60 bitmap pixels shrink to 30 device pixels. The centre of device pixel x lies at (x +
    // 0.5) * 2 = 2x + 1, which is the column expected below.
    bitmap.mDisplayScale = 2.0, bitmap.mPixelGrid = 1, bitmap.mPlacementRect = {0, 0, 60, 60};
    bitmap.drawToDC(pixmap, {0, 0, 60, 60});
    const std::vector<uint32_t> pixels = readBack();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(pixels[size_t(y) * kPixmapWidth + x], colourAt(2 * x + 1, 2 * y + 1)) << x << ", " << y;
}

TEST_P(BitmapDC, ResizeKeepsEmptiesAndReportsFailures)
{
    ASSERT_EQ(bitmap.resize(40, 30, false), nullptr);
    uint8_t* const pixels = bitmap.getPixels();
    ASSERT_EQ(bitmap.resize(40, 30, true), nullptr);
    EXPECT_EQ(bitmap.getPixels(), pixels) << "same size: same pixels";
    // One zero side is enough to empty the bitmap: the pixels are released and the width reads 0,
    // without an error. Drawing it must then leave the pixmap untouched.
    ASSERT_EQ(bitmap.resize(0, 100, false), nullptr);
    EXPECT_EQ(bitmap.getPixels(), nullptr);
    EXPECT_EQ(bitmap.getWidth(), 0);
    bitmap.mPlacementRect = {0, 0, 10, 10};
    bitmap.drawToDC(pixmap, {0, 0, 10, 10}); // empty: nothing
    expectRect(changedRect(readBack()), {}, "empty bitmap");

    // At 4 bytes a pixel this asks for 10,000,000,000 bytes, more than 32 bits can count. The
    // failure must come back as an error and leave the bitmap empty, not half set up.
    CErrorChain* error = bitmap.resize(50000, 50000, false);
    ASSERT_NE(error, nullptr);
    CFlexString message;
    ASSERT_TRUE(takeErrorMessage(error, message, false));
    EXPECT_EQ(message.toUtf8(), "CreateDIBSection() error 12 (width=50000, height=50000).\r\n");
    EXPECT_EQ(bitmap.getPixels(), nullptr);
    EXPECT_EQ(bitmap.getWidth(), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedAndPlain, BitmapDC, ::testing::Values(true, false), // not testing::Bool: Xlib's Bool
                         [](const auto& info) { return info.param ? "SharedMemory" : "PlainBuffer"; });

TEST(BitmapDCWithoutDisplay, ResizeFailsAtTheDeviceContext)
{
    // No fixture here, so no display connection is open. The resize stops at its first step, the
    // device context, and the message names that call instead of the bitmap creation.
    CLinearBitmapDC bitmap;
    CErrorChain* error = bitmap.resize(10, 10, false);
    ASSERT_NE(error, nullptr);
    CFlexString message;
    ASSERT_TRUE(takeErrorMessage(error, message, false));
    EXPECT_EQ(message.toUtf8(), "CreateCompatibleDC() execution error 6.\r\n") << "ENXIO";
    EXPECT_EQ(bitmap.getPixels(), nullptr);
}

} // namespace
} // namespace qlx
