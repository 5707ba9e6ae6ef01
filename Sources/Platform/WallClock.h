// The calendar clock: the current time in seconds since the Unix epoch, as a service (IWallClock)
// so that a test can put a date of its own in place of the real one (CScopedService), and that
// time as local-time text in the C locale's fixed form.
#pragma once

#include "Platform/CServiceSlot.h"

#include <cstdint>
#include <string>

namespace qlx {

// Any thread.
class IWallClock {
public:
    // Whole seconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t readUnixSeconds() = 0;

protected:
    ~IWallClock() = default;
};

template <>
IWallClock& CServiceSlot<IWallClock>::realBackend() noexcept;

// The current time of the current clock in the local time zone, as the C library's asctime writes
// it in the C locale: weekday, month, day right-aligned in two places, hh:mm:ss, year, line end
// ("Sat Jan  2 09:05:00 2027\n"). Empty when the time cannot be converted.
std::string formatLocalTimeNow();

} // namespace qlx
