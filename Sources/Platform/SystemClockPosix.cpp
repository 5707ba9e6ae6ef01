// The clock on CLOCK_MONOTONIC, which never jumps when the wall clock is set, and sleeping on it.
#include "Platform/SystemClock.h"

#include <cerrno>
#include <time.h>

namespace qlx {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

class CMonotonicClock final : public ISystemClock {
public:
    std::int64_t readNanoseconds() override
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
    }
    void sleepMs(std::uint32_t durationMs) override
    {
        // Split because nanosleep rejects a nanosecond part of a full second or more: 2500 ms
        // becomes 2 s and 500000000 ns.
        timespec remaining {time_t(durationMs / 1000), long(durationMs % 1000) * long(kNanosecondsPerMillisecond)};
        // A signal ends nanosleep early and leaves the unslept time in remaining, so the retry
        // waits only for the rest.
        while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        }
    }
};

} // namespace

template <>
ISystemClock& CServiceSlot<ISystemClock>::realBackend() noexcept
{
    static CMonotonicClock clock;
    return clock;
}

std::int64_t readPerformanceCounter() { return CServiceSlot<ISystemClock>::current().readNanoseconds(); }

// Constant because ticks are nanoseconds; a substituted clock must count in them too.
double performanceCounterFrequency() { return double(kNanosecondsPerSecond); }

std::uint32_t readTickCountMs()
{
    // Divides in 64 bits before narrowing, so the result wraps cleanly: 4294967296 ms reads as 0,
    // and unsigned differences across the wrap stay right.
    return static_cast<std::uint32_t>(readPerformanceCounter() / kNanosecondsPerMillisecond);
}

void sleepMs(std::uint32_t durationMs) { CServiceSlot<ISystemClock>::current().sleepMs(durationMs); }

} // namespace qlx
