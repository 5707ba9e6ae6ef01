#include "Other/WaveFile/WaveSampleEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qlx {

namespace {

template <int byteCount, bool isBigEndian>
inline void storeBytes(std::uint8_t* target, std::uint64_t bits)
{
    if constexpr (!isBigEndian && std::endian::native == std::endian::little) {
        std::memcpy(target, &bits, byteCount); // the low bytes lie first: one store
    } else {
        for (int index = 0; index < byteCount; ++index)
            target[isBigEndian ? byteCount - 1 - index : index] = std::uint8_t(bits >> (8 * index));
    }
}

// value + noise taken to the nearest integer with halves away from zero, exactly as
//     value + noise < 0 ? -floor((0.5 - noise) - value) : floor((noise + 0.5) + value),
// the order of operations that fixes the stored values. Rounding is symmetric, so the negative
// side equals trunc((noise - 0.5) + value), and both are trunc((noise ± 0.5) + value) with the sign
// of the sum (never -0, as noise is never -0): one conversion, no branch on a random sign.
inline double roundingSum(double value, double noise) { return (noise + std::copysign(0.5, noise + value)) + value; }

// Beyond ±(2^31 + 2) every container clamps to its bound whatever the noise, so limiting a scaled
// sample there changes no stored value while keeping the conversion and any shift up to 31 defined.
constexpr double shiftedRoundingLimit = 2147483650.0;

// The stored integer of a scaled sample: rounded with its noise, shifted left by shift (when
// isShifted) and clamped to minimum .. maximum. Values of any size clamp; NaN has no value and
// gives 0.
template <bool isShifted, std::int64_t minimum, std::int64_t maximum>
inline std::int64_t ditheredInteger(double value, double noise, int shift)
{
    if (value != value)
        return 0;
    if constexpr (!isShifted) {
        // Truncation is monotonic and the bounds are whole numbers, so clamping before it equals
        // clamping after it, and the conversion stays defined for overloads and infinities.
        return std::int64_t(std::min(std::max(roundingSum(value, noise), double(minimum)), double(maximum)));
    } else {
        value = std::min(std::max(value, -shiftedRoundingLimit), shiftedRoundingLimit);
        const std::int64_t shifted = std::int64_t(roundingSum(value, noise)) * (std::int64_t(1) << shift);
        return std::clamp(shifted, minimum, maximum);
    }
}

// laneCount channels side by side, byteCount bytes per sample; offset 128 turns 8-bit samples into
// unsigned bytes. Each generator step waits for the one before it, so a lone channel leaves the
// processor idle; the generators of two lanes are independent chains that it overlaps.
template <int laneCount, int byteCount, bool isBigEndian, int offset, bool isShifted>
void encodeIntegerLanes(const double* const* sources, std::int32_t sourceFrame, std::int32_t frameCount,
                        std::uint8_t* target, std::int32_t frameStride, const CIntegerScale& scale, CDitherState* dither)
{
    constexpr std::int64_t maximum = (std::int64_t(1) << (8 * byteCount - 1)) - 1;
    const double sampleScale = scale.sampleScale;
    const int shift = scale.containerShift;
    const double* lanes[laneCount];
    CDitherState states[laneCount];
    for (int lane = 0; lane < laneCount; ++lane) {
        lanes[lane] = sources[lane] + sourceFrame;
        states[lane] = dither[lane];
    }
    for (std::int32_t frame = 0; frame < frameCount; ++frame, target += frameStride)
#pragma GCC unroll 2 // keeps each lane's state in registers
        for (int lane = 0; lane < laneCount; ++lane) {
            const double noise = CTrellimix::nextNoise(states[lane]);
            const std::int64_t value =
                ditheredInteger<isShifted, -maximum - 1, maximum>(lanes[lane][frame] * sampleScale, noise, shift);
            storeBytes<byteCount, isBigEndian>(target + lane * byteCount, std::uint64_t(value + offset));
        }
    for (int lane = 0; lane < laneCount; ++lane)
        dither[lane] = states[lane];
}

template <int byteCount, bool isBigEndian, int offset, bool isShifted>
void encodeIntegers(const double* const* sources, std::int32_t sourceFrame, std::int32_t channelCount,
                    std::int32_t frameCount, std::uint8_t* target, std::int32_t frameStride, const CIntegerScale& scale,
                    CDitherState* dither)
{
    std::int32_t channel = 0;
    for (; channel + 2 <= channelCount; channel += 2)
        encodeIntegerLanes<2, byteCount, isBigEndian, offset, isShifted>(
            sources + channel, sourceFrame, frameCount, target + channel * byteCount, frameStride, scale, dither + channel);
    if (channel < channelCount)
        encodeIntegerLanes<1, byteCount, isBigEndian, offset, isShifted>(
            sources + channel, sourceFrame, frameCount, target + channel * byteCount, frameStride, scale, dither + channel);
}

template <class Float, bool isBigEndian>
void encodeFloats(const double* const* sources, std::int32_t sourceFrame, std::int32_t channelCount,
                  std::int32_t frameCount, std::uint8_t* target, std::int32_t frameStride, const CIntegerScale&,
                  CDitherState*)
{
    using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    for (std::int32_t channel = 0; channel < channelCount; ++channel) {
        const double* source = sources[channel] + sourceFrame;
        std::uint8_t* sample = target + channel * std::int32_t(sizeof(Float));
        for (std::int32_t frame = 0; frame < frameCount; ++frame, sample += frameStride)
            storeBytes<sizeof(Float), isBigEndian>(sample, std::bit_cast<Bits>(Float(source[frame])));
    }
}

template <bool isBigEndian, bool isShifted>
WaveSampleEncoder findInteger(std::int32_t containerBits, bool isUnsigned8)
{
    switch (containerBits) {
    case 8:
        return isUnsigned8 ? encodeIntegers<1, isBigEndian, 128, isShifted> : encodeIntegers<1, isBigEndian, 0, isShifted>;
    case 16:
        return encodeIntegers<2, isBigEndian, 0, isShifted>;
    case 24:
        return encodeIntegers<3, isBigEndian, 0, isShifted>;
    default:
        return encodeIntegers<4, isBigEndian, 0, isShifted>;
    }
}

template <bool isBigEndian>
WaveSampleEncoder findInOrder(std::int32_t containerBits, std::int32_t containerShift, bool isFloat, bool isUnsigned8)
{
    if (isFloat)
        return containerBits == 32 ? encodeFloats<float, isBigEndian> : encodeFloats<double, isBigEndian>;
    return containerShift != 0 ? findInteger<isBigEndian, true>(containerBits, isUnsigned8)
                               : findInteger<isBigEndian, false>(containerBits, isUnsigned8);
}

} // namespace

WaveSampleEncoder findWaveSampleEncoder(std::int32_t containerBits, std::int32_t containerShift, bool isFloat,
                                        bool isLittleEndian, bool isUnsigned8)
{
    return isLittleEndian ? findInOrder<false>(containerBits, containerShift, isFloat, isUnsigned8)
                          : findInOrder<true>(containerBits, containerShift, isFloat, isUnsigned8);
}

std::int32_t getEncodedSampleBytes(std::int32_t containerBits, bool isFloat)
{
    if (isFloat)
        return containerBits == 32 ? 4 : 8;
    return containerBits == 8 || containerBits == 16 || containerBits == 24 ? containerBits / 8 : 4;
}

} // namespace qlx
