// The system's clocks: a monotonic high-resolution counter for timings, a millisecond tick count,
// and sleeping. The counter and sleeping are one service (ISystemClock), so that a test can put a
// clock of its own in place of the real one (CScopedService); the readings below come from the
// current instance.
#pragma once

#include "Platform/CServiceSlot.h"

#include <cstdint>

namespace qlx {

// The monotonic clock and sleeping on it. Any thread.
class ISystemClock {
public:
    // Nanoseconds since an arbitrary start; only differences between two readings mean anything.
    virtual std::int64_t readNanoseconds() = 0;
    // Lets the calling thread wait for at least durationMs (0: gives up its time slice).
    virtual void sleepMs(std::uint32_t durationMs) = 0;

protected:
    ~ISystemClock() = default;
};

template <>
ISystemClock& CServiceSlot<ISystemClock>::realBackend() noexcept;

// The monotonic counter in ticks of the current clock; only differences between two readings mean
// anything.
std::int64_t readPerformanceCounter();
// Ticks of readPerformanceCounter per second.
double performanceCounterFrequency();
// Milliseconds since an arbitrary start, wrapping around after about 49.7 days.
std::uint32_t readTickCountMs();
// Waits on the current clock for at least durationMs.
void sleepMs(std::uint32_t durationMs);

} // namespace qlx
