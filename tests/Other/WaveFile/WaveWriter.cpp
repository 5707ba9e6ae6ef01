// Output files: the header in front of the samples, dithered and float sample writing through the
// block buffer, the metadata chunks behind the samples, failures, and what independent readers
// (libsndfile, ffmpeg, our own reader) make of the files.
#include "Core/System/ProcessValues.h"
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/WaveSampleEncoder.h"

#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"
#include "WaveWriterSupport.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <bit>
#include <filesystem>
#include <cmath>
#include <limits>
#include <random>

namespace wavetest {
namespace {

using qlx::CFlexString;
using qlx::CWaveFile;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The 28 bytes of the file header and the placeholder chunk that every output starts with.
ByteWriter fileStart(std::uint32_t riffSize)
{
    // The 12-byte RIFF header, the 8-byte chunk header and its 28 bytes make 48. A 16-byte format
    // chunk then ends at 72, which puts the data size at 76 and the first sample at 80, the
    // offsets used throughout these tests. With a 40-byte format chunk the samples start at 104
    // instead.
    ByteWriter start;
    start.bytes.reserve(48); // spares GCC 12 a false overflow warning on the first insert
    start.tag("RIFF").u32(riffSize).tag("WAVE").tag("junk").u32(28).fill(28);
    return start;
}

// A signed sample of byteCount bytes at offset, little-endian; 8-bit samples are unsigned around 128.
std::int64_t storedSample(const MemoryOutput& stream, std::int64_t offset, int byteCount)
{
    const Bytes bytes = stream.read(offset, byteCount);
    // The bias of 128 comes off here, so the tests compare 8-bit output with the same signed
    // limits as the wider formats.
    if (byteCount == 1)
        return std::int64_t(bytes[0]) - 128;
    std::uint64_t value = 0;
    // Runs from the last byte to the first because the most significant byte is stored last.
    for (int index = byteCount - 1; index >= 0; --index)
        value = value << 8 | bytes[std::size_t(index)];
    // Sign extension: the sample's top bit moves to bit 63 and the arithmetic shift back fills
    // everything above the sample with it. The bytes 00 80 give 0x8000, are shifted by 48 both
    // ways and come out as -32768.
    const int unusedBits = 64 - 8 * byteCount;
    return std::int64_t(value << unusedBits) >> unusedBits;
}

TEST(WaveWriterHeader, FormatChunkForEachKindOfOutput)
{
    const qlx::CWaveGUID& pcm = qlx::kPcmSubFormatGuid;
    const qlx::CWaveGUID& ieeeFloat = qlx::kFloatSubFormatGuid;
    // A non-zero mask selects the 40-byte chunk with code 0xFFFE and a sub-format GUID. Otherwise
    // the 16-byte chunk carries code 1 for integers or 3 for floats. The sample rate is rounded
    // before the byte rate is derived from it: 22050.5 becomes 22051, and at 2 bytes per frame
    // that gives 44102.
    const struct {
        const char* name;
        OutputFormat format;
        Bytes formatChunk;
    } cases[] = {
        {"pcm16 stereo, no mask", {2, 16},
         ByteWriter().tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16).bytes},
        {"pcm16 stereo, mask 3", {2, 16, 3},
         ByteWriter().tag("fmt ").u32(40).u16(0xFFFE).u16(2).u32(44100).u32(176400).u16(4).u16(16)
             .u16(22).u16(16).u32(3).guid(pcm).bytes},
        // Without a mask the short form serves any channel count.
        {"pcm24 six channels, no mask", {6, 24, 0, 48000},
         ByteWriter().tag("fmt ").u32(16).u16(1).u16(6).u32(48000).u32(864000).u16(18).u16(24).bytes},
        {"float32, no mask", {2, 32},
         ByteWriter().tag("fmt ").u32(16).u16(3).u16(2).u32(44100).u32(352800).u16(8).u16(32).bytes},
        {"float32, mask 4", {1, 32, 4},
         ByteWriter().tag("fmt ").u32(40).u16(0xFFFE).u16(1).u32(44100).u32(176400).u16(4).u16(32)
             .u16(22).u16(32).u32(4).guid(ieeeFloat).bytes},
        {"rate 22050.5 rounds up", {1, 16, 0, 22050.5},
         ByteWriter().tag("fmt ").u32(16).u16(1).u16(1).u32(22051).u32(44102).u16(2).u16(16).bytes},
        {"rate 44100.4 rounds down", {1, 8, 0, 44100.4},
         ByteWriter().tag("fmt ").u32(16).u16(1).u16(1).u32(44100).u32(44100).u16(1).u16(8).bytes},
        // 2048 bytes per frame at 3 MHz: the byte rate keeps its low 32 bits.
        {"byte rate beyond 32 bits", {256, 64, 0, 3000000},
         ByteWriter().tag("fmt ").u32(16).u16(3).u16(256).u32(3000000).u32(std::uint32_t(6144000000ull - (1ull << 32)))
             .u16(2048).u16(64).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWave wave(c.format);
        // The header is complete as soon as the output is created, but both sizes are still 0.
        // They get their values when the file is finished.
        const Bytes expected = ByteWriter(fileStart(0)).append(c.formatChunk).tag("data").u32(0).bytes;
        EXPECT_EQ(wave.stream.all(), expected);
    }
}

TEST(WaveWriterHeader, FinishedFileSizes)
{
    // The RIFF size is the file size less the 8 bytes of its own tag and size field: 80 + 1000 * 4
    // = 4080 bytes give 4072. With a mask everything grows by the 24 extra bytes of the format
    // chunk. Three 8-bit samples take 80 + 3 + 1 = 84 bytes, hence 76.
    const struct {
        const char* name;
        OutputFormat format;
        int frameCount;
        Bytes header; // everything in front of the samples
        std::int64_t fileBytes;
    } cases[] = {
        {"pcm16 stereo", {2, 16}, 1000,
         ByteWriter(fileStart(4072)).tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16)
             .tag("data").u32(4000).bytes,
         4080},
        {"pcm16 stereo with mask", {2, 16, 3}, 1000,
         ByteWriter(fileStart(4096)).tag("fmt ").u32(40).u16(0xFFFE).u16(2).u32(44100).u32(176400).u16(4).u16(16)
             .u16(22).u16(16).u32(3).guid(qlx::kPcmSubFormatGuid).tag("data").u32(4000).bytes,
         4104},
        // The RIFF size counts the pad byte behind odd data, the data size does not.
        {"pcm8 mono, odd data", {1, 8}, 3,
         ByteWriter(fileStart(76)).tag("fmt ").u32(16).u16(1).u16(1).u32(44100).u32(44100).u16(1).u16(8)
             .tag("data").u32(3).bytes,
         84},
        {"no frames", {2, 24}, 0,
         ByteWriter(fileStart(72)).tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(264600).u16(6).u16(24)
             .tag("data").u32(0).bytes,
         80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWave wave(c.format);
        ASSERT_EQ(wave.writeAndFinish(noiseSignal(c.format.channelCount, c.frameCount, 7)), "");
        EXPECT_EQ(wave.stream.read(0, std::int64_t(c.header.size())), c.header);
        EXPECT_EQ(wave.stream.size, c.fileBytes);
        // An odd frame count stands for odd data here only because the one such case stores a
        // single byte per frame. The pad byte is the last byte of the file and must be zero.
        if (c.frameCount % 2) {
            EXPECT_EQ(wave.stream.read(c.fileBytes - 1, 1), Bytes{0});
        }
    }
}

// The limits are asymmetric, as in any two's complement range: 16-bit output reaches from -32768
// to 32767, so the minimum is derived as one below the negated maximum.
TEST(WaveWriterDither, OverloadsInfinitiesAndNaNClampOrZero)
{
    // Scaled beyond any integer range, the values must clamp, never wrap; NaN has no value.
    const std::vector<double> inputs = {1000.0, -1000.0, inf, -inf, nan, 1.0, -1.0, 1e300, -1e300};
    const struct {
        int bitDepth;
        std::int64_t maximum;
    } cases[] = {{8, 127}, {16, 32767}, {24, 8388607}, {32, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitDepth);
        // The last field asks for integer samples. Without it 32 bits would mean float output,
        // where no clamping to an integer range could be checked.
        MemoryWave wave({1, c.bitDepth, 0, 44100, true});
        ASSERT_EQ(wave.writeAndFinish({inputs}), "");
        const int byteCount = c.bitDepth / 8;
        std::vector<std::int64_t> stored;
        for (std::size_t index = 0; index < inputs.size(); ++index)
            stored.push_back(storedSample(wave.stream, 80 + std::int64_t(index) * byteCount, byteCount));
        const std::int64_t max = c.maximum, min = -c.maximum - 1;
        EXPECT_EQ(stored[0], max);
        EXPECT_EQ(stored[1], min);
        EXPECT_EQ(stored[2], max);
        EXPECT_EQ(stored[3], min);
        // For 8-bit output this zero is the stored byte 0x80, since storedSample has already
        // removed the midpoint.
        EXPECT_EQ(stored[4], 0);
        // Full scale lies one step above the maximum: 1.0 becomes 32768 at 16 bits. Noise of less
        // than one step leaves it above 32767, so after rounding and clamping it is the maximum
        // whatever the noise was.
        EXPECT_EQ(stored[5], max);
        // Here -1.0 is exactly the minimum, so noise above half a step can lift the result by one,
        // from -32768 to -32767. Noise in the other direction is clamped away.
        EXPECT_TRUE(stored[6] == min || stored[6] == min + 1) << stored[6];
        EXPECT_EQ(stored[7], max);
        EXPECT_EQ(stored[8], min);
    }
}

// The noise has the density 1 - |v| between -1 and 1. The part beyond +0.5, which rounds to 1, is
// a triangle with both sides 0.5 and so the area 0.125. The same holds below -0.5, which leaves
// 0.75 for zero.
TEST(WaveWriterDither, SilenceBecomesTriangularNoiseOfOneStep)
{
    // Values -1, 0 and +1 only: 0 for three quarters, the others an eighth each. 8-bit output
    // stores them around its midpoint 0x80.
    constexpr int frameCount = 100000;
    for (const int bitDepth : {8, 16}) {
        SCOPED_TRACE(bitDepth);
        MemoryWave wave({1, bitDepth});
        ASSERT_EQ(wave.writeAndFinish({std::vector<double>(frameCount, 0.0)}), "");
        std::map<std::int64_t, int> counts;
        for (int index = 0; index < frameCount; ++index)
            ++counts[storedSample(wave.stream, 80 + index * (bitDepth / 8), bitDepth / 8)];
        // Must come before the lookups below, because indexing a map inserts missing keys and
        // would change its size.
        ASSERT_EQ(counts.size(), 3u);
        // The seeds depend on what ran earlier in the process, so only the proportions can be
        // checked. With 100000 samples their standard deviation is below 0.0014, which makes 0.01
        // wide enough for any seed in practice.
        EXPECT_NEAR(counts[0] / double(frameCount), 0.75, 0.01);
        EXPECT_NEAR(counts[-1] / double(frameCount), 0.125, 0.01);
        EXPECT_NEAR(counts[1] / double(frameCount), 0.125, 0.01);
    }
}

TEST(WaveWriterDither, EachChannelHasItsOwnGenerator)
{
    // At 16 bits 0.25 is exactly 8192 steps, so any difference between the two channels can only
    // come from their noise.
    const Channels same = {std::vector<double>(1000, 0.25), std::vector<double>(1000, 0.25)};
    MemoryWave wave({2, 16});
    ASSERT_EQ(wave.writeAndFinish(same), "");
    int differing = 0;
    for (int frame = 0; frame < 1000; ++frame)
        differing += storedSample(wave.stream, 80 + frame * 4, 2) != storedSample(wave.stream, 82 + frame * 4, 2);
    // Each channel stores 8191, 8192 or 8193 with the odds 1/8, 3/4 and 1/8. Independent channels
    // agree with probability 9/16 + 2/64, about 0.594, so some 406 of the 1000 frames differ.
    // Identical noise in both channels would give 0.
    EXPECT_GT(differing, 300);
}

TEST(WaveSampleEncoding, KnownSeedGivesKnownValues)
{
    // The generator seeded with 1 adds 0.826, -0.283 and 0.612 to three zeros.
    const qlx::WaveSampleEncoder encode16 = qlx::findWaveSampleEncoder(16, 0, false, true, true);
    qlx::CDitherState state = qlx::CTrellimix::makeState(1);
    const double zeros[3] = {};
    const double* zeroChannel[] = {zeros};
    std::uint8_t stored[6] = {};
    // The encoder writes to the given address, advances by the given number of bytes per sample,
    // here 2, and takes its noise from the state, which it moves on.
    encode16(zeroChannel, 0, 1, 3, stored, 2, {32768.0, 0}, &state);
    // Rounding 0.826, -0.283 and 0.612 gives 1, 0 and 1, each stored as two bytes with the low one
    // first.
    EXPECT_EQ(Bytes(stored, stored + 6), (Bytes{1, 0, 0, 0, 1, 0}));

    // 20 valid bits in a 24-bit container: full scale is 2^19, and the rounded value moves left by 4
    // before it is clamped to the 24-bit range.
    const qlx::WaveSampleEncoder encode24 = qlx::findWaveSampleEncoder(24, 4, false, true, true);
    const double inputs[] = {0.5, -0.5, 0.001, 1.0, -1.0};
    const double* inputChannel[] = {inputs};
    std::uint8_t packed[3 * 5] = {};
    // The state carries on from the three samples above, so the noise is not spelled out here and
    // the results are checked by tolerance. An input of 0.5 becomes 262144 plus noise, is rounded
    // and then multiplied by 16, which lands near 4194304.
    encode24(inputChannel, 0, 1, 5, packed, 3, {524288.0, 4}, &state);
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(inputs[index]);
        // The three bytes fill the upper 24 bits of the word, so the shift down by 8 brings the
        // sign along.
        const std::int32_t value = std::int32_t(std::uint32_t(packed[3 * index]) << 8 |
                                                std::uint32_t(packed[3 * index + 1]) << 16 |
                                                std::uint32_t(packed[3 * index + 2]) << 24) >> 8;
        // The input 1.0 can end here: 524288 * 16 = 8388608 is clamped to 8388607, which is no
        // multiple of 16. If the noise pulls it down to 524287, it is stored as 8388592 and passes
        // the checks below like the others.
        if (value == 8388607)
            continue; // 2^19 shifted is one beyond the range
        // The four unused low bits must stay zero.
        EXPECT_EQ(value % 16, 0);
        // Up to one step of noise plus half a step of rounding, counted in steps of the 20-bit
        // scale.
        EXPECT_LE(std::fabs(value / 16 - inputs[index] * 524288.0), 1.5);
    }
}

TEST(WaveSampleEncoding, RoundingFollowsItsDefiningFormula)
{
    // The stored value is d + v rounded with halves away from zero, computed as
    //     d + v < 0 ? -floor((0.5 - d) - v) : floor((d + 0.5) + v);
    // checked on random values, large and within a step or two of zero, and on values placed so that
    // d + v lands on a half or next to one.
    const qlx::WaveSampleEncoder encode24 = qlx::findWaveSampleEncoder(24, 0, false, true, true);
    // 2^23, full scale of 24 bits. Being a power of two, it scales these values without rounding,
    // so inputs placed next to a half stay where they were put. The random range of 8.0e6 stays
    // below it, which keeps clamping out of this test.
    constexpr double scale = 8388608.0;
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> uniform(-8.0e6, 8.0e6);
    qlx::CDitherState noiseState = qlx::CTrellimix::makeState(99);
    // A copy taken before any noise is drawn. The loop below uses up one state to learn the noise
    // of each sample in advance, and the encoder then draws the same sequence from the other.
    qlx::CDitherState encoderState = noiseState;
    constexpr int count = 30000;
    std::vector<double> inputs(count), expected(count);
    for (int index = 0; index < count; ++index) {
        // Exactly one draw per sample and in index order, or the expected values no longer line up
        // with the noise the encoder uses.
        const double noise = qlx::CTrellimix::nextNoise(noiseState);
        // Odd indexes span the large range. Even ones are scaled down to at most 3.2 steps from
        // zero, where the noise often decides the sign of the sum.
        double value = index % 2 ? uniform(random) : uniform(random) * 4.0e-7; // small values test the sign
        // Subtracting the noise here makes the sum with it fall on a half, up to floating-point
        // rounding. The next branch moves one representable double away from that point, upwards
        // for odd indexes and downwards for even ones. Every third value stays random.
        if (index % 3 == 1)
            value = std::floor(value) + 0.5 - noise;
        else if (index % 3 == 2)
            value = std::nextafter(std::floor(value) + 0.5 - noise, index % 2 ? 1e9 : -1e9);
        inputs[std::size_t(index)] = value / scale;
        const double scaled = inputs[std::size_t(index)] * scale;
        // A sum of 2.5 gives floor(3.0) = 3 and a sum of -2.5 gives -floor(3.0) = -3. The grouping
        // of the additions matters: next to a half, another order can round differently in the
        // last bit and end on the neighbouring integer.
        expected[std::size_t(index)] =
            noise + scaled < 0 ? -std::floor((0.5 - noise) - scaled) : std::floor((noise + 0.5) + scaled);
    }
    std::vector<std::uint8_t> packed(3 * count);
    const double* inputChannel[] = {inputs.data()};
    encode24(inputChannel, 0, 1, count, packed.data(), 3, {scale, 0}, &encoderState);
    int mismatches = 0;
    for (int index = 0; index < count; ++index) {
        const std::int32_t value = std::int32_t(std::uint32_t(packed[std::size_t(3 * index)]) << 8 |
                                                std::uint32_t(packed[std::size_t(3 * index + 1)]) << 16 |
                                                std::uint32_t(packed[std::size_t(3 * index + 2)]) << 24) >> 8;
        // The comparison is exact, since a double holds every 24-bit integer. A negative zero from
        // the formula still equals a stored 0.
        mismatches += value != expected[std::size_t(index)];
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(WaveWriterBlocks, OneFileWritePerFullBlock)
{
    // A block holds 16384 frames, which is 65536 bytes in 16-bit stereo. A write goes out when the
    // block becomes full, not when the next frame arrives, as the case of exactly 16384 frames
    // shows. What is left over waits for finishFile.
    const struct {
        int frameCount;
        std::vector<std::int32_t> writesWhileWriting;
        std::int32_t firstWriteOfFinish;
    } cases[] = {
        {16383, {}, 16383 * 4},
        {16384, {16384 * 4}, 0},
        {16385, {16384 * 4}, 4},
        {40000, {16384 * 4, 16384 * 4}, (40000 - 32768) * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameCount);
        MemoryWave wave({2, 16});
        // Drops the writes made while the header was created, so that only sample writes are
        // counted.
        wave.stream.writeSizes.clear();
        ASSERT_EQ(writeFrames(wave.file, noiseSignal(2, c.frameCount, 3), 0, c.frameCount), "");
        EXPECT_EQ(wave.stream.writeSizes, c.writesWhileWriting);
        wave.stream.writeSizes.clear();
        ASSERT_EQ(takeMessage(wave.file.finishFile()), "");
        // After exactly one full block no samples are left, so the first write of finishFile, if
        // there is one, is not sample data and has no fixed size here.
        if (c.firstWriteOfFinish > 0) {
            ASSERT_FALSE(wave.stream.writeSizes.empty());
            EXPECT_EQ(wave.stream.writeSizes[0], c.firstWriteOfFinish);
        }
        EXPECT_EQ(wave.stream.u32At(76), std::uint64_t(c.frameCount) * 4);
    }
}

// The reference is built by calling the encoder directly, once per channel over all frames,
// without the block buffer. Equal bytes therefore show that neither call boundaries nor block
// boundaries skip, repeat or reorder noise.
TEST(WaveWriterBlocks, CallSizesDoNotChangeTheStoredBytes)
{
    // Each channel's generator takes one step per sample, so any split of the frames into calls
    // stores what one pass over each whole channel stores, channel by channel. The channels are
    // seeded with the next values of the process's seed counter, channel 0 first.
    constexpr int channelCount = 3;
    constexpr int frameCount = 40000;
    const Channels signal = noiseSignal(channelCount, frameCount, 11, 0.5);
    // The third split fills the first block exactly (1 + 16383) and then crosses the end of the
    // second one, at 32768, inside its fourth call. The last split mixes in a zero and a negative
    // count, which must store nothing and use up no noise.
    const std::vector<std::vector<int>> splits = {
        {frameCount}, std::vector<int>(40, 1000), {1, 16383, 2, 16384, 7230}, {0, 20000, -5, 20000}};
    const qlx::WaveSampleEncoder encode = qlx::findWaveSampleEncoder(16, 0, false, true, true);
    for (const auto& split : splits) {
        SCOPED_TRACE(split.size());
        // Taking a seed tells where the process's counter stands. Nothing else may take one
        // between this line and the creation of the wave, or the seeds computed below would be
        // off.
        const std::uint32_t seedBefore = qlx::takeRandomSeed();
        MemoryWave wave({channelCount, 16});
        int first = 0;
        for (const int count : split) {
            ASSERT_EQ(writeFrames(wave.file, signal, first, count), "");
            // A negative count must not move the read position back, because the writer stored
            // nothing for it.
            first += std::max(count, 0);
        }
        ASSERT_EQ(takeMessage(wave.file.finishFile()), "");

        Bytes expected(frameCount * channelCount * 2);
        for (int channel = 0; channel < channelCount; ++channel) {
            // Channel 0 got the value right after seedBefore, channel 1 the one after that. The
            // mask wraps the sum to 31 bits, as the counter does.
            qlx::CDitherState state = qlx::CTrellimix::makeState((seedBefore + 1 + channel) & 0x7FFFFFFF);
            const double* source[] = {signal[std::size_t(channel)].data()};
            // The channels interleave: channel 1 starts at byte 2 and moves on by 6 bytes per
            // frame, filling its own slots only.
            encode(source, 0, 1, frameCount, expected.data() + 2 * channel, channelCount * 2, {32768.0, 0}, &state);
        }
        // Compared inside EXPECT_TRUE, so a mismatch does not print 240000 bytes.
        EXPECT_TRUE(wave.stream.read(80, std::int64_t(expected.size())) == expected);
    }
}

TEST(WaveWriterMetadata, ChunksBehindTheSamples)
{
    // 4000 frames of stereo 16-bit: positions beyond the last frame clamp to 3999, negative ones
    // to 0; the block start is stored in bytes, position and sample offset in frames. Every label
    // comes before the region lengths.
    MemoryWave wave({2, 16});
    CWaveFile& file = wave.file;
    // The markers cover one ordinary case and both clamps. The third one's block start of 1 frame
    // is stored as 4 bytes. Only the first has a length, so it alone gets an ltxt entry, while all
    // three get a label, even the empty one.
    const struct {
        std::int64_t id, position, blockStart, sampleOffset, length;
        CFlexString label;
    } markers[] = {{1, 1000, 0, 1000, 300, "Intro"}, {2, -5, 0, 0, 0, ""}, {3, 5000, 1, 3999, 0, "Outro"}};
    for (const auto& m : markers) {
        auto* marker = new qlx::CWaveMarker;
        marker->id = m.id;
        marker->position = m.position;
        marker->chunkId = qlx::kDataChunkId;
        marker->blockStart = m.blockStart;
        marker->sampleOffset = m.sampleOffset;
        marker->length = m.length;
        marker->label = m.label;
        file.markers.append(marker);
    }
    file.infoName = "Song";
    file.infoComment = CFlexString(u"snow \u2603"); // no byte can hold it: left out
    // Inserted in the opposite order to the one expected in the file, where IART comes before
    // ISBJ. Both follow the INAM entry made from infoName.
    file.extraInfo.findOrInsert(CFlexString("ISBJ"))->value = "s";
    file.extraInfo.findOrInsert(CFlexString("IART"))->value = "a";
    file.samplerInfo = std::make_unique<qlx::CWaveSamplerInfo>();
    qlx::CWaveSamplerInfo& sampler = *file.samplerInfo;
    sampler.manufacturer = 1;
    sampler.product = 2;
    sampler.samplePeriod = 22676;
    sampler.midiUnityNote = 60;
    // Loop bounds are clamped like marker positions: the end of 9000 is stored as 3999, and the
    // start of -1 in the next loop as 0.
    sampler.loops.append({7, 0, 100, 9000, 0, 0});
    sampler.loops.append({8, 1, -1, 200, 5, 3});
    // Three bytes make the smpl chunk odd: 36 + 2 * 24 + 3 = 87. A pad byte follows that the size
    // does not count.
    sampler.samplerData.allocate(3);
    for (int index = 0; index < 3; ++index)
        sampler.samplerData[index] = std::uint8_t(index + 1);
    ASSERT_EQ(wave.writeAndFinish(noiseSignal(2, 4000, 5)), "");

    // Each item's size leaves out its pad byte, while the list around it counts it. "Song" with
    // its terminator has size 5 but takes 8 + 5 + 1 = 14 bytes of the INFO list. An empty label
    // has size 5, the id and a terminator, and also takes 14.
    const Bytes tail =
        ByteWriter()
            .tag("cue ").u32(76).u32(3)
            .u32(1).u32(1000).tag("data").u32(0).u32(0).u32(1000)
            .u32(2).u32(0).tag("data").u32(0).u32(0).u32(0)
            .u32(3).u32(3999).tag("data").u32(0).u32(4).u32(3999)
            .tag("LIST").u32(4 + 18 + 14 + 18 + 28).tag("adtl")
            .tag("labl").u32(10).u32(1).tag("Intr").u8('o').u8(0)
            .tag("labl").u32(5).u32(2).u8(0).u8(0)
            .tag("labl").u32(10).u32(3).tag("Outr").u8('o').u8(0)
            .tag("ltxt").u32(20).u32(1).u32(300).tag("rgn ").fill(8)
            .tag("LIST").u32(4 + 14 + 10 + 10).tag("INFO")
            .tag("INAM").u32(5).tag("Song").u8(0).u8(0)
            .tag("IART").u32(2).u8('a').u8(0)
            .tag("ISBJ").u32(2).u8('s').u8(0)
            .tag("smpl").u32(87).u32(1).u32(2).u32(22676).u32(60).u32(0).u32(0).u32(0).u32(2).u32(3)
            .u32(7).u32(0).u32(100).u32(3999).u32(0).u32(0)
            .u32(8).u32(1).u32(0).u32(200).u32(5).u32(3)
            .u8(1).u8(2).u8(3).u8(0)
            .bytes;
    // 4000 frames of 4 bytes. The data is even, so the cue chunk follows without a pad byte.
    const std::int64_t dataEnd = 80 + 16000;
    EXPECT_EQ(wave.stream.read(dataEnd, wave.stream.size - dataEnd), tail);
    // The RIFF size has to cover the metadata as well, not just the samples.
    EXPECT_EQ(wave.stream.u32At(4), std::uint64_t(wave.stream.size - 8));

    // libsndfile finds the cue points, the texts and the loops where it expects them.
    testsupport::TempFolder folder("wave-metadata");
    const std::string path = folder / "metadata.wav";
    saveBytes(path, wave.stream.all());
    // Zeroed because libsndfile expects the format field to be 0 when a file is opened for
    // reading.
    SF_INFO info{};
    SNDFILE* judged = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(judged, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 4000);
    EXPECT_STREQ(sf_get_string(judged, SF_STR_TITLE), "Song");
    EXPECT_STREQ(sf_get_string(judged, SF_STR_ARTIST), "a");
    // Confirms that the comment with the snowman is missing altogether, not stored with a
    // replacement character.
    EXPECT_EQ(sf_get_string(judged, SF_STR_COMMENT), nullptr);
    SF_CUES cues{};
    ASSERT_EQ(sf_command(judged, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    ASSERT_EQ(cues.cue_count, 3u);
    EXPECT_EQ(cues.cue_points[0].position, 1000u);
    EXPECT_EQ(cues.cue_points[0].sample_offset, 1000u);
    EXPECT_EQ(cues.cue_points[2].position, 3999u);
    SF_INSTRUMENT instrument{};
    ASSERT_EQ(sf_command(judged, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    ASSERT_EQ(instrument.loop_count, 2);
    EXPECT_EQ(instrument.loops[0].start, 100u);
    EXPECT_EQ(instrument.loops[0].end, 4000u); // libsndfile counts the end past the last loop frame
    EXPECT_EQ(instrument.basenote, 60);
    sf_close(judged);
}

// The bound is the frame count less one. Position 10 is cut down to -1, whose low 32 bits are
// 0xFFFFFFFF, while -3 is raised to 0 as usual.
TEST(WaveWriterMetadata, OutputWithoutFramesAndWithoutMetadata)
{
    // With no frame written the bound of a position is -1: non-negative positions store 0xFFFFFFFF.
    MemoryWave wave({1, 16});
    for (const std::int64_t position : {10, -3}) {
        auto* marker = new qlx::CWaveMarker;
        marker->id = 9;
        marker->position = position;
        marker->chunkId = qlx::kDataChunkId;
        wave.file.markers.append(marker);
    }
    ASSERT_EQ(wave.writeAndFinish({{}}), "");
    EXPECT_EQ(wave.stream.u32At(76), 0u);
    EXPECT_EQ(wave.stream.tagAt(80), "cue ");
    // The cue chunk's tag, size and count take 12 bytes, and the position follows the 4-byte id.
    // The second entry lies 24 bytes further on.
    EXPECT_EQ(wave.stream.u32At(80 + 12 + 4), 0xFFFFFFFFu);
    EXPECT_EQ(wave.stream.u32At(80 + 12 + 24 + 4), 0u);

    MemoryWave bare({1, 16});
    ASSERT_EQ(bare.writeAndFinish({std::vector<double>(10, 0.1)}), "");
    EXPECT_EQ(bare.stream.size, 80 + 20); // nothing behind the samples
}

// Labels differ here from the info texts, where a character that fits no byte drops the whole
// text.
TEST(WaveWriterMetadata, WideLabelsKeepTheirLength)
{
    // A label with characters above 255 (Wave64 marker names) keeps one byte per character: those
    // up to 255 as they are, the others as '?'.
    MemoryWave wave({1, 16});
    auto* marker = new qlx::CWaveMarker;
    marker->id = 4;
    marker->chunkId = qlx::kDataChunkId;
    marker->label = CFlexString(u"caf\u00e9 \u2603");
    wave.file.markers.append(marker);
    ASSERT_EQ(wave.writeAndFinish({std::vector<double>(2, 0.0)}), "");
    // Two 16-bit samples end the data at 84. The cue chunk takes 8 + 28 bytes with its single
    // entry, and 12 more hold the list's tag, size and type.
    const std::int64_t labelItem = 84 + 8 + 28 + 12; // behind the data, the cue chunk and the list header
    EXPECT_EQ(wave.stream.tagAt(labelItem), "labl");
    // The size of 11 is the 4-byte id, six characters and the terminator. The last zero is the pad
    // byte, so the 16 bytes read cover the whole rest of the item.
    EXPECT_EQ(wave.stream.read(labelItem + 4, 16),
              (ByteWriter().u32(11).u32(4).append({'c', 'a', 'f', 0xE9, ' ', '?', 0}).u8(0).bytes));
}

TEST(WaveWriterFiles, CreateReplacesAnExistingFileAndFinishCloses)
{
    testsupport::TempFolder folder("wave-file");
    // Longer than the new file will be, so old content that was not cut off would show in the size
    // checked below.
    const std::string path = folder.makeFile("out.wav", std::string(10000, 'x'));
    CWaveFile file;
    setOutputFormat(file, {2, 16});
    ASSERT_EQ(takeMessage(file.createFile(path.c_str())), "");
    ASSERT_EQ(writeFrames(file, noiseSignal(2, 1000, 9), 0, 1000), "");
    ASSERT_EQ(takeMessage(file.finishFile()), "");
    // Finished means complete and closed: the file can be moved and read at once.
    const std::string moved = folder / "moved.wav";
    std::filesystem::rename(path, moved);
    // 80 bytes of header and 1000 frames of 4 bytes. Samples still waiting in a buffer would make
    // the file shorter.
    EXPECT_EQ(std::filesystem::file_size(moved), 4080u);
    const SndfileContent judged = readWithSndfile(moved);
    EXPECT_TRUE(judged.isOpen);
    EXPECT_EQ(judged.frameCount, 1000);
}

TEST(WaveWriterErrors, FailuresReachTheCaller)
{
    testsupport::TempFolder folder("wave-errors");
    const std::string unreachable = folder / "no-such-folder/out.wav";
    // The device /dev/full can be opened but refuses every write for lack of space. Its message
    // already comes from createFile, so the header reaches the system within that call and not
    // only at the first block.
    const struct {
        const char* path;
        std::string message;
    } cases[] = {
        {unreachable.c_str(), "Unable to open file '" + unreachable + "' for rewriting (error 2: No such file or directory)."},
        {"/dev/full", "Unable to write to file '/dev/full' (error 28: No space left on device)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CWaveFile file;
        setOutputFormat(file, {2, 16});
        EXPECT_EQ(takeMessage(file.createFile(c.path)), c.message);
    }

    // A full block that cannot be written fails the call that filled it.
    MemoryWave blocked({1, 16});
    // The header ends at 80 and still goes through. The first sample write is the full block of
    // 16384 mono frames, 32768 bytes, and its failure comes back from writeFrames without waiting
    // for finishFile.
    blocked.stream.refuseFrom = 80;
    EXPECT_EQ(writeFrames(blocked.file, noiseSignal(1, 20000, 1), 0, 20000), "Refused 32768 bytes.");

    // A failure behind the samples leaves both header sizes at 0.
    MemoryWave unfinished({1, 16});
    unfinished.file.markers.append(new qlx::CWaveMarker);
    // 100 mono frames take 200 bytes, so all samples are stored and the first 4 bytes of metadata
    // are refused.
    unfinished.stream.refuseFrom = 80 + 200;
    EXPECT_EQ(unfinished.writeAndFinish(noiseSignal(1, 100, 1)), "Refused 4 bytes.");
    // The sizes are filled in only after the metadata has been written. A file that was cut short
    // therefore does not claim to be complete.
    EXPECT_EQ(unfinished.stream.u32At(4), 0u);
    EXPECT_EQ(unfinished.stream.u32At(76), 0u);
}

TEST(WaveWriterJudges, FloatFilesReadBackBitExact)
{
    // libsndfile and ffmpeg both read our float files back bit for bit.
    testsupport::TempFolder folder("wave-float");
    Channels signal = noiseSignal(2, 3000, 21, 1.0);
    // Values beyond full scale must not be clamped, -0.0 must keep its sign, and 1e-310 is
    // subnormal as a double and becomes zero as a float. They alternate between the two channels,
    // each at its own index as the frame.
    const double specials[] = {1.5, -0.0, 1e-310, -1.0, 123.25, 2.0e-8};
    for (std::size_t index = 0; index < std::size(specials); ++index)
        signal[index % 2][index] = specials[index];
    for (const int bitDepth : {32, 64}) {
        SCOPED_TRACE(bitDepth);
        MemoryWave wave({2, bitDepth});
        ASSERT_EQ(wave.writeAndFinish(signal), "");
        const std::string path = folder / ("float" + std::to_string(bitDepth) + ".wav");
        saveBytes(path, wave.stream.all());

        // Float output carries no dither, so the expected bytes follow from the input alone:
        // interleaved by frame, low byte first, and rounded to float for 32 bits.
        Bytes expected;
        for (int frame = 0; frame < 3000; ++frame)
            for (int channel = 0; channel < 2; ++channel) {
                const double value = signal[std::size_t(channel)][std::size_t(frame)];
                if (bitDepth == 32) {
                    const auto bits = std::bit_cast<std::uint32_t>(float(value));
                    ByteWriter piece;
                    piece.u32(bits);
                    expected.insert(expected.end(), piece.bytes.begin(), piece.bytes.end());
                } else {
                    ByteWriter piece;
                    piece.u64(std::bit_cast<std::uint64_t>(value));
                    expected.insert(expected.end(), piece.bytes.begin(), piece.bytes.end());
                }
            }
        EXPECT_TRUE(wave.stream.read(80, std::int64_t(expected.size())) == expected);
        EXPECT_TRUE(decodeWithFfmpeg(path, bitDepth == 32 ? "f32le" : "f64le") == expected);

        const SndfileContent judged = readWithSndfile(path);
        ASSERT_TRUE(judged.isOpen);
        ASSERT_EQ(judged.frameCount, 3000);
        int mismatches = 0;
        for (int frame = 0; frame < 3000; ++frame)
            for (int channel = 0; channel < 2; ++channel) {
                const double value = signal[std::size_t(channel)][std::size_t(frame)];
                // A 32-bit file can only return the input rounded to float. Widening that back to
                // double is exact, so a comparison of all bits remains possible.
                const double stored = bitDepth == 32 ? double(float(value)) : value;
                // Compares bit patterns because the == operator takes -0.0 and 0.0 as equal and
                // would miss a lost sign.
                mismatches += std::bit_cast<std::uint64_t>(judged.samples[std::size_t(frame * 2 + channel)]) !=
                    std::bit_cast<std::uint64_t>(stored);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(WaveWriterJudges, IntegerFilesDecodeWithinTheDither)
{
    // Noise of up to one step plus rounding: every sample within 1.5 steps of the input, the error
    // unbiased, with the power of triangular noise plus rounding (1/6 + 1/12 of a step squared).
    testsupport::TempFolder folder("wave-integer");
    constexpr int frameCount = 20000;
    const Channels signal = noiseSignal(2, frameCount, 31);
    for (const int bitDepth : {8, 16, 24}) {
        SCOPED_TRACE(bitDepth);
        MemoryWave wave({2, bitDepth});
        ASSERT_EQ(wave.writeAndFinish(signal), "");
        const std::string path = folder / ("pcm" + std::to_string(bitDepth) + ".wav");
        saveBytes(path, wave.stream.all());
        const SndfileContent judged = readWithSndfile(path);
        ASSERT_TRUE(judged.isOpen);
        ASSERT_EQ(judged.frameCount, frameCount);
        // The range from -1 to 1 is divided into 2^bitDepth steps, so one step is 2^(1 -
        // bitDepth), for 16 bits 1/32768. Errors divided by it can be held to the same limits at
        // every depth.
        const double step = std::ldexp(1.0, 1 - bitDepth);
        double worst = 0, sum = 0, sumOfSquares = 0;
        for (int frame = 0; frame < frameCount; ++frame)
            for (int channel = 0; channel < 2; ++channel) {
                const double error =
                    (judged.samples[std::size_t(frame * 2 + channel)] - signal[std::size_t(channel)][std::size_t(frame)]) / step;
                worst = std::max(worst, std::fabs(error));
                sum += error;
                sumOfSquares += error * error;
            }
        EXPECT_LT(worst, 1.5);
        // Over 40000 errors with a variance of 0.25 the mean has a standard deviation of 0.0025,
        // so a bias of a few hundredths of a step would be noticed.
        EXPECT_NEAR(sum / (2 * frameCount), 0.0, 0.02);
        EXPECT_NEAR(sumOfSquares / (2 * frameCount), 0.25, 0.02);
    }
}

TEST(WaveRoundTrip, OurReaderReadsWhatWeWrite)
{
    const struct {
        int bitDepth;
        int channelCount;
        std::int64_t channelMask;
    } cases[] = {{8, 1, 0}, {16, 3, 0}, {24, 2, 3}, {32, 2, 0}, {64, 1, 4}};
    constexpr int frameCount = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitDepth);
        const Channels signal = noiseSignal(c.channelCount, frameCount, 41);
        MemoryWave wave({c.channelCount, c.bitDepth, c.channelMask, 96000});
        ASSERT_EQ(wave.writeAndFinish(signal), "");
        OpenedBytes opened(wave.stream.all());
        ASSERT_EQ(opened.openMessage, "");
        EXPECT_EQ(opened.file.sampleRate, 96000);
        EXPECT_EQ(opened.file.channelCount, c.channelCount);
        EXPECT_EQ(opened.file.containerBits, c.bitDepth);
        EXPECT_EQ(opened.file.validBits, c.bitDepth);
        // 32 and 64 bits mean float here, because the output format does not ask for integers.
        EXPECT_EQ(opened.file.isFloat, c.bitDepth >= 32);
        EXPECT_EQ(opened.file.channelMask, c.channelMask);
        EXPECT_EQ(opened.file.frameCount, frameCount);
        const ReadResult read = readAllSamples(opened.file, 3000);
        ASSERT_EQ(read.message, "");
        ASSERT_EQ(read.samples.size(), std::size_t(frameCount * c.channelCount));
        // Rounding a value below 1 to float moves it by at most 2^-25, which stays under the limit
        // of 2^-24. Integer depths get the 1.5 steps of dither and rounding, for 16 bits 1.5 /
        // 32768.
        const double tolerance = c.bitDepth >= 32 ? std::ldexp(1.0, -24) : 1.5 * std::ldexp(1.0, 1 - c.bitDepth);
        double worst = 0;
        for (int frame = 0; frame < frameCount; ++frame)
            for (int channel = 0; channel < c.channelCount; ++channel)
                worst = std::max(worst, std::fabs(read.samples[std::size_t(frame * c.channelCount + channel)] -
                                                  signal[std::size_t(channel)][std::size_t(frame)]));
        EXPECT_LT(worst, tolerance);
        // 64-bit samples are stored as the doubles they were, so the tolerance above would be too
        // generous for them.
        if (c.bitDepth == 64) {
            EXPECT_EQ(worst, 0.0);
        }
    }
}

} // namespace
} // namespace wavetest
