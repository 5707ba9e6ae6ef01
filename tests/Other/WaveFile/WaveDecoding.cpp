// Sample decoding: values per type and byte order, channel separation, and files written by sox,
// ffmpeg and libsndfile decoded as libsndfile decodes them.
#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"

#include "Other/WaveFile/WaveSampleCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>

namespace {

using namespace wavetest;
using qlx::CWaveFile;

// Each row asks for a decoder, runs it on one stored sample and compares the double. Integers are
// divided by half their range, so the lowest code gives -1.0 and the highest stays one step below
// 1: the u8 byte 0xFF gives (255 - 128) / 128 = 0.9921875.
TEST(WaveDecoding, ValuesPerTypeAndByteOrder)
{
    const struct {
        const char* name;
        bool isFloat;
        int bits;
        bool isLittleEndian;
        // Matters for 8 bits alone: 0x80 decodes to 0.0 with the flag set and to -1.0 without it.
        // The little-endian rows of 16 bits and more set it too and still expect signed values,
        // such as 00 80 giving -1.0.
        bool isUnsigned8;
        Bytes sample;
        // Floats are taken as stored, with no scaling or clipping: C0 20 00 00 in big-endian order
        // is -1.25 * 2 = -2.5, and 100.0 stays 100.0.
        double value;
    } cases[] = {
        {"u8 midpoint", false, 8, true, true, {0x80}, 0.0},
        {"u8 lowest", false, 8, true, true, {0x00}, -1.0},
        {"u8 highest", false, 8, true, true, {0xFF}, 0.9921875},
        {"s8 lowest", false, 8, false, false, {0x80}, -1.0},
        {"s8 highest", false, 8, false, false, {0x7F}, 0.9921875},
        {"s16 lowest", false, 16, true, true, {0x00, 0x80}, -1.0},
        {"s16 highest", false, 16, true, true, {0xFF, 0x7F}, 0.999969482421875},
        {"s16 big-endian", false, 16, false, false, {0x80, 0x01}, (-32768 + 1) / 32768.0},
        {"s24 lowest", false, 24, true, true, {0x00, 0x00, 0x80}, -1.0},
        {"s24 lowest big-endian", false, 24, false, false, {0x80, 0x00, 0x00}, -1.0},
        {"s24 one step", false, 24, true, true, {0x01, 0x00, 0x00}, 0x1p-23},
        {"s24 minus one step big-endian", false, 24, false, false, {0xFF, 0xFF, 0xFF}, -0x1p-23},
        {"s24 byte order", false, 24, true, true, {0x56, 0x34, 0x12}, 0x123456 * 0x1p-23},
        {"s24 byte order big-endian", false, 24, false, false, {0x12, 0x34, 0x56}, 0x123456 * 0x1p-23},
        {"s32 highest", false, 32, true, true, {0xFF, 0xFF, 0xFF, 0x7F}, 1 - 0x1p-31},
        {"s32 lowest big-endian", false, 32, false, false, {0x80, 0x00, 0x00, 0x00}, -1.0},
        {"s32 byte order", false, 32, true, true, {0x04, 0x03, 0x02, 0x01}, 0x01020304 * 0x1p-31},
        {"s32 byte order big-endian", false, 32, false, false, {0x01, 0x02, 0x03, 0x04}, 0x01020304 * 0x1p-31},
        {"f32 1.5, not clipped", true, 32, true, true, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {"f32 big-endian", true, 32, false, false, {0xC0, 0x20, 0x00, 0x00}, -2.5},
        {"f64 beyond full scale", true, 64, true, true, {0, 0, 0, 0, 0, 0, 0x59, 0x40}, 100.0},
        {"f64 big-endian", true, 64, false, false, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0x01}, -1.0000000000000002},
    };
    for (const auto& testCase : cases) {
        const qlx::WaveSampleDecoder decode =
            qlx::findWaveSampleDecoder(testCase.isFloat, testCase.bits, testCase.isLittleEndian, testCase.isUnsigned8);
        // Stops the test here, as the next statements call through this pointer.
        ASSERT_NE(decode, nullptr) << testCase.name;
        // A start value that no row expects, so a decoder that writes nothing fails. 0 would not
        // do: the u8 midpoint row expects exactly that.
        double value = 12345;
        decode(testCase.sample.data(), std::int32_t(testCase.sample.size()), &value, 1);
        // Exact comparison works because the integer scales are powers of two and 32 bits fit in a
        // double's 53-bit mantissa, so no expected value is rounded.
        EXPECT_EQ(value, testCase.value) << testCase.name;
    }
}

TEST(WaveDecoding, FloatsPassBitForBit)
{
    // A NaN with payload bits, negative zero, the smallest subnormal and negative infinity: values
    // that arithmetic or a conversion on the way could change.
    const std::uint64_t patterns[] = {0x7FF8000000000123, 0x8000000000000000, 0x0000000000000001, 0xFFF0000000000000};
    for (std::uint64_t pattern : patterns) {
        const Bytes stored = ByteWriter().u64(pattern).bytes;
        double value = 0;
        qlx::findWaveSampleDecoder(true, 64, true, true)(stored.data(), 8, &value, 1);
        // Compares bits, since a NaN is unequal to itself and -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), pattern);
    }
}

TEST(WaveDecoding, OnlyStoredFormatsHaveDecoders)
{
    // A null result is how the lookup reports a combination it has no decoder for, so callers have
    // to test it before the call. 64 bits exist as float but not as integer, 16 bits the other way
    // round.
    EXPECT_EQ(qlx::findWaveSampleDecoder(false, 12, true, true), nullptr);
    EXPECT_EQ(qlx::findWaveSampleDecoder(false, 64, true, true), nullptr);
    EXPECT_EQ(qlx::findWaveSampleDecoder(true, 16, true, true), nullptr);
}

TEST(WaveDecoding, EachChannelGetsItsOwnSamples)
{
    // Three channels of 24 bits (extensible format, 20 valid bits: decoded at the container's
    // scale) over more frames than one block, read in uneven requests.
    const int frameCount = 20000;
    // Each sample carries its own address: the low byte is the channel, the upper two are the
    // frame. Frame 5 of channel 2 is stored as 02 05 00, which is 0x000502, so swapped channels or
    // a slipped frame show up as a different value.
    ByteWriter data;
    for (int frame = 0; frame < frameCount; ++frame)
        for (int channel = 0; channel < 3; ++channel)
            data.u8(std::uint32_t(channel)).u16(std::uint32_t(frame));
    OpenedBytes opened(riffFile({riffChunk("fmt ", extensibleFormat(3, 9, 24, 20, 7, qlx::kPcmSubFormatGuid)),
                                 riffChunk("data", data.bytes)}));
    ASSERT_EQ(opened.openMessage, "");
    // The 20 valid bits are reported to the caller but do not change the scale: the samples below
    // are still expected in steps of 2^-23, as for full 24-bit data.
    ASSERT_EQ(opened.file.validBits, 20);
    // 7777 divides neither the 20000 frames nor the 60000 samples, so the requests do not end
    // evenly with the data.
    const ReadResult read = readAllSamples(opened.file, 7777);
    ASSERT_EQ(read.message, "");
    // The loop below indexes up to 3 * frameCount - 1, so a short result has to end the test
    // first.
    ASSERT_EQ(read.samples.size(), std::size_t(3 * frameCount));
    for (int frame = 0; frame < frameCount; ++frame)
        for (int channel = 0; channel < 3; ++channel) {
            // Rebuilds the 24-bit number that the writer loop stored. The mask mirrors the 16 bits
            // that u16 keeps of the frame number.
            const std::int32_t stored = std::int32_t(std::uint32_t(frame & 0xFFFF) << 8 | std::uint32_t(channel));
            // Sign extension from 24 bits: 0x800000 becomes -0x800000. It keeps the expectation
            // right if frameCount is raised beyond 32768, where the frame's top bit becomes the
            // sign.
            const std::int32_t signedStored = stored >= 0x800000 ? stored - 0x1000000 : stored;
            ASSERT_EQ(read.samples[std::size_t(3 * frame + channel)], signedStored * 0x1p-23)
                << "frame " << frame << " channel " << channel;
        }
}

// --- Files of other writers ---

class WaveToolFiles : public ToolFilesTest {
protected:
    WaveToolFiles() : ToolFilesTest("wave-tools") {}
};

// Every row has sox write noise into one container and sample type, then compares our decoding
// with libsndfile's. In "1001s" the s counts samples, not seconds, and -R makes sox's random
// numbers repeat from run to run.
TEST_F(WaveToolFiles, SoxFiles)
{
    const struct {
        const char* name;
        const char* options;
        // Decides the bytes left over at the end: one channel of s24 gives 3003 bytes and so a
        // RIFF pad byte, while 4004 bytes of stereo s16 need 4 more to reach the 8-byte alignment
        // of Wave64.
        int channels;
    } cases[] = {
        {"u8.wav", "-e unsigned -b 8", 2},         {"s16.wav", "-e signed -b 16", 2},
        {"s24.wav", "-e signed -b 24", 1},         {"s32.wav", "-e signed -b 32", 2},
        {"f32.wav", "-e floating-point -b 32", 2}, {"f64.wav", "-e floating-point -b 64", 1},
        {"s24x6.wav", "-e signed -b 24", 6},       {"s16.w64", "-e signed -b 16", 2},
        {"s24.w64", "-e signed -b 24", 1},
    };
    for (const auto& testCase : cases) {
        // 1001 frames: odd data sizes leave pad and alignment bytes at the end.
        ASSERT_TRUE(run("sox -R -n -r 48000 -c " + std::to_string(testCase.channels) + " " + testCase.options + " " +
                        testCase.name + " synth 1001s whitenoise vol 0.9"))
            << testCase.name;
        // 1001 is expected for the Wave64 rows too: the alignment bytes behind sox's data must not
        // turn into frames.
        expectSameAsSndfile(testCase.name, 1001);
    }
}

TEST_F(WaveToolFiles, SoxFileWithoutSamples)
{
    // The empty data chunk is the last thing in the file.
    ASSERT_TRUE(run("sox -n -r 8000 -c 1 -b 16 empty.wav trim 0 0"));
    CWaveFile file;
    // The command names the file without a folder, so it has to run inside the folder that is
    // opened here.
    ASSERT_EQ(takeMessage(file.openFile((folder / "empty.wav").c_str())), "");
    EXPECT_EQ(file.frameCount, 0);
    // Reading from a file without frames gives an empty result.
    EXPECT_EQ(readAllSamples(file).samples.size(), 0u);
}

TEST_F(WaveToolFiles, FfmpegFiles)
{
    // ffmpeg counts the alignment bytes of a Wave64 data chunk into its size, which then holds
    // one frame more.
    const struct {
        const char* name;
        const char* options;
        // Expected frames, with the alignment counted in. Stereo s16 has 1001 * 4 = 4004 bytes,
        // aligned to 4008, which is 1002 frames. Stereo s24 has 6006, aligned to 6008, and the 2
        // extra bytes are less than a frame of 6, so 1001 remain.
        std::int64_t frameCount;
    } cases[] = {
        {"u8.wav", "-c:a pcm_u8", 1001},
        {"s16.wav", "-c:a pcm_s16le", 1001},
        {"s24.wav", "-c:a pcm_s24le", 1001},
        {"s32.wav", "-c:a pcm_s32le", 1001},
        {"f32.wav", "-c:a pcm_f32le", 1001},
        {"f64.wav", "-c:a pcm_f64le", 1001},
        {"s24-rf64.wav", "-c:a pcm_s24le -rf64 always", 1001},
        {"s16.w64", "-c:a pcm_s16le -f w64", 1002},
        {"s24.w64", "-c:a pcm_s24le -f w64", 1001},
    };
    for (const auto& testCase : cases) {
        // The | between the two expressions makes two channels. 0.1 s at 44100 Hz are 4410 frames,
        // which atrim cuts to 1001. -nostdin keeps ffmpeg from reading the test's input, and -y
        // lets it overwrite without asking.
        ASSERT_TRUE(run(std::string("ffmpeg -nostdin -y -f lavfi -i "
                                    "'aevalsrc=0.9*sin(440*2*PI*t)|0.5*sin(1234*2*PI*t)-0.3:s=44100:d=0.1' -af atrim=end_sample=1001 ") +
                        testCase.options + " " + testCase.name))
            << testCase.name;
        expectSameAsSndfile(testCase.name, testCase.frameCount);
    }
}

// libsndfile writes these files itself from doubles, covering WAVEX and RF64 headers besides plain
// WAV and Wave64, and is then the reference for reading them back.
TEST_F(WaveToolFiles, SndfileFiles)
{
    const struct {
        const char* name;
        int format;
        int channels;
    } cases[] = {
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3},
        {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1},
        {"s32x.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 4},
        {"s24.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 1},
        {"s24.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 1},
        {"f32.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2},
    };
    // The fixed seed gives the same samples on each run with the same standard library. One
    // generator serves all rows, so adding or moving a row changes the samples of those after it.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> level(-1.0, 1.0);
    for (const auto& testCase : cases) {
        // Started afresh for each row, since sf_open takes the struct by pointer and may change
        // it. Rate, channels and format have to be set before opening for writing.
        SF_INFO info{};
        info.samplerate = 96000;
        info.channels = testCase.channels;
        info.format = testCase.format;
        const std::string path = folder / testCase.name;
        SNDFILE* written = sf_open(path.c_str(), SFM_WRITE, &info);
        // With no handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
        ASSERT_NE(written, nullptr) << testCase.name << ": " << sf_strerror(nullptr);
        std::vector<double> samples(std::size_t(1001 * testCase.channels));
        for (double& sample : samples)
            sample = level(random);
        // The writef functions count frames: 1001 here stands for 1001 * channels interleaved
        // doubles.
        ASSERT_EQ(sf_writef_double(written, samples.data(), 1001), 1001);
        // Closing has to come before the comparison, as it flushes the samples and completes the
        // sizes in the header.
        sf_close(written);
        expectSameAsSndfile(testCase.name, 1001);
    }
}

} // namespace
