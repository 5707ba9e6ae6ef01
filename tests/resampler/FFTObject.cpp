#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPStockhamFFT.h"

#include "ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace ztv {
namespace {

// The packed spectrum of x by a direct DFT in long double.
std::vector<double> directPackedDft(const std::vector<double>& x)
{
    const int n = int(x.size());
    const std::size_t count = std::size_t(n);
    std::vector<long double> cosines(count), sines(count);
    for (int i = 0; i < n; ++i) {
        cosines[std::size_t(i)] = std::cos(-2.0L * M_PIl * i / n);
        sines[std::size_t(i)] = std::sin(-2.0L * M_PIl * i / n);
    }
    auto bin = [&](int k, long double& re, long double& im) {
        re = im = 0.0L;
        for (int i = 0; i < n; ++i) {
            const std::size_t angle = std::size_t(std::int64_t(k) * i % n);
            re += x[std::size_t(i)] * cosines[angle];
            im += x[std::size_t(i)] * sines[angle];
        }
    };
    std::vector<double> packed(std::size_t(n), 0.0);
    long double re, im;
    bin(0, re, im);
    packed[0] = double(re);
    if (n == 1)
        return packed;
    bin(n / 2, re, im);
    packed[1] = double(re);
    for (int k = 1; k < n / 2; ++k) {
        bin(k, re, im);
        packed[2 * k] = double(re);
        packed[2 * k + 1] = double(im);
    }
    return packed;
}

double maxAbsDifference(const double* a, const double* b, std::size_t count)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

TEST(FFTObject, ForwardMatchesDirectDftAndInverseGivesLengthTimesInput)
{
    for (int order = 0; order <= 10; ++order) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(order + 1));
        const std::vector<double> expected = directPackedDft(x);

        CDSPFFTObjectHolder fft(order);
        ASSERT_EQ(fft->length(), n);
        // An array offset by one double goes through the plans for unaligned arrays.
        std::vector<double> storage(std::size_t(n) + 1);
        for (double* data : {storage.data(), storage.data() + 1}) {
            std::copy(x.begin(), x.end(), data);
            fft->forward(data, data);
            EXPECT_LT(maxAbsDifference(data, expected.data(), std::size_t(n)), 1e-12 * n);
            fft->inverse(data, data);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(data[i], n * x[std::size_t(i)], 1e-12 * n) << i;
        }
    }
}

