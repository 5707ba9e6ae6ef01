// Building WAVE-family files byte by byte for the reader tests, opening them from memory, and
// reading files with libsndfile as an independent judge.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CMemoryReader.h"
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/RiffChunks.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace wavetest {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields appended one after the other.
class ByteWriter {
public:
    ByteWriter& u8(std::uint32_t value) { return put(value, 1); }
    ByteWriter& u16(std::uint32_t value) { return put(value, 2); }
    ByteWriter& u32(std::uint32_t value) { return put(value, 4); }
    ByteWriter& u64(std::uint64_t value) { return put(value, 8); }
    ByteWriter& tag(const char* fourCC)
    {
        // Byte by byte: GCC 12 takes a range insert into an empty vector for an overflow.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(fourCC[i]));
        return *this;
    }
    ByteWriter& guid(const qlx::CWaveGUID& guid)
    {
        u32(guid.data1).u16(guid.data2).u16(guid.data3);
        bytes.insert(bytes.end(), guid.data4, guid.data4 + 8);
        return *this;
    }
    ByteWriter& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& fill(std::size_t count, std::uint8_t value = 0)
    {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }

    Bytes bytes;

private:
    ByteWriter& put(std::uint64_t value, int byteCount)
    {
        for (int index = 0; index < byteCount; ++index)
            bytes.push_back(std::uint8_t(value >> (8 * index)));
        return *this;
    }
};

inline Bytes counting(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t index = 0; index < count; ++index)
        bytes[index] = std::uint8_t(index * 7 + 1);
    return bytes;
}

// The first count bytes: a file cut short.
inline Bytes firstBytes(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(count));
}

// What a reader hands out for stereo 16-bit samples that count up from first.
inline std::vector<double> stereo16Values(int frameCount, int first = 1)
{
    std::vector<double> values;
    for (int sample = 0; sample < 2 * frameCount; ++sample)
        values.push_back((first + sample) / 32768.0);
    return values;
}

// A RIFF chunk: id, size (the body's unless given), body, and the pad byte of an odd body.
inline Bytes riffChunk(const char* id, const Bytes& body, std::optional<std::uint32_t> declaredSize = {},
                       bool withPad = true)
{
    ByteWriter chunk;
    chunk.tag(id).u32(declaredSize.value_or(std::uint32_t(body.size()))).append(body);
    if (withPad && body.size() % 2 != 0)
        chunk.u8(0);
    return chunk.bytes;
}

// The body of a tag-1 or tag-3 format chunk.
inline Bytes plainFormat(std::uint32_t tag, std::uint32_t channels, std::uint32_t blockAlign, std::uint32_t bits,
                         std::uint32_t rate = 44100)
{
    return ByteWriter().u16(tag).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(bits).bytes;
}

// The 40-byte body of an extensible format chunk.
inline Bytes extensibleFormat(std::uint32_t channels, std::uint32_t blockAlign, std::uint32_t bits,
                              std::uint32_t validBits, std::uint32_t channelMask, const qlx::CWaveGUID& subFormat,
                              std::uint32_t extensionBytes = 22)
{
    return ByteWriter()
        .u16(0xFFFE).u16(channels).u32(48000).u32(48000 * blockAlign).u16(blockAlign).u16(bits)
        .u16(extensionBytes).u16(validBits).u32(channelMask).guid(subFormat)
        .bytes;
}

inline Bytes stereo16Format() { return plainFormat(1, 2, 4, 16); }

// "RIFF" (or another signature), the RIFF size (that of the content unless given), "WAVE", chunks.
inline Bytes riffFile(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> riffSize = {},
                      const char* signature = "RIFF", const char* formType = "WAVE")
{
    ByteWriter content;
    content.tag(formType);
    for (const Bytes& chunk : chunks)
        content.append(chunk);
    ByteWriter file;
    file.tag(signature).u32(riffSize.value_or(std::uint32_t(content.bytes.size()))).append(content.bytes);
    return file.bytes;
}

// A Wave64 chunk: GUID, u64 size counting the 24-byte header, body, alignment to 8 bytes.
inline Bytes w64Chunk(const qlx::CWaveGUID& guid, const Bytes& body, bool withAlignment = true,
                      std::optional<std::uint64_t> declaredSize = {})
{
    ByteWriter chunk;
    chunk.guid(guid).u64(declaredSize.value_or(24 + body.size())).append(body);
    if (withAlignment)
        chunk.fill((8 - body.size() % 8) % 8);
    return chunk.bytes;
}

