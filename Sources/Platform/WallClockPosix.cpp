// The calendar clock on POSIX: time() and localtime_r, with English names of our own so that the
// text never depends on the locale.
#include "Platform/WallClock.h"

#include <cstdio>
#include <ctime>

namespace qlx {

namespace {

class CSystemWallClock final : public IWallClock {
public:
    std::int64_t readUnixSeconds() override { return std::int64_t(std::time(nullptr)); }
};

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

template <>
IWallClock& CServiceSlot<IWallClock>::realBackend() noexcept
{
    static CSystemWallClock clock;
    return clock;
}

std::string formatLocalTimeNow()
{
    const std::time_t seconds = std::time_t(CServiceSlot<IWallClock>::current().readUnixSeconds());
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n", kWeekdays[local.tm_wday], kMonths[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return text;
}

} // namespace qlx