// The paired transforms are the complex DFT of half the length on x[2m] + i·x[2m+1], forward and
// back (unnormalised), and the twiddles are the roots of the full length; also where they run
// split into quarters, and where they are our own (the orders whose half length CDSPStockhamFFT
// has, on processors with AVX2 and FMA; FFTW's elsewhere). Both directions are checked against
// the direct DFT; the input is only read.
TEST(FFTObject, PairedTransformsAreTheHalfLengthComplexDft)
{
    const bool hasOwn = CDSPStockhamFFT::isProcessorCapable();
    EXPECT_FALSE(CDSPFFTObjectHolder(CDSPFFTObject::pairsSplitOrder - 1)->isPairsSplit());
    // FFTW's estimated plans have no paired transforms beyond pairsSplitOrder: only our own there.
    std::vector<int> orders{CDSPFFTObject::pairsSplitOrder};
    for (int order = CDSPFFTObject::pairsSplitOrder + 1; hasOwn && order <= CDSPFFTObject::maxOrder; ++order)
        if (CDSPStockhamFFT::hasOrder(order - 1))
            orders.push_back(order);
    for (int order = 1; order <= 11; ++order)
        orders.push_back(order);
    for (const int order : orders) {
        SCOPED_TRACE(order);
        const int n = 1 << order, h = n / 2;
        const bool isOwnOrder = CDSPStockhamFFT::hasOrder(order - 1);
        const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(order + 40));
        CDSPAlignedBuffer data{std::size_t(n)};
        std::copy(x.begin(), x.end(), data.data());
        CDSPFFTObjectHolder fft(order);
        ASSERT_TRUE(fft->prefersPairs());
        EXPECT_EQ(fft->hasOwnPairs(), hasOwn && isOwnOrder);
        EXPECT_EQ(fft->isPairsSplit(), order == CDSPFFTObject::pairsSplitOrder && !fft->hasOwnPairs());
        std::vector<long double> cosines(static_cast<std::size_t>(h)), sines(static_cast<std::size_t>(h));
        for (int i = 0; i < h; ++i) {
            cosines[std::size_t(i)] = std::cos(-2.0L * M_PIl * i / h);
            sines[std::size_t(i)] = std::sin(-2.0L * M_PIl * i / h);
        }
        // The largest difference of z's transform, by the object, from the direct DFT (sign -1
        // forward, +1 backward), relative to the largest direct bin.
        const auto worstAgainstDirect = [&](const double* z, const double* transformed, double sign) {
            double worst = 0.0, largest = 0.0;
            for (int k = 0; k < h; ++k) {
                long double re = 0.0L, im = 0.0L;
                for (int m = 0; m < h; ++m) {
                    const std::size_t angle = std::size_t(std::int64_t(k) * m % h);
                    const long double zr = z[2 * m], zi = z[2 * m + 1], s = sign * -sines[angle];
                    re += zr * cosines[angle] - zi * s;
                    im += zr * s + zi * cosines[angle];
                }
                largest = std::max({largest, std::fabs(double(re)), std::fabs(double(im))});
                worst = std::max({worst, std::fabs(transformed[2 * k] - double(re)), std::fabs(transformed[2 * k + 1] - double(im))});
            }
            return worst / largest;
        };
        fft->forwardPairsToBins(data.data());
        EXPECT_TRUE(std::equal(x.begin(), x.end(), data.data()));
        EXPECT_LT(worstAgainstDirect(x.data(), fft->bins(), -1.0), 1e-15);
        for (int k = 0; k <= n / 4; ++k) {
            const long double angle = 2.0L * M_PIl * k / n;
            EXPECT_NEAR(fft->twiddles()[2 * k], double(std::cos(angle)), 1.2e-16) << k;
            EXPECT_NEAR(fft->twiddles()[2 * k + 1], double(-std::sin(angle)), 1.2e-16) << k;
        }
        // Backward on the forward bins gives h·x; on noise, the direct backward DFT.
        fft->inversePairsFromBins(data.data());
        double inverseWorst = 0.0;
        for (int i = 0; i < n; ++i)
            inverseWorst = std::max(inverseWorst, std::fabs(data.data()[i] - h * x[std::size_t(i)]));
        EXPECT_LT(inverseWorst, 1e-12 * n);
        CDSPAlignedBuffer bins{std::size_t(n)};
        std::copy(x.begin(), x.end(), bins.data());
        fft->inversePairs(bins.data(), data.data());
        EXPECT_LT(worstAgainstDirect(x.data(), data.data(), 1.0), 1e-15);
    }
}

// Our own paired transforms read their input in quarters from anywhere, at any alignment: the
// bins are those of the quarters laid end to end, bit for bit.
TEST(FFTObject, PairedTransformsReadTheirQuartersWhereTheyLie)
{
    for (int order = 1; order <= CDSPFFTObject::maxOrder; ++order) {
        if (!CDSPStockhamFFT::isAvailable(order - 1))
            continue;
        SCOPED_TRACE(order);
        const int n = 1 << order, quarter = n / 4;
        const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(order + 90));
        CDSPAlignedBuffer data{std::size_t(n)};
        std::copy(x.begin(), x.end(), data.data());
        CDSPFFTObjectHolder fft(order);
        ASSERT_TRUE(fft->hasOwnPairs());
        fft->forwardPairsToBins(data.data());
        const std::vector<double> expected(fft->bins(), fft->bins() + n);
        // The quarters in reverse order, one double apart, the first one double off alignment.
        std::vector<double> scattered(std::size_t(4 * (quarter + 1) + 1), -1.0);
        const double* quarters[4];
        for (int i = 0; i < 4; ++i) {
            double* q = scattered.data() + 1 + (3 - i) * (quarter + 1);
            std::copy(x.begin() + i * quarter, x.begin() + (i + 1) * quarter, q);
            quarters[i] = q;
        }
        fft->forwardPairsToBins(quarters);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fft->bins()));
    }
}