// The riff GUID, the u64 file size (the real one unless given), the form GUID, chunks.
inline Bytes w64File(const std::vector<Bytes>& chunks, std::optional<std::uint64_t> fileSize = {},
                     const qlx::CWaveGUID& formGuid = qlx::kW64WaveGuid)
{
    ByteWriter content;
    content.guid(formGuid);
    for (const Bytes& chunk : chunks)
        content.append(chunk);
    ByteWriter file;
    file.guid(qlx::kW64RiffGuid).u64(fileSize.value_or(24 + content.bytes.size())).append(content.bytes);
    return file.bytes;
}

// The message line of a chain ("" for success); the chain is deleted.
inline std::string takeMessage(qlx::CErrorChain* chain)
{
    std::string message;
    if (chain && chain->lines().count() > 0)
        message = chain->lines()[0]->toUtf8();
    qlx::discardError(chain);
    return message;
}

// Bytes opened from memory; openMessage is "" when opening succeeded.
class OpenedBytes {
public:
    explicit OpenedBytes(Bytes content)
        : bytes(std::move(content)), stream(bytes.data(), std::int32_t(bytes.size()))
    {
        openMessage = takeMessage(file.openStream(stream));
    }

    Bytes bytes;
    qlx::CMemoryReader stream;
    qlx::CWaveFile file;
    std::string openMessage;
};

// Every frame that readSamples hands out, interleaved, read in blocks of blockFrames; the message
// of a failure ends the reading.
struct ReadResult {
    std::vector<double> samples;
    std::string message;
};

inline ReadResult readAllSamples(qlx::CWaveFile& file, std::int32_t blockFrames = 4096)
{
    ReadResult result;
    const int channelCount = file.channelCount;
    std::vector<std::vector<double>> channels(channelCount, std::vector<double>(std::size_t(blockFrames)));
    std::vector<double*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());
    for (;;) {
        std::int32_t framesRead = 0;
        if (qlx::CErrorChain* error = file.readSamples(pointers.data(), blockFrames, framesRead)) {
            result.message = takeMessage(error);
            return result;
        }
        if (framesRead < 0)
            return result;
        for (std::int32_t frame = 0; frame < framesRead; ++frame)
            for (int channel = 0; channel < channelCount; ++channel)
                result.samples.push_back(channels[channel][frame]);
    }
}

// A file as libsndfile decodes it: interleaved doubles, integers scaled to full scale 1.0.
struct SndfileContent {
    bool isOpen = false;
    int channelCount = 0;
    int rateHz = 0;
    std::int64_t frameCount = 0;
    std::vector<double> samples;
};

inline SndfileContent readWithSndfile(const std::string& path)
{
    SndfileContent content;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return content;
    content.isOpen = true;
    content.channelCount = info.channels;
    content.rateHz = info.samplerate;
    content.samples.resize(std::size_t(info.frames * info.channels));
    content.frameCount = sf_readf_double(file, content.samples.data(), info.frames);
    content.samples.resize(std::size_t(content.frameCount * info.channels));
    sf_close(file);
    return content;
}

// Files that other tools (sox, ffmpeg, libsndfile) write into a temporary folder, read by us and by
// libsndfile as the judge.
class ToolFilesTest : public ::testing::Test {
protected:
    explicit ToolFilesTest(const char* folderName) : folder(folderName) {}

    // Runs a shell command in the folder; true on exit status 0.
    bool run(const std::string& command) const
    {
        const std::string line = "cd '" + folder.path().string() + "' && " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    // Opens the file with our reader and with libsndfile; the samples must be the same.
    void expectSameAsSndfile(const std::string& name, std::int64_t expectedFrames) const
    {
        const std::string path = folder / name;
        const SndfileContent judge = readWithSndfile(path);
        ASSERT_TRUE(judge.isOpen) << name;
        qlx::CWaveFile file;
        ASSERT_EQ(takeMessage(file.openFile(path.c_str())), "") << name;
        EXPECT_EQ(file.frameCount, expectedFrames) << name;
        EXPECT_EQ(file.frameCount, judge.frameCount) << name;
        EXPECT_EQ(file.channelCount, judge.channelCount) << name;
        EXPECT_EQ(file.sampleRate, double(judge.rateHz)) << name;
        const ReadResult read = readAllSamples(file, 1000);
        EXPECT_EQ(read.message, "") << name;
        ASSERT_EQ(read.samples.size(), judge.samples.size()) << name;
        for (std::size_t index = 0; index < read.samples.size(); ++index)
            ASSERT_EQ(read.samples[index], judge.samples[index]) << name << " sample " << index;
        EXPECT_EQ(takeMessage(file.closeFile()), "");
    }

    testsupport::TempFolder folder;
};

} // namespace wavetest

