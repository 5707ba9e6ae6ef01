// A clock for tests that stands still until the test moves it; sleeping on it moves it at once.
// Set it with CScopedService<ISystemClock>.
#pragma once

#include "Platform/SystemClock.h"

#include <atomic>
#include <cstdint>

namespace qlx {

class CFakeClock final : public ISystemClock {
public:
    explicit CFakeClock(std::int64_t startNanoseconds = 0) : mNanoseconds(startNanoseconds) {}

    std::int64_t readNanoseconds() override { return mNanoseconds.load(); }
    void sleepMs(std::uint32_t durationMs) override { advanceMs(durationMs); }

    void advanceMs(std::int64_t durationMs) { mNanoseconds += durationMs * 1000000; }

private:
    std::atomic<std::int64_t> mNanoseconds;
};

} // namespace qlx
