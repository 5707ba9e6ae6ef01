/*
 * Scans the list the monitors service returns, asking for it anew on each call. Point lookups take
 * the first monitor that holds the point; the rectangle lookup ranks monitors by shared area, then
 * by squared gap. Among equals the first listed wins.
 */
#include "UI/Windows/MonitorLookup.h"

#include <algorithm>
#include <limits>

namespace qlx {

namespace {

bool holds(const CPixelRect& rect, int32_t x, int32_t y)
{
    // Right and bottom edges lie outside, so adjoining monitors don't both hold a border point:
    // with x 0 and width 1920, 1919 is in, 1920 is not.
    return x >= rect.x && y >= rect.y && x - rect.x < rect.width && y - rect.y < rect.height;
}

int64_t overlapArea(const CPixelRect& a, const CPixelRect& b)
{
    const int64_t width = std::min<int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int64_t height = std::min<int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both extents must be positive: -10 by -20 would otherwise pass as an area of 200.
    return width > 0 && height > 0 ? width * height : 0;
}

// Squared gap between two rectangles along both axes; 0 when they touch or overlap.
int64_t gapSquared(const CPixelRect& a, const CPixelRect& b)
{
    const int64_t dx = std::max<int64_t>({0, int64_t(b.x) - (a.x + a.width), int64_t(a.x) - (b.x + b.width)});
    const int64_t dy = std::max<int64_t>({0, int64_t(b.y) - (a.y + a.height), int64_t(a.y) - (b.y + b.height)});
    return dx * dx + dy * dy;
}

} // namespace

std::optional<CMonitorInfo> findMonitorAt(int32_t x, int32_t y)
{
    for (const CMonitorInfo& monitor : CServiceSlot<IMonitors>::current().listMonitors())
        if (holds(monitor.rect, x, y))
            return monitor;
    return std::nullopt;
}

std::optional<CMonitorInfo> findPrimaryMonitor()
{
    const std::vector<CMonitorInfo> monitors = CServiceSlot<IMonitors>::current().listMonitors();
    for (const CMonitorInfo& monitor : monitors)
        if (holds(monitor.rect, 0, 0))
            return monitor;
    for (const CMonitorInfo& monitor : monitors)
        if (monitor.isPrimary)
            return monitor;
    return std::nullopt;
}

std::optional<CMonitorInfo> findNearestMonitor(const CPixelRect& rect)
{
    std::optional<CMonitorInfo> nearest;
    int64_t bestOverlap = 0;
    int64_t bestGap = std::numeric_limits<int64_t>::max();
    for (const CMonitorInfo& monitor : CServiceSlot<IMonitors>::current().listMonitors()) {
        const int64_t overlap = overlapArea(rect, monitor.rect);
        const int64_t gap = gapSquared(rect, monitor.rect);
        // Gaps decide only until a monitor overlaps; from then on only a larger overlap replaces
        // it. An empty rectangle overlaps nothing, so its gap decides.
        if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && gap < bestGap)) {
            nearest = monitor;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    return nearest;
}

} // namespace qlx
