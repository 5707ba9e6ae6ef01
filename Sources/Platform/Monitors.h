// The monitors of the display: each one's rectangle and work area (the rectangle less the panels of
// the desktop) in screen pixels, and which one is primary. A service (CServiceSlot.h): tests set a
// fake; the real backend reads the display on the user-interface thread.
#pragma once

#include "Platform/CServiceSlot.h"
#include "Platform/MessageLoop.h"

#include <vector>

namespace qlx {

struct CMonitorInfo {
    CPixelRect rect;
    CPixelRect workRect;
    bool isPrimary = false;
};

class IMonitors {
public:
    // At least one monitor while a display is open (the whole screen when the server lists none);
    // exactly one is primary. Empty without a display.
    virtual std::vector<CMonitorInfo> listMonitors() = 0;

protected:
    ~IMonitors() = default;
};

template <>
IMonitors& CServiceSlot<IMonitors>::realBackend() noexcept;

// The primary of a list: the flagged one, else the one holding (0, 0), else the first. Every
// backend gives its list through this rule.
void choosePrimaryMonitor(std::vector<CMonitorInfo>& monitors);

} // namespace qlx
