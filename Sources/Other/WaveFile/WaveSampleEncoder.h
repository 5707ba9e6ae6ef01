// The sample encoders of output files: one kernel per stored format that turns runs of each
// channel's doubles into interleaved frames. Integer kernels dither with the channel's
// Trellimix generator; float kernels store the values as they come. A kernel is chosen once per
// output file, so the per-sample loops have no branch on the format and no virtual call. The
// kernels touch only their arguments; any thread may call them.
#pragma once

#include "Other/CTrellimix.h"

#include <cstdint>

namespace qlx {

// How integer output maps a sample to its container.
struct CIntegerScale {
    double sampleScale;          // 2^(validBits - 1): the integer that full scale 1.0 maps to
    std::int32_t containerShift; // containerBits - validBits, 0 to 31: the rounded value's left shift
};

// Encodes frameCount frames (0 or more) of channelCount channels: channel c's samples are
// sources[c][sourceFrame ..], stored from byte c × (sample bytes) of each frame, the first frame at
// target, the next frameStride bytes further on. Integer kernels step dither[c] once per sample of
// channel c; float kernels ignore scale and dither (which may be null).
using WaveSampleEncoder = void (*)(const double* const* sources, std::int32_t sourceFrame, std::int32_t channelCount,
                                   std::int32_t frameCount, std::uint8_t* target, std::int32_t frameStride,
                                   const CIntegerScale& scale, CDitherState* dither);

// The kernel of a stored format. Integers: containerBits 8, 16, 24, any other value meaning 32;
// containerShift as the scale will give it (a kernel of its own serves shift 0); 8-bit samples are
// unsigned around 128 when isUnsigned8. Floats: 32 is single precision, any other value double.
// Multi-byte values are stored least significant byte first when isLittleEndian.
WaveSampleEncoder findWaveSampleEncoder(std::int32_t containerBits, std::int32_t containerShift, bool isFloat,
                                        bool isLittleEndian, bool isUnsigned8);

// The bytes one sample of that format occupies in a frame.
std::int32_t getEncodedSampleBytes(std::int32_t containerBits, bool isFloat);

} // namespace qlx
