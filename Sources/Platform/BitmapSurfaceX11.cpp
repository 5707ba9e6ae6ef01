// Bitmap surface images on the X display: ZPixmap XImages, in MIT-SHM segments when the server
// attaches them.
#include "Platform/BitmapSurface.h"

#include "Platform/DisplayConnection.h"
#include "Platform/DisplaySurface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace qlx {

namespace {

// Read when an image is created; images that already exist keep the form they have.
std::atomic<bool> gIsSharedMemoryAllowed{true};

constexpr int kDepth = 24;
constexpr int kBitsPerPixel = 32;

// Null when there is no current connection, which createDisplaySurfaceImage reports as ENXIO.
Display* display()
{
    CDisplayConnection* connection = CDisplayConnection::current();
    return connection ? static_cast<Display*>(connection->nativeDisplay()) : nullptr;
}

// The server's side of a surface: its image, the segment when shared, and the drawing context.
class CServerImage final : public ISurfaceImage {
public:
    Display* display = nullptr;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool isAttached = false;

    // Also cleans up a partly built image, since each resource is tested before it is freed. The
    // display connection must still be open here.
    ~CServerImage() override
    {
        // The server lets go of the segment before this process unmaps it.
        if (isAttached)
            XShmDetach(display, &segment);
        if (image) {
            // A mapped address means the pixels are in the segment; otherwise they came from
            // malloc. Either way data is cleared, so that XDestroyImage frees the image structure
            // and does not touch pixels already released.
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
        // Made without pixels at first: the image's bytes_per_line is needed to size the segment.
        image = XShmCreateImage(display, visual, kDepth, ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
        if (!image)
            return false;
        // Callers compute the stride as width * 4, so an image with padded rows cannot be used: a
        // width of 101 must give exactly 404 bytes a row.
        if (image->bits_per_pixel == kBitsPerPixel && image->bytes_per_line == width * 4) {
            segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            if (segment.shmid >= 0) {
                void* address = shmat(segment.shmid, nullptr, 0);
                // shmat reports failure with the address -1, not with null.
                if (address != reinterpret_cast<void*>(-1)) {
                    segment.shmaddr = image->data = static_cast<char*>(address);
                    segment.readOnly = False;
                    // A refusal by the server arrives as an X error and not as a return value, so
                    // it is trapped here and turned into the fallback.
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
        // Clearing the address matters for the fallback: the destructor would otherwise take the
        // malloc pixels for a segment and unmap an address that is already gone.
        segment = {};
        return false;
    }

    uint8_t* pixels() const override { return reinterpret_cast<uint8_t*>(image->data); }
    bool isShared() const override { return isAttached; }
    void put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
             int32_t y) override
    {
        if (isAttached) {
            // The request carries only the segment's id and the rectangle, and the server reads
            // the pixels when it gets to it. That is why flush has to come before they are
            // rewritten. The False asks for no completion event.
            XShmPutImage(display, Drawable(drawable), gc, image, sourceX, sourceY, x, y, unsigned(width),
                         unsigned(height), False);
        } else {
            // Xlib copies the pixels into its request buffer: they may change once this returns.
            XPutImage(display, Drawable(drawable), gc, image, sourceX, sourceY, x, y, unsigned(width), unsigned(height));
        }
    }
    // The server handles a connection's requests in order, so its answer to the sync means that
    // the earlier puts are done. False leaves queued events in place.
    void flush() override { XSync(display, False); }
};

} // namespace

void CBitmapSurface::setSharedMemoryAllowed(bool isAllowed) { gIsSharedMemoryAllowed = isAllowed; }

// Builds the drawing context first, then the pixels: shared if possible, otherwise a plain buffer.
// failedStage moves along with the work, and made is assigned only on success; on an early return
// the local image frees what it holds.
CSystemError createDisplaySurfaceImage(int32_t width, int32_t height, std::unique_ptr<ISurfaceImage>& made,
                                       ESurfaceStage& failedStage)
{
    failedStage = ESurfaceStage::context;
    Display* d = display();
    if (!d)
        return {"XCreateGC", ENXIO};
    XVisualInfo visual;
    if (!XMatchVisualInfo(d, DefaultScreen(d), kDepth, TrueColor, &visual))
        return {"XMatchVisualInfo", EINVAL};

    auto image = std::make_unique<CServerImage>();
    image->display = d;
    // A context for every 24-bit drawable of the screen, whatever the root's depth.
    CDisplayConnection::current()->trapErrors();
    // A context fits drawables of the depth it was created for, so a 1 x 1 pixmap of 24 bits
    // serves as the pattern. The context remains valid after the pixmap is freed.
    const Pixmap sample = XCreatePixmap(d, DefaultRootWindow(d), 1, 1, kDepth);
    image->gc = XCreateGC(d, sample, 0, nullptr);
    XFreePixmap(d, sample);
    if (const int error = CDisplayConnection::current()->untrapErrors())
        return {"XCreateGC", error};
    // Keeps copies made with this context from filling the event queue with exposure events.
    XSetGraphicsExposures(d, image->gc, False);

    // makeShared leaves no image behind when it fails, so the plain form starts from a clean
    // object that still has its context.
    if (!gIsSharedMemoryAllowed || !image->makeShared(visual.visual, width, height)) {
        failedStage = ESurfaceStage::memory;
        char* data = static_cast<char*>(std::malloc(size_t(width) * size_t(height) * 4));
        if (!data)
            return {"malloc", ENOMEM};
        failedStage = ESurfaceStage::image;
        image->image = XCreateImage(d, visual.visual, kDepth, ZPixmap, 0, data, unsigned(width), unsigned(height),
                                    kBitsPerPixel, width * 4);
        // Ownership of data differs between the two failures: without an image it is still ours to
        // free, while an image of the wrong pixel size already holds it and the destructor frees
        // it.
        if (!image->image || image->image->bits_per_pixel != kBitsPerPixel) {
            if (!image->image)
                std::free(data);
            return {"XCreateImage", EINVAL};
        }
    }
    made = std::move(image);
    return {};
}

} // namespace qlx
