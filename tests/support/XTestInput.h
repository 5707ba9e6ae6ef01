// Input sent to the display from outside, as a user would: a second connection ("peer") that moves
// the pointer, presses buttons and keys through XTest, and reads back what the server shows. The
// test opens the peer on its own Xvfb.
#pragma once

#include "support/XlibUtilities.h"
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <vector>

namespace qlx::test {

class CXTestInput {
protected:
    void movePointer(int screenX, int screenY)
    {
        XTestFakeMotionEvent(peer, 0, screenX, screenY, CurrentTime);
        XFlush(peer);
    }
    void button(unsigned number, bool isPress)
    {
        XTestFakeButtonEvent(peer, number, isPress, CurrentTime);
        XFlush(peer);
    }
    void click(unsigned number)
    {
        button(number, true);
        button(number, false);
    }
    void key(KeySym keysym, bool isPress)
    {
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, keysym), isPress, CurrentTime);
        XFlush(peer);
    }

    // The pixels of the drawable's top-left width x height as the server holds them, 0xRRGGBB row
    // by row; empty when the server refuses.
    std::vector<uint32_t> readPixels(Drawable drawable, int width, int height)
    {
        XSync(peer, False);
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(peer, drawable, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    Display* peer = nullptr;
};

} // namespace qlx::test
