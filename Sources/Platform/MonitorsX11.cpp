// The monitors on XRandR, each work area cut by the desktop's _NET_WORKAREA.
#include "Platform/Monitors.h"

#include "Platform/DisplayConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>

namespace qlx {

namespace {

CPixelRect intersect(const CPixelRect& a, const CPixelRect& b)
{
    const int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? CPixelRect{left, top, right - left, bottom - top} : CPixelRect{};
}

// The desktop's work area of its current desktop; false when no window manager publishes one.
bool readWorkArea(Display* display, CPixelRect& area)
{
    // With True the atom is only looked up, not created; None means that no client of this display
    // has named it yet, so there is no property to read.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workArea == None)
        return false;
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) != Success || !data)
        return false;
    const bool isRead = format == 32 && count == 4;
    if (isRead) {
        // Xlib hands over format 32 items as longs, which are 64 bits wide on 64-bit Linux, so
        // stepping through them as int32_t would read the wrong halves.
        const long* values = reinterpret_cast<const long*>(data);
        area = {int32_t(values[0]), int32_t(values[1]), int32_t(values[2]), int32_t(values[3])};
    }
    // The buffer comes from Xlib and has to be freed also when the format or the count did not
    // fit.
    XFree(data);
    return isRead;
}

// Holds no state: each call asks the server again, so a changed monitor layout shows up in the
// next list.
class CXRandRMonitors final : public IMonitors {
public:
    std::vector<CMonitorInfo> listMonitors() override
    {
        std::vector<CMonitorInfo> monitors;
        CDisplayConnection* connection = CDisplayConnection::current();
        if (!connection)
            return monitors;
        Display* display = static_cast<Display*>(connection->nativeDisplay());
        int eventBase, errorBase, count = 0;
        if (XRRQueryExtension(display, &eventBase, &errorBase)) {
            if (XRRMonitorInfo* infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count)) {
                for (int i = 0; i < count; ++i) {
                    const CPixelRect rect{infos[i].x, infos[i].y, infos[i].width, infos[i].height};
                    // The work area starts as the whole monitor and stays so when readWorkArea
                    // fails.
                    monitors.push_back({rect, rect, infos[i].primary != 0});
                }
                XRRFreeMonitors(infos);
            }
        }
        if (monitors.empty()) {
            const int screen = DefaultScreen(display);
            const CPixelRect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
            monitors.push_back({whole, whole, true});
        }
        CPixelRect workArea;
        if (readWorkArea(display, workArea))
            for (CMonitorInfo& monitor : monitors) {
                // A work area of {0, 30, 3200, 1050} cuts the monitor {1920, 0, 1280, 1024} to
                // {1920, 30, 1280, 994}. A monitor that the area misses gives a width of 0 and
                // keeps its whole rectangle, so that workRect is not left empty.
                const CPixelRect cut = intersect(monitor.rect, workArea);
                if (cut.width > 0)
                    monitor.workRect = cut;
            }
        choosePrimaryMonitor(monitors);
        return monitors;
    }
};

} // namespace

template <>
IMonitors& CServiceSlot<IMonitors>::realBackend() noexcept
{
    static CXRandRMonitors backend;
    return backend;
}

} // namespace qlx
