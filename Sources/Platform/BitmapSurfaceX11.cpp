// Bitmap surfaces as ZPixmap XImages, in MIT-SHM segments when the server attaches them.
#include "Platform/BitmapSurface.h"

#include "Platform/DisplayConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace qlx {

namespace {

std::atomic<bool> gIsSharedMemoryAllowed{true};

constexpr int kDepth = 24;
constexpr int kBitsPerPixel = 32;
constexpr int64_t kMaxByteCount = INT32_MAX; // the image's byte counts are ints

Display* display()
{
    CDisplayConnection* connection = CDisplayConnection::current();
    return connection ? static_cast<Display*>(connection->nativeDisplay()) : nullptr;
}

// The part of (x, y, width, height) inside a surface of surfaceWidth x surfaceHeight, moving the
// destination point with the clipped source.
bool clipSource(int32_t surfaceWidth, int32_t surfaceHeight, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                int32_t& destinationX, int32_t& destinationY)
{
    if (x < 0) {
        width += x, destinationX -= x, x = 0;
    }
    if (y < 0) {
        height += y, destinationY -= y, y = 0;
    }
    width = std::min(width, surfaceWidth - x);
    height = std::min(height, surfaceHeight - y);
    return width > 0 && height > 0;
}

} // namespace

// The server's side of a surface: its image, the segment when shared, and the drawing context.
struct CBitmapSurface::CServerImage {
    Display* display = nullptr;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool isAttached = false;

    ~CServerImage()
    {
        if (isAttached)
            XShmDetach(display, &segment);
        if (image) {
            if (segment.shmaddr) {
                image->data = nullptr;
                shmdt(segment.shmaddr);
            } else {
                std::free(image->data);
                image->data = nullptr;
            }
            XDestroyImage(image);
        }
        if (gc)
            XFreeGC(display, gc);
    }

