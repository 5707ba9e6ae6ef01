// A file-drag source of a test's own on its peer connection: the source side of XDND (version 5,
// text/uri-list), from the enter to the data the target asks for and its finish.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace qlx::test {

// Plays the dragging program in a file drag, so that a test can drive a drop target step by step.
// The calls follow the protocol: enter, position, readEvents until hasStatus, then drop and
// readEvents until isFinished. The target fetches the URI list through the XdndSelection
// selection, which readEvents answers, so it must keep being called after the drop. The result
// flags are set but not cleared here, so a fresh object suits each drag.
class CDropSource {
public:
    CDropSource(Display* display, std::string uriList) : mDisplay(display), mUriList(std::move(uriList))
    {
        // Never mapped: the window only names the source in messages and owns the selection.
        mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), mWindow, CurrentTime);
        XFlush(display);
    }
    // Destroying the owner window also gives up the selection. The display must still be open
    // here.
    ~CDropSource() { XDestroyWindow(mDisplay, mWindow); }

    // The top byte of the second item is the protocol version. Its lowest bit stays clear: the
    // types fit in the message's last three items.
    void enter(Window target) { send(target, "XdndEnter", {long(mWindow), 5L << 24, long(atom("text/uri-list")), 0, 0}); }
    void position(Window target, int rootX, int rootY)
    {
        // Root coordinates share one item, x in the upper 16 bits: (300, 200) becomes 19661000. A
        // negative y would overwrite the x bits.
        send(target, "XdndPosition", {long(mWindow), 0, (long(rootX) << 16) | rootY, CurrentTime,
                                      long(atom("XdndActionCopy"))});
    }
    void drop(Window target) { send(target, "XdndDrop", {long(mWindow), 0, CurrentTime, 0, 0}); }

    // Answers what the target sent: its status, its request for the data, its end.
    void readEvents()
    {
        // XPending doesn't wait, so this returns once the queue is empty; the caller repeats it
        // until a flag changes.
        while (XPending(mDisplay)) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus"))
                isAccepted = event.xclient.data.l[1] & 1, hasStatus = true;
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished"))
                isFinished = true, isFinishAccepted = event.xclient.data.l[1] & 1;
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
        }
    }

    // Tells a refusal (isAccepted false after a status) from no answer yet.
    bool hasStatus = false;
    bool isAccepted = false;
    bool isFinished = false;
    bool isFinishAccepted = false;

private:
    Atom atom(const char* name) { return XInternAtom(mDisplay, name, False); }
    void send(Window target, const char* type, const long (&data)[5])
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        std::copy(std::begin(data), std::end(data), event.xclient.data.l);
        // With an empty event mask the server delivers to the client that created the target
        // window.
        XSendEvent(mDisplay, target, False, NoEventMask, &event);
        XFlush(mDisplay);
    }
    void answer(const XSelectionRequestEvent& request)
    {
        // The data must be in the property before the notify below tells the target to read it.
        XChangeProperty(mDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mUriList.data()), int(mUriList.size()));
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = request.property;
        notify.xselection.time = request.time;
        XSendEvent(mDisplay, request.requestor, False, NoEventMask, &notify);
        XFlush(mDisplay);
    }

    // Borrowed from the test, not closed here.
    Display* mDisplay;
    std::string mUriList;
    Window mWindow;
};

} // namespace qlx::test
