#include "resampler/CDSPLowPassKernel.h"

#include "KernelTaps.h"
#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ztv {
namespace {

// Holds one reference for the length of a test.
struct KernelRef
{
    KernelRef(double cutoff, double band, double attenuation, int phase, double gain)
        : kernel(getLowPassKernel(cutoff, band, attenuation, phase, gain)) {}
    ~KernelRef() { releaseLowPassKernel(kernel); }
    KernelRef(const KernelRef&) = delete;
    KernelRef& operator=(const KernelRef&) = delete;
    const CDSPLowPassKernel* operator->() const { return kernel; }
    CDSPLowPassKernel* kernel;
};

TEST(LowPassKernel, WorkedDesignsGiveTheirLengthsAndOrders)
{
    const struct { double cutoff, band; int length, order, latency; } cases[] = {
        {1.0, 1.0, 1417, 12, 708},  // narrow band
        {0.5, 45.0, 63, 7, 31},     // wide band
        {1.0, 1000.0, 1, 2, 0},     // half-length below one sample: a single tap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        KernelRef kernel(c.cutoff, c.band, test::jobAttenuationDb, 0, 1.0);
        EXPECT_EQ(kernel->length(), c.length);
        EXPECT_EQ(kernel->order(), c.order);
        EXPECT_EQ(kernel->spectrumLength(), 2 << c.order);
        EXPECT_EQ(kernel->latency(), c.latency);
        EXPECT_EQ(kernel->latencyFraction(), 0.0);
    }
}

// The response from the cutoff (the stop-band edge) to Nyquist stays below the attenuation,
// the gain at 0 Hz is the asked one, and the pass band is flat well below the cutoff.
TEST(LowPassKernel, MeasuredResponseMeetsTheAttenuationFromTheCutoffOn)
{
    const double cutoffs[] = {0.5, 0.459375, 1.0 / 3.0, 0.32, 0.25};
    const double bands[] = {1.0, 4.642857142857143, 10.0, 45.0};
    for (double cutoff : cutoffs) {
        for (double band : bands) {
            SCOPED_TRACE(testing::Message() << "cutoff " << cutoff << ", band " << band);
            const double gain = 2.0;
            KernelRef kernel(cutoff, band, test::jobAttenuationDb, 0, gain);
            const std::vector<double> magnitude = test::magnitudeResponse(*kernel.kernel);
            const double last = double(magnitude.size() - 1);
            EXPECT_NEAR(magnitude[0], gain, 1e-12);
            double stopPeak = 0.0, passDeviation = 0.0;
            for (std::size_t i = 0; i < magnitude.size(); ++i) {
                const double f = double(i) / last;
                if (f >= cutoff)
                    stopPeak = std::max(stopPeak, magnitude[i]);
                if (f <= cutoff * (1.0 - 2.0 * band / 100.0))
                    passDeviation = std::max(passDeviation, std::fabs(magnitude[i] / gain - 1.0));
            }
            EXPECT_LE(test::decibels(stopPeak / gain), -test::jobAttenuationDb);
            EXPECT_LT(passDeviation, 1e-9);
            // Spectra of linear-phase kernels are real, duplicated into the imaginary slots.
            for (int slot = 2; slot < kernel->spectrumLength(); slot += 2)
                ASSERT_EQ(kernel->spectrum()[slot], kernel->spectrum()[slot + 1]) << slot;
        }
    }
}

// Over attenuations, bands and cutoffs that the corrections were not derived from, the kernels
// still reach what they are asked for.
TEST(LowPassKernel, ReachesTheAskedAttenuationAcrossItsRange)
{
    for (double attenuation : {75.3, 98.7, 124.1, 151.9, 166.6, 193.4, 207.8}) {
        for (double band : {1.3, 3.7, 8.1, 12.2, 21.5, 27.0, 41.0}) {
            for (double cutoff : {0.45, 0.3}) {
                SCOPED_TRACE(testing::Message() << attenuation << " dB, band " << band << ", cutoff " << cutoff);
                KernelRef kernel(cutoff, band, attenuation, 0, 1.0);
                const std::vector<double> magnitude = test::magnitudeResponse(*kernel.kernel);
                double stopPeak = 0.0;
                for (std::size_t i = std::size_t(std::ceil(cutoff * double(magnitude.size() - 1))); i < magnitude.size(); ++i)
                    stopPeak = std::max(stopPeak, magnitude[i]);
                EXPECT_LE(test::decibels(stopPeak / magnitude[0]), -attenuation);
            }
        }
    }
}

TEST(LowPassKernel, MinimumPhaseKeepsTheMagnitudeAndShortensTheDelay)
{
    const double cutoff = 0.5, band = 10.0;
    KernelRef linear(cutoff, band, test::jobAttenuationDb, 0, 1.0);
    KernelRef minimum(cutoff, band, test::jobAttenuationDb, 1, 1.0);
    EXPECT_FALSE(minimum->isLinear());
    EXPECT_EQ(minimum->length(), linear->length());
    EXPECT_LT(minimum->latency(), linear->latency() / 4);
    EXPECT_GE(minimum->latencyFraction(), 0.0);
    EXPECT_LT(minimum->latencyFraction(), 1.0);

    const std::vector<double> a = test::magnitudeResponse(*linear.kernel);
    const std::vector<double> b = test::magnitudeResponse(*minimum.kernel);
    ASSERT_EQ(a.size(), b.size());
    double stopPeak = 0.0, passDeviation = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double f = double(i) / double(a.size() - 1);
        if (f >= cutoff)
            stopPeak = std::max(stopPeak, b[i]);
        if (f <= cutoff * 0.8)
            passDeviation = std::max(passDeviation, std::fabs(b[i] - a[i]));
    }
    // The cepstrum of 16 times the kernel length aliases a little: the pass band keeps the
    // magnitude to about -100 dB, the stop band stays below the attenuation.
    EXPECT_LT(passDeviation, 2e-5);
    EXPECT_LE(test::decibels(stopPeak), -test::jobAttenuationDb);

