// The system's clocks: a monotonic high-resolution counter for timings and a millisecond tick count.
#pragma once

#include <cstdint>

namespace qlx {

// The monotonic counter in ticks; only differences between two readings mean anything.
std::int64_t readPerformanceCounter();
// Ticks of readPerformanceCounter per second.
double performanceCounterFrequency();
// Milliseconds since an arbitrary start, wrapping around after about 49.7 days.
std::uint32_t readTickCountMs();

} // namespace qlx
