// The universal generator of Marsaglia and Zaman (RANMAR): uniform doubles in [0, 1) with 24-bit
// resolution, the same sequence on every machine for a seed. Plain state, one thread at a time.
#pragma once

#include <cstdint>

namespace qlx {

class CRanmar {
public:
    // Any 31-bit seed; it gives the generator's two seeds ij = seed mod 31329 and
    // kl = (seed div 31329) mod 30082.
    explicit CRanmar(std::uint32_t seed);

    double next();

private:
    static constexpr int kLagCount = 97;

    double mLagTable[kLagCount + 1]; // entries 1 to 97, as the generator numbers them
    double mCarry;
    int mIndexI;
    int mIndexJ;
};

} // namespace qlx