// The halves' transforms exist where the estimated plans of the whole length are slow (and no
// paired transforms of our own serve), and give the spectra of the two halves as the real
// transforms of the half length do.
TEST(FFTObject, HalvesAreTheRealTransformsOfTheTwoHalves)
{
    EXPECT_FALSE(CDSPFFTObjectHolder(CDSPFFTObject::maxEstimatedPairsOrder)->prefersHalves());
    for (int order = CDSPFFTObject::maxEstimatedPairsOrder + 1; order <= CDSPFFTObject::maxEstimatedPairsOrder + 2; ++order) {
        SCOPED_TRACE(order);
        const int n = 1 << order, h = n / 2;
        const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(order + 60));
        CDSPAlignedBuffer data{std::size_t(n)};
        std::copy(x.begin(), x.end(), data.data());
        CDSPFFTObjectHolder fft(order);
        // Our own paired transforms are faster still.
        ASSERT_EQ(fft->prefersHalves(), !fft->hasOwnPairs());
        if (fft->hasOwnPairs())
            continue;
        fft->forwardHalvesToBins(data.data());
        EXPECT_TRUE(std::equal(x.begin(), x.end(), data.data())); // the input is only read
        CDSPFFTObjectHolder half(order - 1);
        for (const int offset : {0, h}) {
            half->forwardToBins(data.data() + offset);
            const double* bins = offset == 0 ? fft->bins() : fft->secondHalfBins();
            for (int i = 0; i < h + 2; ++i)
                ASSERT_NEAR(bins[i], half->bins()[i], 1e-12 * n) << "half at " << offset << ", slot " << i;
        }
    }
}

// Long transforms on estimated plans run split into phases of 2^12 samples: the bins are the
// whole transform's, the inverse gives length() times the input, each but for rounding.
TEST(FFTObject, SplitTransformsAreTheWholeOnes)
{
    EXPECT_FALSE(CDSPFFTObjectHolder(CDSPFFTObject::minSplitOrder - 1)->isSplit());
    for (int order = CDSPFFTObject::minSplitOrder; order <= CDSPFFTObject::maxPreparedOrder; ++order) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(order));
        CDSPFFTObjectHolder fft(order);
        ASSERT_TRUE(fft->isSplit());
        EXPECT_EQ(fft->splitPhases(), n >> CDSPFFTObject::splitSubOrder);
        CDSPAlignedBuffer data{std::size_t(n)};
        std::copy(x.begin(), x.end(), data.data());
        std::vector<double> packed(x.size());
        fft->forward(data.data(), packed.data()); // whole
        fft->forwardToBins(data.data());
        EXPECT_TRUE(std::equal(x.begin(), x.end(), data.data())); // the input is only read
        const double* bins = fft->bins();
        double worst = std::max(std::fabs(bins[0] - packed[0]), std::fabs(bins[n] - packed[1]));
        worst = std::max({worst, std::fabs(bins[1]), std::fabs(bins[n + 1])});
        worst = std::max(worst, maxAbsDifference(bins + 2, packed.data() + 2, std::size_t(n - 2)));
        EXPECT_LT(worst, 1e-12);
        fft->inverseFromBins(data.data());
        double inverseWorst = 0.0;
        for (int i = 0; i < n; ++i)
            inverseWorst = std::max(inverseWorst, std::fabs(data.data()[i] - n * x[std::size_t(i)]));
        EXPECT_LT(inverseWorst, 4e-15 * n);
    }
}

