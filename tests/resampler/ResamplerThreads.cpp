#include "resampler/CDSPResampler24.h"

#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ztv {
namespace {

// Conversion jobs on several threads at once build, run and destroy resamplers whose kernels,
// FFT objects and banks come from the shared caches; each gets the output it would get alone.
TEST(ResamplerThreads, ConcurrentJobsShareTheCachesAndKeepTheirOutput)
{
    const struct { double source, target, band; } settings[] = {
        {44100, 48000, 1.0}, {48000, 44100, 2.0}, {192000, 44100, 1.0}, {44100, 32000.5, 4.0}, {44100, 88200, 10.0}, {8000, 44100, 6.0},
    };
    constexpr int blockLength = 1024;
    const std::vector<double> input = test::seededNoise(20000, 9);
    std::vector<std::vector<double>> expected;
    for (const auto& s : settings) {
        CDSPResampler24 resampler(s.source, s.target, blockLength, s.band);
        expected.push_back(test::feed(resampler, input, {blockLength}));
    }

    constexpr int threadCount = 4, rounds = 6;
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                const std::size_t which = std::size_t(t + round) % std::size(settings);
                const auto& s = settings[which];
                CDSPResampler24 resampler(s.source, s.target, blockLength, s.band);
                if (test::feed(resampler, input, {blockLength}) != expected[which])
                    ++mismatches[std::size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(mismatches[std::size_t(t)], 0) << "thread " << t;
}

} // namespace
} // namespace ztv
