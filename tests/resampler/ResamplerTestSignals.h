#pragma once

// Signals and measurements for the resampler's tests: seeded noise, exact sines, feeding a
// stage in blocks, and levels in dB against a known signal; the attenuation the job's stages have.

#include "resampler/CDSPProcessor.h"
#include "resampler/CDSPResampler24.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace ztv::test {

// The conversion job's attenuation, which its stages and kernels are tested at.
constexpr double jobAttenuationDb = CDSPResampler24::attenuationDb;

inline std::vector<double> seededNoise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> samples(count);
    for (double& s : samples)
        s = uniform(generator);
    return samples;
}

// sin(2π·frequency·(n - delay)) for n = 0 .. count-1, frequency in cycles per sample.
inline std::vector<double> sine(std::size_t count, double frequency, double delay = 0.0)
{
    std::vector<double> samples(count);
    for (std::size_t n = 0; n < count; ++n)
        samples[n] = std::sin(2.0 * M_PI * frequency * (double(n) - delay));
    return samples;
}

// Feeds input through the stage in blocks whose lengths cycle through blockLengths and
// returns everything it produced.
inline std::vector<double> feed(CDSPProcessor& stage, const std::vector<double>& input, const std::vector<int>& blockLengths)
{
    std::vector<double> produced;
    int largest = *std::max_element(blockLengths.begin(), blockLengths.end());
    std::vector<double> buffer(std::size_t(stage.getMaxOutputLength(largest)) + 1);
    std::size_t position = 0;
    for (std::size_t call = 0; position < input.size(); ++call) {
        const int length = int(std::min<std::size_t>(std::size_t(blockLengths[call % blockLengths.size()]), input.size() - position));
        double* output = buffer.data();
        const int count = stage.process(input.data() + position, length, output);
        produced.insert(produced.end(), output, output + count);
        position += std::size_t(length);
    }
    return produced;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-300));
}

inline double rms(const double* samples, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t n = 0; n < count; ++n)
        sum += samples[n] * samples[n];
    return std::sqrt(sum / double(count));
}

// Level of (actual - expected) over [first, last), relative to the rms of expected, in dB.
inline double residualDb(const std::vector<double>& actual, const std::vector<double>& expected, std::size_t first, std::size_t last)
{
    double error = 0.0, reference = 0.0;
    for (std::size_t n = first; n < last; ++n) {
        const double d = actual[n] - expected[n];
        error += d * d;
        reference += expected[n] * expected[n];
    }
    return decibels(std::sqrt(error / reference));
}

} // namespace ztv::test
