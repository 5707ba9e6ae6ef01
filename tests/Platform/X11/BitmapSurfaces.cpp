// Bitmap surfaces put on a pixmap of the server and read back with XGetImage, in a shared segment
// and as a plain buffer: the bytes B, G, R of our pixels come back unchanged; a put copies only its
// rectangle; the nearest-pixel stretch picks source pixels without averaging; bad sizes fail.
#include "X11Fixture.h"

#include "Platform/BitmapSurface.h"

#include "support/XlibUtilities.h"

#include <cstring>

namespace qlx::test {
namespace {

// The parameter says whether shared memory is allowed. The pixmap is made and read through peer,
// the test's own connection, while the surface draws through the layer's. The server keeps no
// order between requests of two connections, hence the XSync in SetUp and the flush before each
// readBack().
class BitmapSurfaces : public X11Fixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        // A setting of the class, not of one surface, so TearDown must put it back for the tests
        // that follow.
        CBitmapSurface::setSharedMemoryAllowed(GetParam());
        pixmap = XCreatePixmap(peer, DefaultRootWindow(peer), kPixmapWidth, kPixmapHeight, 24);
        // A known background: every pixel 0x00123456.
        const GC gc = XCreateGC(peer, pixmap, 0, nullptr);
        XSetForeground(peer, gc, kBackground);
        XFillRectangle(peer, pixmap, gc, 0, 0, kPixmapWidth, kPixmapHeight);
        XFreeGC(peer, gc);
        // The pixmap must exist on the server, with its background filled, before the other
        // connection draws on it.
        XSync(peer, False);
    }
    void TearDown() override
    {
        // Freed ahead of the base class's TearDown, as the call still needs peer.
        XFreePixmap(peer, pixmap);
        CBitmapSurface::setSharedMemoryAllowed(true);
        X11Fixture::TearDown();
    }