    // The delay the design reports is the group delay at 0 Hz of its taps.
    const std::vector<double> taps = test::kernelTaps(*minimum.kernel);
    double sum = 0.0, moment = 0.0;
    for (std::size_t n = 0; n < taps.size(); ++n) {
        sum += taps[n];
        moment += double(n) * taps[n];
    }
    EXPECT_NEAR(moment / sum, minimum->latency() + minimum->latencyFraction(), 1e-6);
}

TEST(LowPassKernelCache, EqualKeysShareOneKernelAndEveryBitOfTheKeyCounts)
{
    KernelRef first(0.5, 20.0, 120.0, 0, 1.0);
    KernelRef second(0.5, 20.0, 120.0, 0, 1.0);
    EXPECT_EQ(first.kernel, second.kernel);
    EXPECT_EQ(first->referenceCount(), 2);

    KernelRef otherCutoff(std::nextafter(0.5, 1.0), 20.0, 120.0, 0, 1.0);
    KernelRef otherGain(0.5, 20.0, 120.0, 0, std::nextafter(1.0, 2.0));
    KernelRef otherPhase(0.5, 20.0, 120.0, 1, 1.0);
    EXPECT_NE(otherCutoff.kernel, first.kernel);
    EXPECT_NE(otherGain.kernel, first.kernel);
    EXPECT_NE(otherPhase.kernel, first.kernel);
    EXPECT_EQ(first->referenceCount(), 2);
}

TEST(LowPassKernelCache, EvictsOnlyUnreferencedKernelsNearItsLimit)
{
    // Distinct cheap keys: a wide band gives short kernels.
    double attenuation = 70.0;
    auto nextKey = [&attenuation] { attenuation = std::nextafter(attenuation, 100.0); return attenuation; };

    while (CDSPLowPassKernel::cachedKernelCount() < 96)
        releaseLowPassKernel(getLowPassKernel(0.5, 40.0, nextKey(), 0, 1.0));
    const int full = CDSPLowPassKernel::cachedKernelCount();
    ASSERT_EQ(full, 96); // every other test gives its kernels back

    // Unreferenced kernels make room one per miss.
    std::vector<CDSPLowPassKernel*> held;
    for (int i = 0; i < 96; ++i) {
        held.push_back(getLowPassKernel(0.5, 40.0, nextKey(), 0, 1.0));
        ASSERT_EQ(CDSPLowPassKernel::cachedKernelCount(), 96);
    }
    // Every kernel is in use now: the cache grows and the oldest survives.
    CDSPLowPassKernel* oldest = held.front();
    const double oldestKey = oldest->attenuation;
    held.push_back(getLowPassKernel(0.5, 40.0, nextKey(), 0, 1.0));
    EXPECT_EQ(CDSPLowPassKernel::cachedKernelCount(), 97);
    CDSPLowPassKernel* again = getLowPassKernel(0.5, 40.0, oldestKey, 0, 1.0);
    EXPECT_EQ(again, oldest);
    EXPECT_EQ(again->referenceCount(), 2);
    releaseLowPassKernel(again);

    for (CDSPLowPassKernel* kernel : held)
        releaseLowPassKernel(kernel);
    // A miss deletes at most one unreferenced kernel, so the cache keeps its size.
    releaseLowPassKernel(getLowPassKernel(0.5, 40.0, nextKey(), 0, 1.0));
    EXPECT_EQ(CDSPLowPassKernel::cachedKernelCount(), 97);
}

} // namespace
} // namespace ztv
