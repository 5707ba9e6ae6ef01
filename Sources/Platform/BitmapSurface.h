// Pixels that can be put on a drawable of the window backend (NativeWindow.h): 32 bits a pixel in
// memory as blue, green, red, unused (the bitmaps' own layout, shown on a 24-bit TrueColor visual
// without conversion), rows from the top. On the X display the pixels lie in a shared-memory
// segment of the server when it attaches one, else in a plain buffer sent with each put.
// User-interface thread; render workers may write the pixels between flush and the next put.
#pragma once

#include "Platform/NativeWindow.h"
#include "Platform/SystemError.h"

#include <cstdint>
#include <memory>

namespace qlx {

class CBitmapSurface {
public:
    CBitmapSurface() = default;
    ~CBitmapSurface() { release(); }
    CBitmapSurface(const CBitmapSurface&) = delete;
    CBitmapSurface& operator=(const CBitmapSurface&) = delete;

    using EStage = ESurfaceStage;

    // New pixels of width x height (both > 0; contents undefined) from the current window backend,
    // the old ones gone first; they can be put on that backend's drawables only. A failure leaves
    // the surface empty.
    [[nodiscard]] CSystemError resize(int32_t width, int32_t height, EStage& failedStage)
    {
        return resizeOn(nativeWindows(), width, height, failedStage);
    }
    // Empty again; waits for the display to finish with the pixels first.
    void release();

    bool isEmpty() const { return mPixels == nullptr; }
    uint8_t* pixels() const { return mPixels; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t strideBytes() const { return mWidth * 4; }
    bool isShared() const { return mImage && mImage->isShared(); }

    // Copies the rectangle (sourceX, sourceY, width, height) of the pixels to (x, y) of the drawable,
    // clipped to the surface. Shared pixels are read by the server later: flush before rewriting them.
    void put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y);
    // The source rectangle scaled to the destination rectangle, each destination pixel taking the
    // nearest source pixel (no averaging: colours stay exact).
    void stretchPut(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                    int32_t x, int32_t y, int32_t width, int32_t height);
    // Waits until the display has carried out every put (before shared pixels are rewritten or
    // freed, and before another client reads the drawable).
    void flush();

    // Tests force the plain buffer (false) to cover both forms on the X display; true by default.
    static void setSharedMemoryAllowed(bool isAllowed);

private:
    [[nodiscard]] CSystemError resizeOn(INativeWindows& backend, int32_t width, int32_t height, EStage& failedStage);

    INativeWindows* mBackend = nullptr; // the backend the pixels came from
    std::unique_ptr<ISurfaceImage> mImage;
    std::unique_ptr<CBitmapSurface> mStretchScratch; // the stretched pixels of the last stretchPut
    uint8_t* mPixels = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mHasPendingPut = false;
};

} // namespace qlx
