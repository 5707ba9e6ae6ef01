#include "Other/WaveSampleEncoder.h"

#include <algorithm>
#include <bit>

namespace qlx {

namespace {

template <int byteCount, bool isBigEndian>
inline void storeBytes(std::uint8_t* target, std::uint64_t bits)
{
    for (int index = 0; index < byteCount; ++index)
        target[isBigEndian ? byteCount - 1 - index : index] = std::uint8_t(bits >> (8 * index));
}

// Beyond ±(2^31 + 2) every container clamps to its bound whatever the noise, so limiting the scaled
// sample there changes no stored value; it keeps the integer conversions and the shift defined for
// overloads, infinities and any shift up to 31.
constexpr double roundingLimit = 2147483650.0;

// v + noise taken to the nearest integer with halves away from zero. The operands are combined in
// this order because it fixes the stored values; both sums are positive where they are truncated,
// so truncation is the floor. NaN carries no value and gives 0.
inline std::int64_t roundDithered(double value, double noise)
{
    if (value != value)
        return 0;
    value = std::clamp(value, -roundingLimit, roundingLimit);
    if (noise + value < 0)
        return -std::int64_t((0.5 - noise) - value);
    return std::int64_t((noise + 0.5) + value);
}

// byteCount bytes of a signed integer; offset 128 turns 8-bit samples into unsigned bytes.
template <int byteCount, bool isBigEndian, int offset>
void encodeIntegers(const double* source, std::int32_t frameCount, std::uint8_t* target, std::int32_t frameStride,
                    const CIntegerScale& scale, CDitherState* dither)
{
    constexpr std::int64_t maximum = (std::int64_t(1) << (8 * byteCount - 1)) - 1;
    constexpr std::int64_t minimum = -maximum - 1;
    const double sampleScale = scale.sampleScale;
    const std::int64_t shiftFactor = std::int64_t(1) << scale.containerShift;
    CDitherState state = *dither;
    for (std::int32_t index = 0; index < frameCount; ++index, target += frameStride) {
        const double noise = CTrellimix::nextNoise(state);
        const std::int64_t value = roundDithered(source[index] * sampleScale, noise) * shiftFactor;
        storeBytes<byteCount, isBigEndian>(target, std::uint64_t(std::clamp(value, minimum, maximum) + offset));
    }
    *dither = state;
}

template <class Float, bool isBigEndian>
void encodeFloats(const double* source, std::int32_t frameCount, std::uint8_t* target, std::int32_t frameStride,
                  const CIntegerScale&, CDitherState*)
{
    using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    for (std::int32_t index = 0; index < frameCount; ++index, target += frameStride)
        storeBytes<sizeof(Float), isBigEndian>(target, std::bit_cast<Bits>(Float(source[index])));
}

template <bool isBigEndian>
WaveSampleEncoder findInOrder(std::int32_t containerBits, bool isFloat, bool isUnsigned8)
{
    if (isFloat)
        return containerBits == 32 ? encodeFloats<float, isBigEndian> : encodeFloats<double, isBigEndian>;
    switch (containerBits) {
    case 8:
        return isUnsigned8 ? encodeIntegers<1, isBigEndian, 128> : encodeIntegers<1, isBigEndian, 0>;
    case 16:
        return encodeIntegers<2, isBigEndian, 0>;
    case 24:
        return encodeIntegers<3, isBigEndian, 0>;
    default:
        return encodeIntegers<4, isBigEndian, 0>;
    }
}

} // namespace

WaveSampleEncoder findWaveSampleEncoder(std::int32_t containerBits, bool isFloat, bool isLittleEndian, bool isUnsigned8)
{
    return isLittleEndian ? findInOrder<false>(containerBits, isFloat, isUnsigned8)
                          : findInOrder<true>(containerBits, isFloat, isUnsigned8);
}

std::int32_t getEncodedSampleBytes(std::int32_t containerBits, bool isFloat)
{
    if (isFloat)
        return containerBits == 32 ? 4 : 8;
    return containerBits == 8 || containerBits == 16 || containerBits == 24 ? containerBits / 8 : 4;
}

} // namespace qlx
