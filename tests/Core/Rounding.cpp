// Rounding half away from zero: bit for bit the floor formula it is defined by, at the edges
// (halves, the last doubles below a half, signed zeros, from 2^52 on, infinities, NaN) and over
// random values of every magnitude.
#include "Core/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

using qlx::roundHalfAwayDouble;

double byDefinition(double value) { return value >= 0 ? std::floor(value + 0.5) : -std::floor(0.5 - value); }

uint64_t bitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(Rounding, HalfAwayIsTheFloorFormulaBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                            0.3, -0.3, 1e-320, -1e-320, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0,
                            4503599627370497.0, -4503599627370497.0, 9007199254740993.0, 9.3e18, -9.3e18, 1e300,
                            -1e300, inf, -inf, nan, -nan};
    for (double x : edges)
        EXPECT_EQ(bitsOf(roundHalfAwayDouble(x)), bitsOf(byDefinition(x))) << x;

    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-8, 60);
    for (int index = 0; index < 200000; ++index) {
        const double x = std::ldexp(mantissa(random), exponent(random));
        const double half = std::ldexp(std::round(mantissa(random) * 1e6), -1); // whole numbers and halves
        for (double value : {x, half})
            ASSERT_EQ(bitsOf(roundHalfAwayDouble(value)), bitsOf(byDefinition(value))) << value;
    }
}

} // namespace