    // An image in a shared segment, or false (then nothing of it is left) when the server will not
    // attach one: another machine's display, no MIT-SHM, or no segment to be had.
    bool makeShared(Visual* visual, int32_t width, int32_t height)
    {
        if (!XShmQueryExtension(display))
            return false;
        image = XShmCreateImage(display, visual, kDepth, ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
        if (!image)
            return false;
        if (image->bits_per_pixel == kBitsPerPixel && image->bytes_per_line == width * 4) {
            segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            if (segment.shmid >= 0) {
                void* address = shmat(segment.shmid, nullptr, 0);
                if (address != reinterpret_cast<void*>(-1)) {
                    segment.shmaddr = image->data = static_cast<char*>(address);
                    segment.readOnly = False;
                    CDisplayConnection::current()->trapErrors();
                    XShmAttach(display, &segment);
                    isAttached = CDisplayConnection::current()->untrapErrors() == 0;
                }
                // Gone once both sides detach.
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
        }
        if (isAttached)
            return true;
        if (segment.shmaddr)
            shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
        return false;
    }
};

void CBitmapSurface::setSharedMemoryAllowed(bool isAllowed) { gIsSharedMemoryAllowed = isAllowed; }

CSystemError CBitmapSurface::resize(int32_t width, int32_t height, EStage& failedStage)
{
    release();
    failedStage = EStage::memory;
    if (width <= 0 || height <= 0)
        return {"malloc", EINVAL};
    if (int64_t(width) * height * 4 > kMaxByteCount)
        return {"malloc", ENOMEM};
    failedStage = EStage::context;
    Display* d = display();
    if (!d)
        return {"XCreateGC", ENXIO};
    XVisualInfo visual;
    if (!XMatchVisualInfo(d, DefaultScreen(d), kDepth, TrueColor, &visual))
        return {"XMatchVisualInfo", EINVAL};

    auto* image = new CServerImage;
    image->display = d;
    // A context for every 24-bit drawable of the screen, whatever the root's depth.
    CDisplayConnection::current()->trapErrors();
    const Pixmap sample = XCreatePixmap(d, DefaultRootWindow(d), 1, 1, kDepth);
    image->gc = XCreateGC(d, sample, 0, nullptr);
    XFreePixmap(d, sample);
    if (const int error = CDisplayConnection::current()->untrapErrors()) {
        delete image;
        return {"XCreateGC", error};
    }
    XSetGraphicsExposures(d, image->gc, False);

    if (!gIsSharedMemoryAllowed || !image->makeShared(visual.visual, width, height)) {
        failedStage = EStage::memory;
        char* data = static_cast<char*>(std::malloc(size_t(width) * size_t(height) * 4));
        if (!data) {
            delete image;
            return {"malloc", ENOMEM};
        }
        failedStage = EStage::image;
        image->image = XCreateImage(d, visual.visual, kDepth, ZPixmap, 0, data, unsigned(width), unsigned(height),
                                    kBitsPerPixel, width * 4);
        if (!image->image || image->image->bits_per_pixel != kBitsPerPixel) {
            if (!image->image)
                std::free(data);
            delete image;
            return {"XCreateImage", EINVAL};
        }
    }
    mImage = image;
    mIsShared = image->isAttached;
    mPixels = reinterpret_cast<uint8_t*>(image->image->data);
    mWidth = width;
    mHeight = height;
    return {};
}

void CBitmapSurface::release()
{
    flush();
    delete mStretchScratch;
    mStretchScratch = nullptr;
    delete mImage;
    mImage = nullptr;
    mPixels = nullptr;
    mWidth = mHeight = 0;
    mIsShared = false;
}

void CBitmapSurface::put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                         int32_t y)
{
    if (!mImage || !drawable || !clipSource(mWidth, mHeight, sourceX, sourceY, width, height, x, y))
        return;
    if (mIsShared) {
        XShmPutImage(mImage->display, Drawable(drawable), mImage->gc, mImage->image, sourceX, sourceY, x, y,
                     unsigned(width), unsigned(height), False);
    } else {
        // Xlib copies the pixels into its request buffer: they may change once this returns.
        XPutImage(mImage->display, Drawable(drawable), mImage->gc, mImage->image, sourceX, sourceY, x, y,
                  unsigned(width), unsigned(height));
    }
    mHasPendingPut = true;
}

void CBitmapSurface::stretchPut(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                int32_t sourceHeight, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mImage || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    if (!mStretchScratch)
        mStretchScratch = new CBitmapSurface;
    CBitmapSurface& scratch = *mStretchScratch;
    if (scratch.width() < width || scratch.height() < height) {
        EStage stage;
        if (scratch.resize(std::max(width, scratch.width()), std::max(height, scratch.height()), stage).isFailure())
            return;
    }
    scratch.flush();
    // Each destination pixel takes the source pixel under its centre.
    for (int32_t row = 0; row < height; ++row) {
        const int64_t sourceRow = sourceY + (int64_t(2 * row + 1) * sourceHeight) / (2 * int64_t(height));
        auto* out = reinterpret_cast<uint32_t*>(scratch.pixels() + int64_t(row) * scratch.strideBytes());
        if (sourceRow < 0 || sourceRow >= mHeight) {
            std::fill(out, out + width, 0u);
            continue;
        }
        const auto* in = reinterpret_cast<const uint32_t*>(mPixels + sourceRow * strideBytes());
        for (int32_t column = 0; column < width; ++column) {
            const int64_t sourceColumn = sourceX + (int64_t(2 * column + 1) * sourceWidth) / (2 * int64_t(width));
            out[column] = sourceColumn >= 0 && sourceColumn < mWidth ? in[sourceColumn] : 0u;
        }
    }
    scratch.put(drawable, 0, 0, width, height, x, y);
}

void CBitmapSurface::flush()
{
    if (mStretchScratch)
        mStretchScratch->flush();
    if (mImage && mHasPendingPut)
        XSync(mImage->display, False);
    mHasPendingPut = false;
}

} // namespace qlx
