// Input sent to the display from outside, as a user would: a second connection ("peer") that moves
// the pointer, presses buttons and keys through XTest. The test opens the peer on its own Xvfb.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

    Display* peer = nullptr;
};

} // namespace qlx::test
