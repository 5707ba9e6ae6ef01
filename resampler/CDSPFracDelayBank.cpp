#include "resampler/CDSPFracDelayBank.h"

#include "resampler/CDSPFracDelayBankCache.h"
#include "resampler/CDSPKaiserWindow.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace ztv {
namespace {

// Filter length 2k + 8 in row k.
constexpr CDSPFracDelayBank::CDesignRow firstTable[] = {
    {8, 4.130846853458691, 1.1752580009977263, 55.5446},
    {10, 4.424152032414883, 1.8004881791443044, 81.4191},
    {12, 5.261523228917366, 1.8133318236025469, 96.3392},
    {14, 5.943375122721617, 1.8730186391986436, 111.1315},
    {16, 6.8308658290513815, 1.8549555110340281, 125.4653},
    {18, 7.66484582903129, 1.8565766090828464, 139.7379},
    {20, 8.20387286643076, 1.9269521820570166, 154.0532},
    {22, 8.786515094665514, 1.9775307667441668, 168.2101},
    {24, 9.594501788410177, 1.9718456992078597, 182.1076},
    {26, 10.516314114598524, 1.9504067820201083, 195.5668},
    {28, 10.238246520636247, 2.1608923446870087, 209.061},
    {30, 10.9976060250714, 2.1536533525688935, 222.501},
};

// Shorter filters for the same attenuation; filter length 2k + 6 in row k.
constexpr CDSPFracDelayBank::CDesignRow secondTable[] = {
    {6, 3.9888564562781847, 1.5869927184268915, 66.5701},
    {8, 4.698669403814501, 1.8086068597928262, 86.4715},
    {10, 5.599507132933782, 1.893016336094235, 106.1195},
    {12, 6.362728780025723, 1.9945748322093975, 125.2307},
    {14, 7.429955071142831, 1.9893400572347544, 144.3469},
    {16, 8.066771594407564, 2.092820145869991, 163.4099},
    {18, 8.746997022628882, 2.1640279784268355, 181.0694},
    {20, 10.082343006983523, 2.089667802532192, 199.288},
    {22, 10.922220609048951, 2.1221681162186004, 216.6865},
    {24, 21.2017743894772, 1.18567680801189, 233.9188},
};

// Below this distance from 0 or 1 a fraction counts as whole: its row is the powered window's
// centre alone, with no division by a (near) zero offset.
constexpr double wholeFractionTolerance = 0x1p-42;

// g = (1 + sqrt 2) / 2: the factor for which e·u·(1 - g·u) has equal extremes at its peak and at u = 1.
constexpr double firstRoundingShare = (1.0 + std::numbers::sqrt2) / 2.0;

// Lays out one tap's value and coefficients in a planar row of tapCount taps: the value at
// values[tap], the coefficients after the row's values.
template <typename Coefficient>
void storePlanarTap(double* values, int tapCount, int tap, const double* designed)
{
    values[tap] = designed[0];
    Coefficient* first = reinterpret_cast<Coefficient*>(values + tapCount);
    first[tap] = Coefficient(designed[1]);
    if constexpr (std::is_same_v<Coefficient, float>) {
        // The second-order term takes up the first's rounding e·u as well as a parabola can:
        // e·u·(1 - g·u) stays within 0.21·e over [0, 1), and u = 0 keeps the value alone.
        first[tapCount + tap] = float(designed[2] + firstRoundingShare * (designed[1] - first[tap]));
    } else {
        first[tapCount + tap] = designed[2];
    }
}

int deriveFractionCount(double attenuationDb)
{
    return int(std::ceil(std::pow(6.4, attenuationDb / 50.0)));
}

} // namespace

const CDSPFracDelayBank::CDesignRow& CDSPFracDelayBank::findDesignRow(double attenuationDb, bool isSecondTable)
{
    const CDesignRow* rows = isSecondTable ? secondTable : firstTable;
    const int rowCount = isSecondTable ? int(std::size(secondTable)) : int(std::size(firstTable));
    int chosen = 0;
    while (chosen < rowCount - 1 && rows[chosen].attenuationDb < attenuationDb)
        ++chosen;
    return rows[chosen];
}

CDSPFracDelayBank::CDSPFracDelayBank(int requestedFractionCount, int order, int extraRowCount,
                                     double attenuationDb, bool isSecondTable, CCoefficientStorage storage)
    : requestedFractionCount_(requestedFractionCount)
    , order_(order)
    , extraRowCount_(extraRowCount)
    , isSecondTable_(isSecondTable)
{
    assert(order == 1 || order == 3);
    assert(order == 1 || extraRowCount == 8);
    assert(requestedFractionCount == -1 || requestedFractionCount >= 1);
    const CDesignRow& design = findDesignRow(attenuationDb, isSecondTable);
    attenuationDb_ = design.attenuationDb;
    filterLength_ = design.filterLength;
    fractionCount_ = requestedFractionCount == -1 ? deriveFractionCount(attenuationDb_) : requestedFractionCount;
    hasFloatCoefficients_ = order == 3 && (storage == CCoefficientStorage::byAttenuation
                                               ? attenuationDb_ <= maxFloatCoefficientAttenuationDb
                                               : storage == CCoefficientStorage::floats);
    // Order 3 designs every tap with room for its three doubles, then packs rows 0 .. F into
    // their final rows in place (shorter ones with float coefficients).
    const int designRowSize = order * filterLength_;
    rowSize_ = hasFloatCoefficients_ ? 2 * filterLength_ : designRowSize;
    table_.allocate(std::size_t(designRowSize) * std::size_t(fractionCount_ + extraRowCount_));

    designRows(design, designRowSize);
    if (order_ == 3)
        addInterpolationCoefficients(designRowSize);
}

