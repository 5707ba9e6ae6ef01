/*
 * Turns the stored bytes of one channel into doubles through a function pointer chosen once per
 * format. findWaveSampleDecoder settles 8-bit integers itself and leaves wider samples and floats
 * to findOrderedDecoder. Both return an instance of decodeRun built around one decode struct, so
 * the sample loop holds no test of the format. An unsupported format gives null, which a caller
 * must check before calling.
 */
#include "Other/WaveFile/WaveSampleCodec.h"

#include <bit>
#include <cstring>

namespace qlx {
namespace {

// An unsigned word of the sample's width from its stored bytes in the given order.
template <class Word, bool IsLittleEndian>
inline Word loadWord(const std::uint8_t* bytes)
{
    Word word;
    // Copying avoids an aligned load, as a sample may start at any address.
    std::memcpy(&word, bytes, sizeof(Word));
    // Swaps only when the stored order differs from the processor's.
    if constexpr (IsLittleEndian != (std::endian::native == std::endian::little)) {
        if constexpr (sizeof(Word) == 2)
            word = __builtin_bswap16(word);
        else if constexpr (sizeof(Word) == 4)
            word = __builtin_bswap32(word);
        else
            word = __builtin_bswap64(word);
    }
    return word;
}

struct Unsigned8 {
    // Byte 0 gives -1.0, 128 gives 0.0 and 255 gives 127/128.
    static double decode(const std::uint8_t* bytes) { return (double(bytes[0]) - 128.0) * 0x1p-7; }
};

struct Signed8 {
    static double decode(const std::uint8_t* bytes) { return double(std::int8_t(bytes[0])) * 0x1p-7; }
};

template <bool IsLittleEndian>
struct Int16 {
    static double decode(const std::uint8_t* bytes)
    {
        // The cast to a signed type restores the sign: 0x8000 becomes -32768 and so -1.0.
        return double(std::int16_t(loadWord<std::uint16_t, IsLittleEndian>(bytes))) * 0x1p-15;
    }
};

template <bool IsLittleEndian>
struct Int24 {
    static double decode(const std::uint8_t* bytes)
    {
        const std::uint32_t low = IsLittleEndian ? bytes[0] : bytes[2];
        const std::uint32_t high = IsLittleEndian ? bytes[2] : bytes[0];
        // The 24 bits go to the top of a 32-bit word, so the sign lands in its sign bit.
        const std::uint32_t word = (high << 24) | (std::uint32_t(bytes[1]) << 16) | (low << 8);
        // The scale is 2^-31 because the value sits 8 bits higher: little-endian bytes 00 00 40
        // make 0x40000000, which is 0.5.
        return double(std::int32_t(word)) * 0x1p-31;
    }
};

template <bool IsLittleEndian>
struct Int32 {
    static double decode(const std::uint8_t* bytes)
    {
        return double(std::int32_t(loadWord<std::uint32_t, IsLittleEndian>(bytes))) * 0x1p-31;
    }
};

template <bool IsLittleEndian>
struct Float32 {
    static double decode(const std::uint8_t* bytes)
    {
        // Widening float to double is exact, so values beyond 1.0 survive.
        return double(std::bit_cast<float>(loadWord<std::uint32_t, IsLittleEndian>(bytes)));
    }
};

template <bool IsLittleEndian>
struct Float64 {
    static double decode(const std::uint8_t* bytes)
    {
        return std::bit_cast<double>(loadWord<std::uint64_t, IsLittleEndian>(bytes));
    }
};

template <class Format>
void decodeRun(const std::uint8_t* firstSample, std::int32_t frameStride, double* out, std::int32_t sampleCount)
{
    const std::uint8_t* sample = firstSample;
    for (std::int32_t index = 0; index < sampleCount; ++index, sample += frameStride)
        out[index] = Format::decode(sample);
}

template <bool IsLittleEndian>
WaveSampleDecoder findOrderedDecoder(bool isFloat, std::int32_t containerBits)
{
    // Floats are split off first, since a width of 32 exists in both kinds.
    if (isFloat) {
        switch (containerBits) {
        case 32: return decodeRun<Float32<IsLittleEndian>>;
        case 64: return decodeRun<Float64<IsLittleEndian>>;
        default: return nullptr;
        }
    }
    switch (containerBits) {
    case 16: return decodeRun<Int16<IsLittleEndian>>;
    case 24: return decodeRun<Int24<IsLittleEndian>>;
    case 32: return decodeRun<Int32<IsLittleEndian>>;
    default: return nullptr;
    }
}

} // namespace

WaveSampleDecoder findWaveSampleDecoder(bool isFloat, std::int32_t containerBits, bool isLittleEndian,
                                        bool isUnsigned8)
{
    // One byte has no order, so isLittleEndian does not matter here, and isUnsigned8 matters
    // nowhere else.
    if (!isFloat && containerBits == 8)
        return isUnsigned8 ? decodeRun<Unsigned8> : decodeRun<Signed8>;
    return isLittleEndian ? findOrderedDecoder<true>(isFloat, containerBits)
                          : findOrderedDecoder<false>(isFloat, containerBits);
}

} // namespace qlx
