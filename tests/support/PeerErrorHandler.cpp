/*
 * Filters Xlib errors for the whole process, passing those it does not swallow to the handler it
 * replaced.
 */
#include "PeerErrorHandler.h"

#include <X11/Xlib.h>

namespace qlx::test {

namespace {

XErrorHandler gDefaultHandler = nullptr;

int bearWithVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return gDefaultHandler ? gDefaultHandler(display, error) : 0;
}

} // namespace

void installPeerErrorHandler()
{
    const XErrorHandler previous = XSetErrorHandler(bearWithVanishedWindows);
    // A repeated call gets this handler back; saving it would make forwarding recurse endlessly.
    if (previous != bearWithVanishedWindows)
        gDefaultHandler = previous;
}

} // namespace qlx::test
