// Decoding of stored samples into doubles: integers scaled so that full scale is 1.0 (the
// container's full scale, whatever the valid bits), floating point taken as it is, never clipped.
// One tight loop per sample type, byte order and signedness, picked once per run.
#pragma once

#include <cstdint>

namespace qlx {

// Decodes sampleCount samples of one channel: the first at firstSample, each next one
// frameStride bytes further (the bytes of a frame of all channels), into out[0 .. sampleCount).
using WaveSampleDecoder = void (*)(const std::uint8_t* firstSample, std::int32_t frameStride, double* out,
                                   std::int32_t sampleCount);

// The decoder of a stored format: integers of 8, 16, 24 or 32 bits (isUnsigned8 chooses unsigned
// 8-bit samples around 128), IEEE floats of 32 or 64 bits. Null for any other format.
WaveSampleDecoder findWaveSampleDecoder(bool isFloat, std::int32_t containerBits, bool isLittleEndian,
                                        bool isUnsigned8);

} // namespace qlx
