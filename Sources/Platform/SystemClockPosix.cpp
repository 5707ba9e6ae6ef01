// The clocks on CLOCK_MONOTONIC, which never jumps when the wall clock is set.
#include "Platform/SystemClock.h"

#include <time.h>

namespace qlx {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t readMonotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

} // namespace

std::int64_t readPerformanceCounter() { return readMonotonicNanoseconds(); }

double performanceCounterFrequency() { return double(kNanosecondsPerSecond); }

std::uint32_t readTickCountMs() { return static_cast<std::uint32_t>(readMonotonicNanoseconds() / 1000000); }

} // namespace qlx