    // A surface with a pattern that differs in every channel of every pixel.
    void fill(CBitmapSurface& surface)
    {
        for (int32_t y = 0; y < surface.height(); ++y)
            for (int32_t x = 0; x < surface.width(); ++x) {
                uint8_t* pixel = surface.pixels() + y * surface.strideBytes() + x * 4;
                // The values wrap at 256. Pixel (3, 5) gets B 26, G 28 and R 6. B and G weigh x
                // and y differently, so swapped axes show up in the comparison.
                pixel[0] = uint8_t(x * 7 + y), pixel[1] = uint8_t(x + y * 5), pixel[2] = uint8_t(x ^ y), pixel[3] = 0;
            }
    }
    static uint32_t pixelAt(const CBitmapSurface& surface, int32_t x, int32_t y)
    {
        const uint8_t* pixel = surface.pixels() + y * surface.strideBytes() + x * 4;
        // Builds 0xRRGGBB from the bytes B, G, R, the form readBack() returns: B 26, G 28, R 6
        // give 0x061C1A.
        return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
    }
    // The pixmap as the server holds it.
    std::vector<uint32_t> readBack()
    {
        XImage* image = XGetImage(peer, pixmap, 0, 0, kPixmapWidth, kPixmapHeight, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels(size_t(kPixmapWidth) * kPixmapHeight);
        // XGetPixel takes care of the image's byte order and row padding. The mask drops the bits
        // above the 24 of colour, which the surface's pixels do not define.
        for (int y = 0; y < kPixmapHeight; ++y)
            for (int x = 0; x < kPixmapWidth; ++x)
                pixels[size_t(y) * kPixmapWidth + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixels;
    }

    static constexpr int kPixmapWidth = 160, kPixmapHeight = 120;
    static constexpr uint32_t kBackground = 0x123456;
    Pixmap pixmap = None;
};

TEST_P(BitmapSurfaces, PutRectangleReadsBackEqual)
{
    CBitmapSurface surface;
    CBitmapSurface::EStage stage;
    ASSERT_FALSE(surface.resize(101, 77, stage).isFailure());
    // Catches a silent fall back to the plain buffer, with which the shared case would pass
    // without testing shared memory.
    EXPECT_EQ(surface.isShared(), GetParam());
    // 101 pixels of 4 bytes each, with no padding at the row's end.
    EXPECT_EQ(surface.strideBytes(), 404);
    fill(surface);
    surface.put(pixmap, 10, 5, 60, 50, 30, 20);
    surface.flush();
    const std::vector<uint32_t> pixels = readBack();
    for (int y = 0; y < kPixmapHeight; ++y)
        for (int x = 0; x < kPixmapWidth; ++x) {
            // The put takes 60 x 50 pixels from (10, 5) to (30, 20), so it covers x 30 to 89 and y
            // 20 to 69. Device pixel (30, 20) shows surface pixel (10, 5); everything outside
            // keeps the background.
            const bool isInside = x >= 30 && x < 90 && y >= 20 && y < 70;
            const uint32_t expected = isInside ? pixelAt(surface, x - 30 + 10, y - 20 + 5) : kBackground;
            ASSERT_EQ(pixels[size_t(y) * kPixmapWidth + x], expected) << x << ", " << y;
        }
}

TEST_P(BitmapSurfaces, PutIsClippedToTheSurface)
{
    CBitmapSurface surface;
    CBitmapSurface::EStage stage;
    ASSERT_FALSE(surface.resize(20, 20, stage).isFailure());
    fill(surface);
    surface.put(pixmap, -5, 10, 40, 40, 0, 0); // from x -5: the destination moves by 5
    surface.flush();
    const std::vector<uint32_t> pixels = readBack();
    // Columns 0 to 19 and rows 10 to 19 of the surface remain after clipping. They land on x 5 to
    // 24 and y 0 to 9, so the corners are (5, 0) and (24, 9), and x 4, x 25 and row 10 lie
    // outside.
    EXPECT_EQ(pixels[0], kBackground);
    EXPECT_EQ(pixels[5], pixelAt(surface, 0, 10));
    EXPECT_EQ(pixels[9 * kPixmapWidth + 24], pixelAt(surface, 19, 19));
    EXPECT_EQ(pixels[10 * kPixmapWidth + 5], kBackground) << "below the surface's last row";
    EXPECT_EQ(pixels[25], kBackground) << "right of the surface";
}

TEST_P(BitmapSurfaces, StretchTakesTheNearestSourcePixel)
{
    CBitmapSurface surface;
    CBitmapSurface::EStage stage;
    ASSERT_FALSE(surface.resize(40, 40, stage).isFailure());
    fill(surface);
    // 5 x 5 source pixels from (3, 3) to 3 x 3 device pixels at (2, 2): scale 2 with rounding.
    surface.stretchPut(pixmap, 3, 3, 5, 5, 2, 2, 3, 3);
    // 10 x 10 to 20 x 20: every source pixel doubled.
    surface.stretchPut(pixmap, 0, 0, 10, 10, 100, 50, 20, 20);
    surface.flush();
    const std::vector<uint32_t> pixels = readBack();
    // The mapped centres are rounded down to 0, 2 and 4, and the source origin 3 is added. The
    // same picks serve both axes because the source is square and starts at (3, 3).
    const int picked[] = {3, 5, 7}; // centres 0.5, 1.5, 2.5 of 3 map to 0.83, 2.5, 4.17 of 5
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(pixels[size_t(2 + row) * kPixmapWidth + 2 + column], pixelAt(surface, picked[column], picked[row]));
    // The first pixel diagonally past the target, which covers 2 to 4 on both axes.
    EXPECT_EQ(pixels[size_t(5) * kPixmapWidth + 5], kBackground);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixels[size_t(50 + y) * kPixmapWidth + 100 + x], pixelAt(surface, x / 2, y / 2)) << x << ", " << y;
}

TEST_P(BitmapSurfaces, BadSizesFailAndLeaveTheSurfaceEmpty)
{
    const struct { const char* name; int32_t width, height; CBitmapSurface::EStage stage; int code; } cases[] = {
        {"zero", 0, 10, CBitmapSurface::EStage::memory, EINVAL},
        {"negative", 10, -1, CBitmapSurface::EStage::memory, EINVAL},
        {"past 2 GB", 50000, 50000, CBitmapSurface::EStage::memory, ENOMEM},
    };
    for (const auto& c : cases) {
        CBitmapSurface surface;
        CBitmapSurface::EStage stage;
        // Gives the surface pixels first, so the failing resize must also drop the old ones and
        // not just refuse the new size.
        ASSERT_FALSE(surface.resize(8, 8, stage).isFailure());
        const CSystemError error = surface.resize(c.width, c.height, stage);
        EXPECT_TRUE(error.isFailure()) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(stage, c.stage) << c.name;
        EXPECT_TRUE(surface.isEmpty()) << c.name;
        EXPECT_EQ(surface.width(), 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedAndPlain, BitmapSurfaces, ::testing::Values(true, false), // not testing::Bool: Xlib defines Bool
                         [](const auto& info) { return info.param ? "SharedMemory" : "PlainBuffer"; });

// A plain TEST without the fixture, so no display connection is opened for it. The size is valid,
// which leaves the missing connection as the cause of the failure.
TEST(BitmapSurfaceWithoutDisplay, FailsAtTheContext)
{
    CBitmapSurface surface;
    CBitmapSurface::EStage stage;
    const CSystemError error = surface.resize(10, 10, stage);
    EXPECT_TRUE(error.isFailure());
    EXPECT_EQ(stage, CBitmapSurface::EStage::context);
    EXPECT_TRUE(surface.isEmpty());
}

} // namespace
} // namespace qlx::test
