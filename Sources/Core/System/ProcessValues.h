// Values that exist once per process, set during the static start-up before anything else of the
// system runs and read everywhere: the start counter and counter frequency behind every time figure,
// the processor count that sizes every parallel pass, and the seed counter of the random generators.
#pragma once

#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

// Asks for system-wide DPI awareness where the system has such a thing (done before any window).
void setDpiAwareness();

// The performance counter's reading at process start, and its ticks per second.
std::int64_t startCounter();
double counterFrequency();
// Seconds since the process started: the "@ %.4f s" figure of timing lines and the UI clock.
double secondsSinceStart();
// The processors this process may use, at least 1: the limit of parallel work.
std::int32_t processorCount();

// A 64-bit hash of exactly 8 bytes (taken as a little-endian value, e.g. an address) under a seed.
std::uint64_t hash64(std::uint64_t eightBytes, std::uint64_t seed);

// A counter that hands out successive 31-bit seeds; any thread may take one.
class CSeedCounter {
public:
    constexpr CSeedCounter() = default;
    CSeedCounter(const CSeedCounter&) = delete;
    CSeedCounter& operator=(const CSeedCounter&) = delete;

    void start(std::uint32_t value);
    // (counter + 1) & 0x7FFFFFFF, stored and returned.
    std::uint32_t take();

private:
    CCriticalSection mLock;
    std::uint32_t mCounter = 0;
};

// Starts the process-wide seed counter from the tick count and addresses of this run (heap, static
// and stack), so that it differs from run to run.
void initRandomSeed();
// The next seed of the process-wide counter (dither generators, temporary file names).
std::uint32_t takeRandomSeed();

} // namespace qlx
