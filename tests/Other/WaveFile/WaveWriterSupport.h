// Writing output files in the tests: a positioned memory stream, the output format as the
// conversion job sets it, seeded test signals, and the independent readers of what we wrote.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CPosOutputStream.h"
#include "Other/WaveFile/CWaveFile.h"

#include "support/WaveTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace wavetest {

// A positioned output stream in memory. Its bytes live in pages that exist once written, so a
// test may move far beyond the end, as a file allows, without holding the gap (unwritten bytes
// read as zero). Writes that start at or beyond refuseFrom fail; every write's size is kept.
class MemoryOutput : public qlx::CPosOutputStream {
public:
    static constexpr std::int64_t pageBytes = 1 << 16;

    qlx::CErrorChain* write(const void* buffer, std::int32_t byteCount) override
    {
        if (byteCount > 0 && position >= refuseFrom)
            return QLX_ERROR("@qlxstr_Test_write_Refused Refused %1 bytes.", byteCount);
        writeSizes.push_back(byteCount);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        for (std::int32_t done = 0; done < byteCount;) {
            std::vector<std::uint8_t>& page = pages[position / pageBytes];
            page.resize(pageBytes);
            const std::int64_t offset = position % pageBytes;
            const std::int32_t piece = std::int32_t(std::min<std::int64_t>(byteCount - done, pageBytes - offset));
            std::memcpy(page.data() + offset, bytes + done, std::size_t(piece));
            done += piece;
            position += piece;
        }
        size = std::max(size, position);
        return nullptr;
    }
    qlx::CErrorChain* getPosition(std::int64_t& result) override
    {
        result = position;
        return nullptr;
    }
    qlx::CErrorChain* setPosition(std::int64_t target) override
    {
        if (target < 0)
            return QLX_ERROR("@qlxstr_Test_setPosition_Negative Negative position %1.", (long long)target);
        position = target;
        return nullptr;
    }
    qlx::CErrorChain* getSize(std::int64_t& result) override
    {
        result = size;
        return nullptr;
    }

    Bytes read(std::int64_t offset, std::int64_t count) const
    {
        Bytes bytes(static_cast<std::size_t>(count));
        for (std::int64_t index = 0; index < count; ++index) {
            const auto page = pages.find((offset + index) / pageBytes);
            if (page != pages.end())
                bytes[std::size_t(index)] = page->second[std::size_t((offset + index) % pageBytes)];
        }
        return bytes;
    }
    Bytes all() const { return read(0, size); }
    std::uint64_t u32At(std::int64_t offset) const { return littleEndian(offset, 4); }
    std::uint64_t u64At(std::int64_t offset) const { return littleEndian(offset, 8); }
    std::string tagAt(std::int64_t offset) const
    {
        const Bytes bytes = read(offset, 4);
        return std::string(bytes.begin(), bytes.end());
    }

    std::int64_t refuseFrom = INT64_MAX;
    std::vector<std::int32_t> writeSizes;
    std::int64_t position = 0;
    std::int64_t size = 0;
    std::map<std::int64_t, std::vector<std::uint8_t>> pages; // by page number

private:
    std::uint64_t littleEndian(std::int64_t offset, int byteCount) const
    {
        const Bytes bytes = read(offset, byteCount);
        std::uint64_t value = 0;
        for (int index = byteCount - 1; index >= 0; --index)
            value = value << 8 | bytes[std::size_t(index)];
        return value;
    }
};

// The output's sample format as the conversion job sets it from a bit depth: 32 and 64 are float.
// isInteger keeps 32 bits integer, a format that the encoders serve though no bit depth asks for it.
struct OutputFormat {
    int channelCount;
    int bitDepth;
    std::int64_t channelMask = 0;
    double rateHz = 44100;
    bool isInteger = false;
};

inline void setOutputFormat(qlx::CWaveFile& file, const OutputFormat& format)
{
    file.sampleRate = format.rateHz;
    file.channelCount = format.channelCount;
    file.channelMask = format.channelMask;
    file.isFloat = !format.isInteger && (format.bitDepth == 32 || format.bitDepth == 64);
    file.validBits = format.bitDepth;
    file.containerBits = (format.bitDepth + 7) & ~7;
    file.bytesPerFrame = file.containerBits * format.channelCount / 8;
}

// One vector of samples per channel.
using Channels = std::vector<std::vector<double>>;

// Uniform noise of the given peak, fixed by the seed.
inline Channels noiseSignal(int channelCount, int frameCount, unsigned seed, double peak = 0.9)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-peak, peak);
    Channels channels(static_cast<std::size_t>(channelCount), std::vector<double>(static_cast<std::size_t>(frameCount)));
    for (auto& channel : channels)
        for (double& sample : channel)
            sample = uniform(generator);
    return channels;
}

// Frames first .. first + count of every channel in one writeSamples call.
inline std::string writeFrames(qlx::CWaveFile& file, const Channels& channels, int first, int count)
{
    std::vector<const double*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data() + first);
    return takeMessage(file.writeSamples(pointers.data(), count));
}

// A whole output in memory: created (after prepare has set what else the file is to carry),
// written in one call, finished.
struct MemoryWave {
    explicit MemoryWave(const OutputFormat& format, const std::function<void(qlx::CWaveFile&)>& prepare = {})
    {
        setOutputFormat(file, format);
        if (prepare)
            prepare(file);
        EXPECT_EQ(takeMessage(file.createStream(stream)), "");
    }
    std::string writeAndFinish(const Channels& channels)
    {
        const int frameCount = channels.empty() ? 0 : int(channels[0].size());
        std::string message = writeFrames(file, channels, 0, frameCount);
        return message.empty() ? takeMessage(file.finishFile()) : message;
    }

    MemoryOutput stream;
    qlx::CWaveFile file;
};

// Stores bytes as a file of that path.
inline void saveBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What ffmpeg decodes from a file, as raw samples of the given format ("f32le", "f64le", "s16le");
// empty when ffmpeg fails. extraInput goes in front of -i (such as a seek).
inline Bytes decodeWithFfmpeg(const std::string& path, const std::string& rawFormat, const std::string& extraInput = "")
{
    const std::string rawPath = path + "." + rawFormat;
    const std::string command = "ffmpeg -nostdin -v error -y " + extraInput + " -i '" + path + "' -f " + rawFormat +
        " '" + rawPath + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(rawPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

} // namespace wavetest
