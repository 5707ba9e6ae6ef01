// Arbitrary bytes opened as an audio file from a memory stream, then every sample read. Nothing
// may crash, hang, read outside the bytes or reserve memory the header alone asks for.
#include "Core/Streams/CMemoryReader.h"
#include "Other/WaveFile/CWaveFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qlx;

namespace {

constexpr int maxChannelCount = 256;
constexpr std::int32_t framesPerCall = 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    static std::vector<double> samples(std::size_t(maxChannelCount) * framesPerCall);
    static std::vector<double*> channels = [] {
        std::vector<double*> pointers;
        for (int channel = 0; channel < maxChannelCount; ++channel)
            pointers.push_back(samples.data() + std::size_t(channel) * framesPerCall);
        return pointers;
    }();

    CMemoryReader stream(data, std::int32_t(size));
    CWaveFile file;
    if (discardError(file.openStream(stream)))
        return 0;
    std::int32_t framesRead = 0;
    while (!discardError(file.readSamples(channels.data(), framesPerCall, framesRead)) && framesRead >= 0) {
    }
    discardError(file.closeFile());
    return 0;
}
