// The linear bitmap whose pixels the display can take without conversion: they live in the layer's
// bitmap surface (a shared-memory image where the server attaches one), so a window's paint copies
// the painted part of them to the window's drawable. The owner sets the display scale, the pixel
// grid and where the bitmap lies in the window. Resize, release and the copies run on the
// user-interface thread; render workers write the pixels between flush and the next copy.
#pragma once

#include "Platform/BitmapSurface.h"
#include "Platform/MessageLoop.h"
#include "UI/Drawing/CLinearBitmap.h"

namespace qlx {

class CLinearBitmapDC : public CLinearBitmap {
public:
    CLinearBitmapDC() = default;
    ~CLinearBitmapDC() override { releaseBitmapDC(); }

    // New pixels of the size (their content undefined; clear is not used), the old ones lost; a
    // zero side leaves the bitmap empty. A failure leaves it empty.
    [[nodiscard]] CErrorChain* resize(int32_t width, int32_t height, bool clear) override;
    // Empty again, once the display has read what was copied.
    void releaseBitmapDC();

    // Copies the part of rect (window bitmap pixels) that the bitmap covers, widened to the pixel
    // grid, to the drawable at device position / display scale. Scale 1.0 puts the pixels; any other
    // scale stretches them, each device pixel taking the nearest bitmap pixel.
    void drawToDC(uint64_t drawable, const CPixelRect& rect);
    // Waits until the display has read every copy: call before the pixels are written again.
    void flush() { mSurface.flush(); }

    double mDisplayScale = 1.0; // bitmap pixels per device pixel
    int32_t mPixelGrid = 1;     // copies are widened to multiples of this many bitmap pixels
    CPixelRect mPlacementRect;  // where the bitmap lies in the window's bitmap pixels; x, y >= 0

private:
    CBitmapSurface mSurface;
};

} // namespace qlx
