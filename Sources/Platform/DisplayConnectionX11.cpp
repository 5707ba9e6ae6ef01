// The X display connection on Xlib: opening, the message-loop input source, protocol-error traps.
#include "Platform/DisplayConnection.h"

#include "Platform/DialogProgram.h"
#include "Platform/DisplayClipboard.h"
#include "Platform/MessageLoop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace qlx {

namespace {

CDisplayConnection* gConnection = nullptr;

// Xlib's error handler is process-wide: while a trap is set the first error is kept. Outside a trap
// an error (a put to a window destroyed meanwhile) is reported on stderr instead of ending the
// process, as Xlib's own handler would.
bool gIsTrapping = false;
int gTrappedError = 0;
XErrorHandler gPreviousHandler = nullptr;

int keepError(Display* display, XErrorEvent* event)
{
    if (gIsTrapping) {
        if (!gTrappedError)
            gTrappedError = event->error_code;
        return 0;
    }
    std::fprintf(stderr, "X error %d (request %d.%d)\n", event->error_code, event->request_code, event->minor_code);
    return 0;
}

// A connection that breaks (the server ended) would end the process inside Xlib, leaving what the
// program has under way: the loss is told to the loop as a request to end, and Xlib's later calls
// on the dead connection do nothing.
int keepIoError(Display*)
{
    return 0;
}

void endOnLostConnection(Display*, void*)
{
    if (gConnection)
        setLoopInputSource(-1, nullptr, nullptr);
    requestProgramEnd(0);
}

Display* xDisplay(const CDisplayConnection* connection) { return static_cast<Display*>(connection->nativeDisplay()); }

// The server time an event carries, 0 for events without one.
Time eventTime(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease: return event.xkey.time;
    case ButtonPress:
    case ButtonRelease: return event.xbutton.time;
    case MotionNotify: return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify: return event.xcrossing.time;
    case PropertyNotify: return event.xproperty.time;
    default: return 0;
    }
}

} // namespace

CSystemError CDisplayConnection::open(const char* displayName)
{
    if (gConnection)
        return {"XOpenDisplay", EALREADY};
    errno = 0;
    Display* display = XOpenDisplay(displayName);
    setDisplayUnreachable(display == nullptr);
    if (!display)
        return {"XOpenDisplay", errno ? errno : ENXIO};
    // Held keys then repeat their presses without a release between them.
    Bool isSupported = False;
    XkbSetDetectableAutoRepeat(display, True, &isSupported);
    gPreviousHandler = XSetErrorHandler(keepError);
    XSetIOErrorHandler(keepIoError);
    XSetIOErrorExitHandler(display, endOnLostConnection, nullptr);
    // A write to a server that has gone fails with EPIPE, which Xlib takes as the lost connection,
    // instead of ending the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    gConnection = new CDisplayConnection(display);
    openDisplayClipboard(display);
    setLoopInputSource(ConnectionNumber(display), onLoopInput, gConnection);
    return {};
}

void CDisplayConnection::close()
{
    if (!gConnection)
        return;
    if (gConnection->mCloseHandler)
        gConnection->mCloseHandler();
    closeDisplayClipboard();
    setLoopInputSource(-1, nullptr, nullptr);
    XCloseDisplay(xDisplay(gConnection));
    XSetErrorHandler(gPreviousHandler);
    delete gConnection;
    gConnection = nullptr;
}

CDisplayConnection* CDisplayConnection::current() { return gConnection; }

void CDisplayConnection::onLoopInput(void* context) { static_cast<CDisplayConnection*>(context)->readEvents(); }

// Called before every wait of the loop: what is queued goes out, what came in becomes messages.
void CDisplayConnection::readEvents()
{
    Display* display = xDisplay(this);
    XFlush(display);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (const Time time = eventTime(event))
            mLastEventTime = static_cast<uint32_t>(time);
        if (!handleDisplayClipboardEvent(&event) && mEventHandler)
            mEventHandler(&event);
    }
    XFlush(display);
}

void CDisplayConnection::trapErrors()
{
    XSync(xDisplay(this), False);
    gIsTrapping = true;
    gTrappedError = 0;
}

int CDisplayConnection::untrapErrors()
{
    XSync(xDisplay(this), False);
    gIsTrapping = false;
    return gTrappedError;
}

bool CDisplayConnection::hasWindowManager()
{
    if (mWindowManagerState >= 0)
        return mWindowManagerState == 1;
    Display* display = xDisplay(this);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    mWindowManagerState = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) == Success && data) {
        mWindowManagerState = count == 1 && type == XA_WINDOW ? 1 : 0;
        XFree(data);
    }
    return mWindowManagerState == 1;
}

} // namespace qlx
