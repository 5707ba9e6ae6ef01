// Clocks and process facts of the Linux layer.
#include "Platform/SystemClock.h"
#include "Platform/SystemInfo.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace qlx {
namespace {

TEST(SystemClock, CounterRunsInNanosecondsAndTicksInMilliseconds)
{
    EXPECT_EQ(performanceCounterFrequency(), 1e9);
    const std::int64_t counterBefore = readPerformanceCounter();
    const std::uint32_t ticksBefore = readTickCountMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t counterAfter = readPerformanceCounter();
    const std::uint32_t ticksAfter = readTickCountMs();

    // Only lower bounds: a busy machine may sleep much longer than asked.
    const double sleptSeconds = double(counterAfter - counterBefore) / performanceCounterFrequency();
    EXPECT_GE(sleptSeconds, 0.030);
    const std::uint32_t sleptTicks = ticksAfter - ticksBefore; // wraps like the counter it models
    EXPECT_GE(sleptTicks, 29u);
    // Both clocks tell the same time, to a millisecond or two of rounding.
    EXPECT_NEAR(double(sleptTicks), sleptSeconds * 1000, 2.0);
}

TEST(SystemClock, ReadingsAndSleepsComeFromTheCurrentClock)
{
    CFakeClock fake(5'000'000'000);
    {
        CScopedService<ISystemClock> scope(fake);
        EXPECT_EQ(readPerformanceCounter(), 5'000'000'000);
        EXPECT_EQ(readTickCountMs(), 5000u);
        sleepMs(250);
        EXPECT_EQ(readTickCountMs(), 5250u);
        EXPECT_EQ(readPerformanceCounter(), 5'250'000'000);
    }
    // The real clock again: it moves while the thread sleeps on it.
    const std::int64_t before = readPerformanceCounter();
    sleepMs(5);
    EXPECT_GE(readPerformanceCounter() - before, 5'000'000);
}

TEST(SystemInfo, ProcessorCountAndModulePathDescribeThisProcess)
{
    const std::int32_t processors = queryProcessorCount();
    EXPECT_GE(processors, 1);
    const unsigned online = std::thread::hardware_concurrency();
    if (online > 0) {
        EXPECT_LE(unsigned(processors), online);
    }

    const std::filesystem::path program = queryModulePath();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

} // namespace
} // namespace qlx
