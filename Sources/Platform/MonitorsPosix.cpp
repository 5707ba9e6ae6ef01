// The rule for the primary monitor, shared by every monitor backend.
#include "Platform/Monitors.h"

namespace qlx {

void choosePrimaryMonitor(std::vector<CMonitorInfo>& monitors)
{
    if (monitors.empty())
        return;
    // The value monitors.size() stands for none found, and each search ends once a monitor is
    // chosen. With monitors 1 and 2 both flagged, 1 wins and the last loop clears 2, so exactly
    // one flag is left.
    size_t primary = monitors.size();
    for (size_t i = 0; i < monitors.size() && primary == monitors.size(); ++i)
        if (monitors[i].isPrimary)
            primary = i;
    for (size_t i = 0; i < monitors.size() && primary == monitors.size(); ++i) {
        const CPixelRect& rect = monitors[i].rect;
        if (rect.x <= 0 && rect.y <= 0 && rect.x + rect.width > 0 && rect.y + rect.height > 0)
            primary = i;
    }
    if (primary == monitors.size())
        primary = 0;
    for (size_t i = 0; i < monitors.size(); ++i)
        monitors[i].isPrimary = i == primary;
}

} // namespace qlx