void CDSPFracDelayBank::designRows(const CDesignRow& design, int designRowSize)
{
    const int halfLength = filterLength_ / 2;
    const double beta = std::clamp(design.beta, 1.0, 350.0);
    const double scale = 1.0 / besselI0(beta);
    const double power = std::fabs(design.power);
    const int rowCount = fractionCount_ + extraRowCount_;
    double* taps = table_.data();

    for (int row = 0; row < rowCount; ++row, taps += designRowSize) {
        const double fraction = double(fractionCount_ + extraRowCount_ / 2 - 1 - row) / fractionCount_;
        CDSPKaiserWindow window;
        window.step = 1.0 / halfLength;
        window.power = power;
        window.beta = beta;
        window.scale = scale;
        window.start = fraction / halfLength;
        window.counter = -halfLength;

        // One sine per row: sin(pi (j - h + B)) = (-1)^(j - h) sin(pi B).
        const double sineOverPi = std::sin(std::numbers::pi * fraction) / std::numbers::pi;
        int unitTap = -1;
        if (std::fabs(fraction - 1.0) < wholeFractionTolerance)
            unitTap = halfLength - 1;
        else if (std::fabs(fraction) < wholeFractionTolerance)
            unitTap = halfLength;

        double sum = 0.0;
        for (int j = 0; j < filterLength_; ++j) {
            const double windowValue = buildKaiserWindow(window);
            const double offset = j - halfLength + fraction;
            double tap = 0.0;
            const bool isOutsideWindow = (j == 0 && fraction < 0.0) || (j == filterLength_ - 1 && offset > halfLength);
            if (!isOutsideWindow) {
                const double powered = std::exp(std::log(std::fabs(windowValue) + 1e-300) * power);
                if (j == unitTap)
                    tap = powered;
                else
                    tap = ((j - halfLength) % 2 == 0 ? sineOverPi : -sineOverPi) / offset * powered;
            }
            taps[j * order_] = tap;
            sum += tap;
        }
        for (int j = 0; j < filterLength_; ++j)
            taps[j * order_] /= sum;
    }
}

// Replaces each tap of rows 0 .. F by its value and the first- and second-order coefficients
// of a quadratic fitted through the same tap of the eight rows from there, then lays each row
// out planar for the kernels, rowSize_ doubles from row · rowSize_ on. Needs the 8 extra rows.
void CDSPFracDelayBank::addInterpolationCoefficients(int designRowSize)
{
    const int tapCount = filterLength_;
    for (int row = 0; row <= fractionCount_; ++row) {
        double* taps = table_.data() + row * designRowSize;
        for (int j = 0; j < tapCount; ++j) {
            double x[8];
            for (int s = 0; s < 8; ++s)
                x[s] = taps[s * designRowSize + j * 3];
            taps[j * 3] = x[3];
            taps[j * 3 + 1] = (61.0 * (x[4] - x[2]) + 16.0 * (x[1] - x[5]) + 3.0 * (x[6] - x[0])) / 76.0;
            taps[j * 3 + 2] =
                (6.0 * x[0] - 167.0 * x[3] + 106.0 * (x[2] + x[4]) - 29.0 * (x[1] + x[5]) + 10.0 * x[6] - 3.0 * x[7]) / 76.0;
        }
    }
    // A packed row ends where its design row ends or before, so ascending rows never overwrite
    // a design row still to be read.
    constexpr int maxDesignRowSize = 3 * 30;
    assert(designRowSize <= maxDesignRowSize);
    double byTap[maxDesignRowSize];
    const auto storeTap = hasFloatCoefficients_ ? &storePlanarTap<float> : &storePlanarTap<double>;
    for (int row = 0; row <= fractionCount_; ++row) {
        const double* designed = table_.data() + row * designRowSize;
        std::copy(designed, designed + designRowSize, byTap);
        double* values = table_.data() + row * rowSize_;
        for (int j = 0; j < tapCount; ++j)
            storeTap(values, tapCount, j, byTap + j * 3);
    }
}

CDSPFracDelayBank* CDSPFracDelayBank::acquireFrac(double attenuationDb, bool isSecondTable)
{
    return CDSPFracDelayBankCache::shared()->acquireFrac(attenuationDb, isSecondTable);
}

CDSPFracDelayBank* CDSPFracDelayBank::acquireWhole(int fractionCount, double attenuationDb, bool isSecondTable)
{
    return CDSPFracDelayBankCache::shared()->acquireWhole(fractionCount, attenuationDb, isSecondTable);
}

void CDSPFracDelayBank::release(CDSPFracDelayBank* bank)
{
    assert(bank->cache_ != nullptr);
    // The cache pointer is copied: the release may drop the bank's own hold on it.
    std::shared_ptr<CDSPFracDelayBankCache> cache = bank->cache_;
    cache->release(bank);
}

void CDSPFracDelayBank::destroyList(CDSPFracDelayBank* bank)
{
    while (bank != nullptr) {
        CDSPFracDelayBank* next = bank->next_;
        delete bank;
        bank = next;
    }
}

} // namespace ztv