TEST(FFTObject, PackedProductIsTheSpectrumOfTheCircularConvolution)
{
    const int order = 6, n = 1 << order;
    const std::vector<double> a = test::seededNoise(n, 7), b = test::seededNoise(n, 8);
    std::vector<double> circular(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            circular[std::size_t((i + j) % n)] += a[std::size_t(i)] * b[std::size_t(j)];

    CDSPFFTObjectHolder fft(order);
    std::vector<double> sa = a, sb = b;
    fft->forward(sa.data(), sa.data());
    fft->forward(sb.data(), sb.data());
    multiplyPackedSpectra(sa.data(), sb.data(), sa.data(), n);
    fft->inverse(sa.data(), sa.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(sa[std::size_t(i)] / n, circular[std::size_t(i)], 1e-12) << i;
}

TEST(FFTObject, PackedProductKeepsSlotsZeroAndOneApart)
{
    const double a[4] = {2.0, 3.0, 1.0, 2.0}, b[4] = {5.0, 7.0, 3.0, -1.0};
    double product[4];
    multiplyPackedSpectra(a, b, product, 4);
    EXPECT_EQ(product[0], 10.0);
    EXPECT_EQ(product[1], 21.0);
    EXPECT_EQ(product[2], 1.0 * 3.0 + 2.0 * 1.0); // (1 + 2i)(3 - i) = 5 + 5i
    EXPECT_EQ(product[3], 5.0);
}

// The vector products equal their scalar twins bit for bit, in place and out of place, on
// misaligned arrays and, for the slot-by-slot form, lengths that end in a partial vector.
TEST(FFTObject, ProductsEqualTheirScalarTwins)
{
    const std::vector<double> a = test::seededNoise(70, 1), b = test::seededNoise(70, 2);
    for (int offset : {0, 1}) {
        for (int length : {1, 2, 4, 6, 64}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length);
            const double* x = a.data() + offset;
            const double* y = b.data() + offset;
            const std::size_t count = std::size_t(length);
            std::vector<double> twoLane(count), scalar(count);
            multiplyPackedSpectra(x, y, twoLane.data(), length);
            multiplyPackedSpectraScalar(x, y, scalar.data(), length);
            EXPECT_EQ(twoLane, scalar);
            std::vector<double> inPlace(x, x + length);
            multiplyPackedSpectra(inPlace.data(), y, inPlace.data(), length);
            EXPECT_EQ(inPlace, scalar);
        }
        for (int length : {1, 3, 7, 8, 15, 64, 67}) {
            const std::size_t count = std::size_t(length);
            std::vector<double> wide(count), scalar(count);
            multiplySlotBySlot(a.data() + offset, b.data() + offset, wide.data(), length);
            multiplySlotBySlotScalar(a.data() + offset, b.data() + offset, scalar.data(), length);
            EXPECT_EQ(wide, scalar) << length;
        }
    }
}

TEST(FFTObjectCache, HandsOutDistinctObjectsAndReusesTheLastGivenBack)
{
    const int order = 9;
    CDSPFFTObject* first = CDSPFFTObject::acquire(order);
    CDSPFFTObject* second = CDSPFFTObject::acquire(order);
    EXPECT_NE(first, second);
    CDSPFFTObject::giveBack(first);
    CDSPFFTObject::giveBack(second);
    CDSPFFTObject* again = CDSPFFTObject::acquire(order);
    EXPECT_EQ(again, second);
    CDSPFFTObject* other = CDSPFFTObject::acquire(order + 1);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->order(), order + 1);
    CDSPFFTObject::giveBack(other);
    CDSPFFTObject::giveBack(again);
}

TEST(FFTObjectCache, ThreadsAcquireTransformAndGiveBackConcurrently)
{
    std::vector<std::thread> threads;
    std::vector<double> worst(4, 0.0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &worst] {
            for (int round = 0; round < 50; ++round) {
                const int order = 4 + (round + t) % 5, n = 1 << order;
                const std::vector<double> x = test::seededNoise(std::size_t(n), unsigned(round));
                std::vector<double> y = x;
                CDSPFFTObjectHolder fft(order);
                fft->forward(y.data(), y.data());
                fft->inverse(y.data(), y.data());
                for (int i = 0; i < n; ++i)
                    worst[std::size_t(t)] = std::max(worst[std::size_t(t)], std::fabs(y[std::size_t(i)] / n - x[std::size_t(i)]));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (double w : worst)
        EXPECT_LT(w, 1e-14);
}

} // namespace
} // namespace ztv
