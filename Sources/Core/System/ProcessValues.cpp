// The process-wide values and their start-up.
#include "Core/System/ProcessValues.h"

#include "Platform/SystemClock.h"
#include "Platform/SystemInfo.h"

#include <cstdlib>

namespace qlx {

namespace {

constexpr std::uint32_t kSeedMask = 0x7FFFFFFF;

constinit CSeedCounter gSeedCounter;
// Allocated only so that its address, which differs from run to run, can be hashed.
constinit void* gSeedEntropyBlock = nullptr;

struct CProcessValues {
    std::int64_t startCounter = 0;
    double counterFrequency = 1.0;
    std::int32_t processorCount = 1;
};
constinit CProcessValues gValues;

// Set before the static objects of other files are constructed (they may already take seeds or
// time themselves), in the order DPI awareness, start counter, seed, frequency, processor count.
struct CProcessValuesStartUp {
    CProcessValuesStartUp()
    {
        setDpiAwareness();
        gValues.startCounter = readPerformanceCounter();
        initRandomSeed();
        gValues.counterFrequency = performanceCounterFrequency();
        gValues.processorCount = queryProcessorCount();
    }
    ~CProcessValuesStartUp()
    {
        std::free(gSeedEntropyBlock);
        gSeedEntropyBlock = nullptr;
    }
};
__attribute__((init_priority(101))) CProcessValuesStartUp gProcessValuesStartUp;

struct CProduct128 {
    std::uint64_t low;
    std::uint64_t high;
};

CProduct128 multiply128(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product), static_cast<std::uint64_t>(product >> 64)};
}

} // namespace

void setDpiAwareness() { requestSystemDpiAwareness(); }

std::int64_t startCounter() { return gValues.startCounter; }

double counterFrequency() { return gValues.counterFrequency; }

double secondsSinceStart() { return double(readPerformanceCounter() - gValues.startCounter) / gValues.counterFrequency; }

std::int32_t processorCount() { return gValues.processorCount; }

std::uint64_t hash64(std::uint64_t eightBytes, std::uint64_t seed)
{
    std::uint64_t s1 = 0x243F6A8885A308D3 ^ (seed & 0x5555555555555555);
    std::uint64_t s5 = 0x452821E638D01377 ^ (seed & 0xAAAAAAAAAAAAAAAA);

    CProduct128 product = multiply128(s1, s5);
    s5 += product.high;
    s1 = product.low ^ s5;

    // The top bit of the eighth byte picks which of the two lowest bits of s5 is flipped.
    const std::uint64_t r1 = s1 ^ eightBytes;
    const std::uint64_t r2 = s5 ^ (std::uint64_t(1) << (eightBytes >> 63));

    product = multiply128(r1, r2);
    s5 += product.high;
    s1 = s5 ^ product.low;

    product = multiply128(s1, s5);
    s5 += product.high;
    return s5 ^ product.low;
}

void CSeedCounter::start(std::uint32_t value)
{
    CCriticalSectionLock held(mLock);
    mCounter = value;
}

std::uint32_t CSeedCounter::take()
{
    CCriticalSectionLock held(mLock);
    mCounter = (mCounter + 1) & kSeedMask;
    return mCounter;
}

void initRandomSeed()
{
    std::uint64_t hash = hash64(readTickCountMs(), 0);
    if (!gSeedEntropyBlock)
        gSeedEntropyBlock = std::malloc(1);
    hash = hash64(reinterpret_cast<std::uintptr_t>(gSeedEntropyBlock), hash);
    hash = hash64(reinterpret_cast<std::uintptr_t>(&gSeedEntropyBlock), hash);
    const int onTheStack = 0;
    hash = hash64(reinterpret_cast<std::uintptr_t>(&onTheStack), hash);
    gSeedCounter.start(static_cast<std::uint32_t>(hash));
}

std::uint32_t takeRandomSeed() { return gSeedCounter.take(); }

} // namespace qlx
