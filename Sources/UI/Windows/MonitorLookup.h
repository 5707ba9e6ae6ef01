// The monitor lookups of window placement over the monitors service: the monitor holding a point,
// the primary one, and the one nearest a rectangle. User-interface thread.
#pragma once

#include "Platform/Monitors.h"

#include <optional>

namespace qlx {

// The monitor whose rectangle holds the screen point; none outside every monitor.
std::optional<CMonitorInfo> findMonitorAt(int32_t x, int32_t y);
// The monitor holding (0, 0), else the primary one; none without a display.
std::optional<CMonitorInfo> findPrimaryMonitor();
// The monitor that overlaps the rectangle most, else the one closest to it; none without a display.
std::optional<CMonitorInfo> findNearestMonitor(const CPixelRect& rect);

} // namespace qlx
