/*
 * Implements the RANMAR generator: the seed fills a table of lagged values, and next combines two
 * of them with a separate arithmetic sequence.
 */
#include "Apps/zentrova/Tasks/CRanmar.h"

namespace qlx {

namespace {

constexpr double kCarryStart = 362436.0 / 16777216.0;
constexpr double kCarryStep = 7654321.0 / 16777216.0;
constexpr double kCarryModulus = 16777213.0 / 16777216.0;

} // namespace

CRanmar::CRanmar(std::uint32_t seed) : mCarry(kCarryStart), mIndexI(kLagCount), mIndexJ(33)
{
    // Seed 31330 gives ij = 1 and kl = 1, so i, j, k, l start as 2, 3, 1, 1. Seeds 942438978
    // (31329 * 30082) apart give the same sequence.
    const std::uint32_t ij = seed % 31329;
    const std::uint32_t kl = (seed / 31329) % 30082;
    std::uint32_t i = (ij / 177) % 177 + 2;
    std::uint32_t j = ij % 177 + 2;
    std::uint32_t k = (kl / 169) % 178 + 1;
    std::uint32_t l = kl % 169;
    for (int entry = 1; entry <= kLagCount; ++entry) {
        double sum = 0;
        double bit = 0.5;
        // Builds a 24-bit binary fraction, highest bit first.
        for (int step = 0; step < 24; ++step) {
            const std::uint32_t m = ((i * j % 179) * k) % 179;
            i = j;
            j = k;
            k = m;
            l = (53 * l + 1) % 169;
            if ((l * m) % 64 >= 32)
                sum += bit;
            bit *= 0.5;
        }
        mLagTable[entry] = sum;
    }
    mLagTable[0] = 0;
}

double CRanmar::next()
{
    double x = mLagTable[mIndexI] - mLagTable[mIndexJ];
    if (x <= 0)
        x += 1;
    // Stored before mCarry is subtracted, so the second sequence never feeds back into the table.
    mLagTable[mIndexI] = x;
    // Both indices run down from kLagCount to 1 and wrap, keeping their distance; slot 0 is not
    // used.
    mIndexI = mIndexI == 1 ? kLagCount : mIndexI - 1;
    mIndexJ = mIndexJ == 1 ? kLagCount : mIndexJ - 1;
    mCarry -= kCarryStep;
    if (mCarry < 0)
        mCarry += kCarryModulus;
    x -= mCarry;
    if (x < 0)
        x += 1;
    return x;
}

} // namespace qlx
