// What a test reads of the windows a window manager manages, and what it asks of the manager as a
// pager or a taskbar does, through the test's own Xlib connection. Include after GoogleTest and
// our headers: Xlib's macros (None, Bool) clash with their names.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace qlx::test {

// The 32-bit items of a window property; empty when it is not set.
inline std::vector<long> property(Display* display, unsigned long window, const char* name)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, name, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) == Success && data) {
        if (format == 32)
            items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return items;
}

// The child of the root that holds the window: the manager's frame, or the window itself.
inline Window frameOf(Display* display, Window client)
{
    Window current = client;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return current;
        current = parent;
    }
}

// Whether the frame of upper is stacked above that of lower among the root's children.
inline bool isStackedAbove(Display* display, Window upper, Window lower)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    const std::vector<Window> order(children, children + count);
    XFree(children);
    const auto at = [&](Window w) { return std::find(order.begin(), order.end(), frameOf(display, w)) - order.begin(); };
    return at(upper) > at(lower);
}

// Managed: the manager keeps its state, frames it and lists it.
inline bool isManaged(Display* display, Window window)
{
    const std::vector<long> listed = property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST");
    return !property(display, window, "WM_STATE").empty() && frameOf(display, window) != window &&
           std::count(listed.begin(), listed.end(), long(window)) == 1;
}

// A request of a pager or a taskbar to the manager for the window ("_NET_ACTIVE_WINDOW",
// "_NET_CLOSE_WINDOW", "_NET_WM_DESKTOP").
inline void askManager(Display* display, Window window, const char* request, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, request, False);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace qlx::test
