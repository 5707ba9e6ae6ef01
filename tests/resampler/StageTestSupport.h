#pragma once

// Helpers for the tests of single stages, beside the shared signals: feeding a stage in blocks
// while checking each call's promises, bitwise comparison of streams, and a least-squares
// measurement of tones of known frequency.

#include "resampler/CDSPProcessor.h"
#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ztv::stagetest {

using test::decibels;
using test::jobAttenuationDb;
using test::seededNoise;
using test::sine;

// Feeds input through stage in blocks whose lengths cycle through blockLengths (an empty list
// means one block) and returns everything it produced. Checks every call against the stage's
// promises: the count fits getMaxOutputLength and the samples lie inside the caller's buffer.
inline std::vector<double> runStage(CDSPProcessor& stage, const std::vector<double>& input,
                                    const std::vector<int>& blockLengths = {})
{
    std::vector<double> produced;
    std::vector<double> buffer;
    std::size_t offset = 0;
    for (std::size_t call = 0; offset < input.size(); ++call) {
        const int wanted = blockLengths.empty() ? int(input.size()) : blockLengths[call % blockLengths.size()];
        const int length = int(std::min<std::size_t>(std::size_t(wanted), input.size() - offset));
        const int capacity = stage.getMaxOutputLength(length);
        buffer.assign(std::size_t(capacity) + 1, 0.0);
        double* output = buffer.data();
        const int count = stage.process(input.data() + offset, length, output);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, capacity) << "block of " << length;
        EXPECT_GE(output, buffer.data());
        EXPECT_LE(output + count, buffer.data() + capacity);
        produced.insert(produced.end(), output, output + count);
        offset += std::size_t(length);
    }
    return produced;
}

// Bitwise equality of two streams, reporting the first difference.
inline ::testing::AssertionResult isSameStream(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "first difference at " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Amplitudes of the tones of the given frequencies (cycles per sample) in y[first .. first + count),
// fitted jointly by least squares with a cosine and a sine per tone.
inline std::vector<double> measureTones(const std::vector<double>& y, std::size_t first, std::size_t count,
                                        const std::vector<double>& cyclesPerSample)
{
    const std::size_t unknowns = 2 * cyclesPerSample.size();
    std::vector<long double> normal(unknowns * unknowns, 0.0L);
    std::vector<long double> right(unknowns, 0.0L);
    std::vector<long double> basis(unknowns);
    for (std::size_t i = first; i < first + count; ++i) {
        for (std::size_t t = 0; t < cyclesPerSample.size(); ++t) {
            const long double angle = 2.0L * std::numbers::pi_v<long double> * cyclesPerSample[t] * (long double)i;
            basis[2 * t] = std::cos(angle);
            basis[2 * t + 1] = std::sin(angle);
        }
        for (std::size_t r = 0; r < unknowns; ++r) {
            right[r] += basis[r] * y[i];
            for (std::size_t c = 0; c < unknowns; ++c)
                normal[r * unknowns + c] += basis[r] * basis[c];
        }
    }
    // DC and Nyquist tones have no sine part; a tiny constant keeps the system regular.
    for (std::size_t r = 0; r < unknowns; ++r)
        normal[r * unknowns + r] += 1e-30L;
    // Gaussian elimination with partial pivoting.
    for (std::size_t col = 0; col < unknowns; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < unknowns; ++r)
            if (std::fabs(normal[r * unknowns + col]) > std::fabs(normal[pivot * unknowns + col]))
                pivot = r;
        for (std::size_t c = 0; c < unknowns; ++c)
            std::swap(normal[col * unknowns + c], normal[pivot * unknowns + c]);
        std::swap(right[col], right[pivot]);
        for (std::size_t r = col + 1; r < unknowns; ++r) {
            const long double factor = normal[r * unknowns + col] / normal[col * unknowns + col];
            for (std::size_t c = col; c < unknowns; ++c)
                normal[r * unknowns + c] -= factor * normal[col * unknowns + c];
            right[r] -= factor * right[col];
        }
    }
    std::vector<long double> solution(unknowns);
    for (std::size_t r = unknowns; r-- > 0;) {
        long double value = right[r];
        for (std::size_t c = r + 1; c < unknowns; ++c)
            value -= normal[r * unknowns + c] * solution[c];
        solution[r] = value / normal[r * unknowns + r];
    }
    std::vector<double> amplitudes(cyclesPerSample.size());
    for (std::size_t t = 0; t < cyclesPerSample.size(); ++t)
        amplitudes[t] = double(std::sqrt(solution[2 * t] * solution[2 * t] + solution[2 * t + 1] * solution[2 * t + 1]));
    return amplitudes;
}

} // namespace ztv::stagetest
