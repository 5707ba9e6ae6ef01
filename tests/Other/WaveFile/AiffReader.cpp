// Opening AIFF and AIFF-C files: the 80-bit rate, the compression types, the chunk walk and its
// limits, the texts, and files written by sox, ffmpeg and libsndfile read as libsndfile reads them.
#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>

namespace {

using namespace wavetest;
using qlx::CWaveFile;

// Big-endian fields appended one after the other.
class BigEndianWriter {
public:
    // The writing methods return the writer, so fields chain in file order. Bits above the field's
    // width are dropped.
    BigEndianWriter& u8(std::uint32_t value) { return put(value, 1); }
    BigEndianWriter& u16(std::uint32_t value) { return put(value, 2); }
    BigEndianWriter& u32(std::uint32_t value) { return put(value, 4); }
    // Reads exactly four characters, so shorter names need their blanks, as in "raw ". A
    // three-letter literal supplies its terminating zero as the fourth byte.
    BigEndianWriter& tag(const char* fourCC)
    {
        for (int index = 0; index < 4; ++index)
            bytes.push_back(std::uint8_t(fourCC[index]));
        return *this;
    }
    BigEndianWriter& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    Bytes bytes;

private:
    BigEndianWriter& put(std::uint32_t value, int byteCount)
    {
        // Highest byte first: u16(0x1234) appends 0x12 and then 0x34.
        for (int index = byteCount - 1; index >= 0; --index)
            bytes.push_back(std::uint8_t(value >> (8 * index)));
        return *this;
    }
};

// The exponent 0x400E less the bias 16383 is 15, and the mantissa's top 16 bits, 0xAC44, are
// 44100. With 15 binary places moved to the left of the point, the value is 44100.
const Bytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// A chunk: id, big-endian size (the body's unless given), body, and the pad byte of an odd body.
Bytes aiffChunk(const char* id, const Bytes& body, std::optional<std::uint32_t> declaredSize = {})
{
    // A declaredSize changes the header field and nothing else, which lets a test claim more bytes
    // than it writes.
    BigEndianWriter chunk;
    chunk.tag(id).u32(declaredSize.value_or(std::uint32_t(body.size()))).append(body);
    // Padding goes by the real body and is not counted in the size field: a 3-byte body declares 3
    // and takes 8 + 3 + 1 = 12 bytes.
    if (body.size() % 2 != 0)
        chunk.u8(0);
    return chunk.bytes;
}

// A "COMM" chunk; an AIFF-C one when compressionType is given.
Bytes commChunk(std::uint32_t channels, std::uint32_t sampleBits, const char* compressionType = nullptr,
                std::uint32_t frames = 0, const Bytes& rate = kRate44100)
{
    // The common fields take 2 + 4 + 2 + 10 = 18 bytes. A compression type with its empty name
    // adds 5, and aiffChunk pads the resulting 23.
    BigEndianWriter body;
    body.u16(channels).u32(frames).u16(sampleBits).append(rate);
    if (compressionType)
        body.tag(compressionType).u8(0); // an empty compression name
    return aiffChunk("COMM", body.bytes);
}

// The offset field is not derived from lead: a caller passes both so that they agree, or an offset
// alone to point beyond the data. The second field, the block size, stays 0.
Bytes ssndChunk(const Bytes& frames, std::uint32_t offset = 0, const Bytes& lead = {})
{
    return aiffChunk("SSND", BigEndianWriter().u32(offset).u32(0).append(lead).append(frames).bytes);
}

// "FORM", its size (that of the content unless given), the form type, chunks.
Bytes formFile(const char* formType, const std::vector<Bytes>& chunks, std::optional<std::uint32_t> formSize = {})
{
    // The size covers the form type as well, so a form without chunks would declare 4. A formSize
    // given by the caller replaces the field but cuts nothing from the content.
    BigEndianWriter content;
    content.tag(formType);
    for (const Bytes& chunk : chunks)
        content.append(chunk);
    return BigEndianWriter()
        .tag("FORM")
        .u32(formSize.value_or(std::uint32_t(content.bytes.size())))
        .append(content.bytes)
        .bytes;
}

// Stereo 16-bit big-endian frames whose samples count up from 1.
Bytes stereo16Frames(int frameCount)
{
    // Two frames give the samples 1, 2, 3, 4, left and right in turn. Tests compare them with
    // stereo16Values for the same frame count.
    BigEndianWriter frames;
    for (int sample = 0; sample < 2 * frameCount; ++sample)
        frames.u16(std::uint32_t(1 + sample));
    return frames.bytes;
}

// Copies by the string's own length, so zero bytes inside the text are kept and no terminator is
// added.
Bytes textChunk(const char* id, const std::string& text) { return aiffChunk(id, Bytes(text.begin(), text.end())); }

// --- The format chunk ---

TEST(AiffFormat, ExtendedPrecisionRates)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The rate is the 64-bit mantissa times 2 to the power of (exponent - 16383 - 63). For "low
    // mantissa word" the exponent 0x403E gives 63 - 63 = 0, so the mantissa 3 is the rate itself.
    // The unnormalised case has 0x5622 = 22050 under the exponent of 44100 and is read without
    // shifting. An exponent field of all ones means infinity here even with mantissa bits set.
    const struct {
        const char* name;
        Bytes rate;
        double rateHz;
    } cases[] = {
        {"44100", kRate44100, 44100},
        {"22050", {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
        {"96000", {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 96000},
        {"1", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"fraction in the low half", {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}, 44100.5},
        {"low mantissa word", {0x40, 0x3E, 0, 0, 0, 0, 0, 0, 0, 3}, 3},
        {"unnormalised mantissa taken as stored", {0x40, 0x0E, 0x56, 0x22, 0, 0, 0, 0, 0, 0}, 22050},
        {"negative", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100},
        {"ten zero bytes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"exponent without mantissa", {0x40, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"infinity, whatever the mantissa", {0x7F, 0xFF, 0x12, 0x34, 0, 0, 0, 0, 0, 1}, infinity},
        {"negative infinity", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, -infinity},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(formFile("AIFF", {commChunk(2, 16, nullptr, 0, testCase.rate), ssndChunk({})}));
        // Zero, negative and infinite rates open without an error too and arrive in sampleRate as
        // stored.
        ASSERT_EQ(opened.openMessage, "") << testCase.name;
        EXPECT_EQ(opened.file.sampleRate, testCase.rateHz) << testCase.name;
    }
}

TEST(AiffFormat, CompressionTypesAndSampleSizes)
{
    // One sample per file: its stored bytes and the value they must decode to.
    const struct {
        const char* name;
        const char* formType;
        const char* compressionType;
        std::uint32_t sampleBits;
        Bytes sample;
        double value; // ignored when message is not empty
        std::string message;
    } cases[] = {
        {"AIFF 8 bits are signed", "AIFF", nullptr, 8, {0x80}, -1.0, ""},
        {"AIFF 16 bits big-endian", "AIFF", nullptr, 16, {0x80, 0x01}, (-32768 + 1) / 32768.0, ""},
        {"AIFF 24 bits", "AIFF", nullptr, 24, {0x12, 0x34, 0x56}, 0x123456 * 0x1p-23, ""},
        {"AIFF 32 bits", "AIFF", nullptr, 32, {0x01, 0x02, 0x03, 0x04}, 0x01020304 * 0x1p-31, ""},
        {"NONE", "AIFC", "NONE", 16, {0x01, 0x02}, 0x0102 / 32768.0, ""},
        {"sowt 16 bits little-endian", "AIFC", "sowt", 16, {0x01, 0x02}, 0x0201 / 32768.0, ""},
        {"sowt 24 bits little-endian", "AIFC", "sowt", 24, {0x56, 0x34, 0x12}, 0x123456 * 0x1p-23, ""},
        {"sowt 8 bits stay signed", "AIFC", "sowt", 8, {0xFF}, -1 / 128.0, ""},
        {"fl32", "AIFC", "fl32", 32, {0xC0, 0x20, 0x00, 0x00}, -2.5, ""},
        {"FL32", "AIFC", "FL32", 32, {0x3F, 0xC0, 0x00, 0x00}, 1.5, ""},
        {"fl64", "AIFC", "fl64", 64, {0x40, 0x59, 0, 0, 0, 0, 0, 0}, 100.0, ""},
        {"FL64", "AIFC", "FL64", 64, {0xBF, 0xF0, 0, 0, 0, 0, 0, 1}, -1.0000000000000002, ""},
        {"fl32 with 64 bits is a double", "AIFC", "fl32", 64, {0x40, 0x59, 0, 0, 0, 0, 0, 0}, 100.0, ""},
        {"fl64 with 32 bits is a float", "AIFC", "fl64", 32, {0x3F, 0xC0, 0x00, 0x00}, 1.5, ""},
        {"twos", "AIFC", "twos", 16, {0, 0}, 0, "Unsupported AIFF file format."},
        {"in24", "AIFC", "in24", 24, {0, 0, 0}, 0, "Unsupported AIFF file format."},
        {"raw", "AIFC", "raw ", 8, {0}, 0, "Unsupported AIFF file format."},
        {"lower-case none", "AIFC", "none", 16, {0, 0}, 0, "Unsupported AIFF file format."},
        {"12 bits", "AIFF", nullptr, 12, {0, 0}, 0, "Unsupported AIFF file format, bits 12."},
        {"20 bits", "AIFC", "NONE", 20, {0, 0, 0}, 0, "Unsupported AIFF file format, bits 20."},
        {"0 bits", "AIFF", nullptr, 0, {}, 0, "Unsupported AIFF file format, bits 0."},
        {"64-bit integers", "AIFF", nullptr, 64, Bytes(8), 0, "Unsupported physical bit depth '64'."},
        {"16-bit floats", "AIFC", "fl32", 16, {0, 0}, 0, "Unsupported IEEE floating point bit depth '16'."},
        {"8-bit floats", "AIFC", "FL64", 8, {0}, 0, "Unsupported IEEE floating point bit depth '8'."},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(formFile(testCase.formType, {commChunk(1, testCase.sampleBits, testCase.compressionType),
                                                        ssndChunk(testCase.sample)}));
        ASSERT_EQ(opened.openMessage, testCase.message) << testCase.name;
        // After a refused open there is nothing to read, and the value in the row has no meaning.
        if (!testCase.message.empty())
            continue;
        EXPECT_EQ(opened.file.containerBits, int(testCase.sampleBits)) << testCase.name;
        EXPECT_EQ(opened.file.validBits, int(testCase.sampleBits)) << testCase.name;
        EXPECT_EQ(opened.file.frameCount, 1) << testCase.name;
        const ReadResult read = readAllSamples(opened.file);
        ASSERT_EQ(read.message, "") << testCase.name;
        ASSERT_EQ(read.samples.size(), 1u) << testCase.name;
        // Compared exactly. The FL64 row differs from -1 in the last mantissa bit alone, so a
        // detour through float would show.
        EXPECT_EQ(read.samples[0], testCase.value) << testCase.name;
    }
}

TEST(AiffFormat, ChannelCountsAndShortBodies)
{
    // The 16 bytes that follow the channel count. With the count in front the body has the full
    // 18, from which two cases cut 1 and 2 bytes.
    const Bytes rest = BigEndianWriter().u32(0).u16(16).append(kRate44100).bytes;
    // Channel counts from 1 to 256 are accepted; the 256 zero bytes are one 8-bit frame. The short
    // bodies are reported although no sound data follows, so the format is checked as soon as it
    // is met. The "twos" type does no harm in a plain AIFF form, while the same type is refused in
    // AIFF-C.
    const struct {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"256 channels", formFile("AIFF", {commChunk(256, 8), ssndChunk(Bytes(256))}), ""},
        {"0 channels", formFile("AIFF", {commChunk(0, 16), ssndChunk({})}), "Unsupported channel count '0'."},
        {"257 channels", formFile("AIFC", {commChunk(257, 16, "NONE"), ssndChunk({})}),
         "Unsupported channel count '257'."},
        {"17-byte body", formFile("AIFF", {aiffChunk("COMM", firstBytes(BigEndianWriter().u16(1).append(rest).bytes, 17))}),
         "Data composition error (left 17, required 18)."},
        {"16-byte body", formFile("AIFF", {aiffChunk("COMM", firstBytes(BigEndianWriter().u16(1).append(rest).bytes, 16))}),
         "Data composition error (left 16, required 18)."},
        {"AIFF-C body without its compression type", formFile("AIFC", {commChunk(1, 16), ssndChunk({})}),
         "Data composition error (left 0, required 4)."},
        {"AIFF ignores what follows the common fields", formFile("AIFF", {commChunk(1, 16, "twos"), ssndChunk({})}), ""},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(testCase.file);
        EXPECT_EQ(opened.openMessage, testCase.message) << testCase.name;
    }
}

// A later "COMM" replaces the format of an earlier one, byte order included.
TEST(AiffFormat, LastCommonChunkDecides)
{
    // Two bytes that differ, so the decoded value tells which byte order was in force: 0x0102 or
    // 0x0201.
    const Bytes frame = {0x01, 0x02};
    const struct {
        const char* name;
        std::vector<const char*> compressionTypes;
        double value;
    } cases[] = {
        {"sowt twice", {"sowt", "sowt"}, 0x0201 / 32768.0},
        {"sowt, then NONE", {"sowt", "NONE"}, 0x0102 / 32768.0},
        {"fl32, then NONE", {"fl32", "NONE"}, 0x0102 / 32768.0},
        {"NONE, then sowt", {"NONE", "sowt"}, 0x0201 / 32768.0},
    };
    for (const auto& testCase : cases) {
        std::vector<Bytes> chunks;
        // The float type gets 32 bits, so that each "COMM" is valid by itself and the earlier one
        // is not refused before the later one is reached.
        for (const char* type : testCase.compressionTypes)
            chunks.push_back(commChunk(1, type[0] == 'f' ? 32 : 16, type));
        chunks.push_back(ssndChunk(frame));
        OpenedBytes opened(formFile("AIFC", chunks));
        ASSERT_EQ(opened.openMessage, "") << testCase.name;
        const ReadResult read = readAllSamples(opened.file);
        ASSERT_EQ(read.samples.size(), 1u) << testCase.name;
        EXPECT_EQ(read.samples[0], testCase.value) << testCase.name;
    }
}

// --- The walk ---

TEST(AiffChunkWalk, SoundDataBeforeOrAfterTheFormat)
{
    for (bool isFormatFirst : {true, false}) {
        // When "SSND" comes first, the frame size is not known yet as the walk passes it: its 2400
        // bytes become 600 frames once "COMM" has supplied the 4 bytes per frame.
        const Bytes comm = commChunk(2, 16, nullptr, 1000);
        const Bytes ssnd = ssndChunk(stereo16Frames(600));
        OpenedBytes opened(formFile("AIFF", isFormatFirst ? std::vector<Bytes>{comm, ssnd} : std::vector<Bytes>{ssnd, comm}));
        ASSERT_EQ(opened.openMessage, "") << isFormatFirst;
        // The sound data decides the length, not the count in "COMM".
        EXPECT_EQ(opened.file.frameCount, 600);
        EXPECT_EQ(opened.file.channelCount, 2);
        EXPECT_EQ(opened.file.bytesPerFrame, 4);
        EXPECT_EQ(opened.file.isFloat, false);
        EXPECT_EQ(opened.file.channelMask, 0);
        EXPECT_EQ(readAllSamples(opened.file, 256).samples, stereo16Values(600));
    }
}

TEST(AiffChunkWalk, SoundDataOffsetAndLength)
{
    // Frames have 4 bytes. Six extra bytes of thought are needed for the offsets: 2 data bytes
    // less offset 5 is -3, which is less than a whole frame and counts as 0 frames, while 0 less 4
    // is -4, a whole frame, and gives the -1 in the message. In the partial case 14 bytes hold 3
    // frames and the last 2 bytes are dropped.
    const struct {
        const char* name;
        Bytes ssnd;
        std::int64_t frameCount;
        std::string message;
    } cases[] = {
        {"offset 4 skips the bytes in front", ssndChunk(stereo16Frames(3), 4, {0xEE, 0xEE, 0xEE, 0xEE}), 3, ""},
        {"partial last frame dropped", ssndChunk(BigEndianWriter().append(stereo16Frames(3)).u16(0x7777).bytes), 3, ""},
        {"offset less than a frame beyond the body", ssndChunk({0, 1}, 5), 0, ""}, // the text chunk is behind it
        {"offset a frame beyond the body", ssndChunk({}, 4), 0,
         "Changing read position (0) beyond available sample data (-1) is not allowed."},
        {"body without offset and block size", aiffChunk("SSND", Bytes(6)), 0,
         "Data composition error (left 6, required 8)."},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(formFile("AIFF", {commChunk(2, 16), testCase.ssnd, textChunk("ANNO", "behind")}));
        ASSERT_EQ(opened.openMessage, testCase.message) << testCase.name;
        if (!testCase.message.empty())
            continue;
        EXPECT_EQ(opened.file.frameCount, testCase.frameCount) << testCase.name;
        EXPECT_EQ(readAllSamples(opened.file).samples, stereo16Values(int(testCase.frameCount))) << testCase.name;
    }
}

TEST(AiffChunkWalk, FormBoundsAndMissingChunks)
{
    const Bytes comm = commChunk(2, 16);
    const Bytes ssnd = ssndChunk(stereo16Frames(2));
    // Declares 65536 bytes but brings 4, so it reaches past the end of the form.
    const Bytes oversized = aiffChunk("APPL", Bytes(4), 0x10000);
    const Bytes complete = formFile("AIFF", {comm, ssnd});
    // A chunk that leaves the form ends the walk without an error of its own: harmless once format
    // and sound data are known, otherwise the file lacks sound data. The shortened form size
    // covers the form type and "COMM" alone. The first cut leaves 4 of the 8 header bytes of
    // "SSND", the second 10 of the 18 format bytes. The number in the header message is "8SVX"
    // taken as a little-endian integer, 0x58565338.
    const struct {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"chunk beyond the form after both", formFile("AIFF", {comm, ssnd, oversized}), ""},
        {"chunk beyond the form before the sound data", formFile("AIFF", {comm, oversized, ssnd}),
         "File lacks recognized PCM sound data."},
        {"form size ends before the sound data", formFile("AIFF", {comm, ssnd}, std::uint32_t(4 + comm.size())),
         "File lacks recognized PCM sound data."},
        {"file cut inside a chunk header", firstBytes(complete, complete.size() - ssnd.size() + 4),
         "File lacks recognized PCM sound data."},
        {"no sound data", formFile("AIFF", {comm}), "File lacks recognized PCM sound data."},
        {"no format", formFile("AIFC", {ssnd}), "File lacks recognized PCM sound data."},
        {"another IFF form", formFile("8SVX", {comm, ssnd}), "Invalid AIFF header ('1482052408')."},
        {"form size below 4", formFile("AIFF", {comm, ssnd}, 3), "Data composition error (left 3, required 4)."},
        {"file ends before the form type", BigEndianWriter().tag("FORM").u32(100).u16(0).bytes,
         "Premature end of memory resource while reading"},
        {"file cut inside the format", firstBytes(complete, 12 + 8 + 10),
         "Premature end of memory resource while reading"},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(testCase.file);
        // Compares the beginning, since a message may go on after the expected text. For an empty
        // expectation this holds for any message, so the next line checks that there really was
        // none.
        EXPECT_EQ(opened.openMessage.substr(0, testCase.message.size()), testCase.message) << testCase.name;
        EXPECT_EQ(opened.openMessage.empty(), testCase.message.empty()) << testCase.name;
    }
}

// A file opens alike from a file and from memory; the odd last chunk lacks its pad byte.
TEST(AiffChunkWalk, FileAndMemoryStreamOpenAlike)
{
    // The 8 + 3 bytes of the "SSND" body are odd, so the last byte is its pad. Removing it leaves
    // a form size that is one larger than what the file holds.
    Bytes bytes = formFile("AIFF", {commChunk(1, 8), ssndChunk({0x40, 0xC0, 0x01})});
    bytes.pop_back();
    testsupport::TempFolder folder("aiff-open");
    const std::string path = folder / "odd.aif";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    OpenedBytes fromMemory(bytes);
    CWaveFile fromFile;
    ASSERT_EQ(fromMemory.openMessage, "");
    ASSERT_EQ(takeMessage(fromFile.openFile(path.c_str())), "");
    // Signed 8-bit values over 128: 0x40 is 64, 0xC0 is -64, 0x01 is 1.
    const std::vector<double> expected = {0.5, -0.5, 1 / 128.0};
    EXPECT_EQ(readAllSamples(fromMemory.file).samples, expected);
    EXPECT_EQ(readAllSamples(fromFile).samples, expected);
    EXPECT_EQ(takeMessage(fromFile.closeFile()), "");
}

// --- Texts ---

TEST(AiffTexts, FieldsPaddingAndRepeats)
{
    // tag("cue") writes the three letters and the literal's terminating zero as a fourth byte.
    const Bytes marker = aiffChunk("MARK", BigEndianWriter().u16(1).u16(1).u32(5).u8(3).tag("cue").bytes);
    const Bytes instrument = aiffChunk("INST", Bytes(20, 1));
    const Bytes comments = aiffChunk("COMT", BigEndianWriter().u16(1).u32(0).u16(1).u16(3).tag("abc").bytes);
    // "Odd" has three letters, so "AUTH" is found only if the walk steps over the pad byte. The
    // length 7 is passed explicitly, because the string would otherwise be built up to the zero;
    // the reader is the one that has to stop there and give "Au".
    OpenedBytes opened(formFile("AIFF", {textChunk("NAME", "Odd"), textChunk("AUTH", std::string("Au\0thor", 7)),
                                         textChunk("ANNO", "first"), marker, commChunk(2, 16), instrument,
                                         textChunk("(c) ", "\xA9 2024"), comments, textChunk("ANNO", "second"),
                                         textChunk("name", "lower case"), ssndChunk(stereo16Frames(1))}));
    ASSERT_EQ(opened.openMessage, "");
    EXPECT_EQ(opened.file.infoName.toUtf8(), "Odd");
    EXPECT_EQ(opened.file.infoEngineer.toUtf8(), "Au");
    EXPECT_EQ(opened.file.infoCopyright.length(), 6);
    EXPECT_EQ(opened.file.infoCopyright.unitAt(0), 0xA9u); // one character per byte, no code page
    // Of two "ANNO" chunks the later one stays. The text in "COMT" does not get here, just as the
    // lower-case "name" did not replace "Odd" above.
    EXPECT_EQ(opened.file.infoComment.toUtf8(), "second");
    EXPECT_TRUE(opened.file.infoSoftware.isEmpty());
    // The marker and instrument chunks are passed over: they leave no markers, no sampler data and
    // no extra entries, and do not disturb the sound data behind them.
    EXPECT_EQ(opened.file.extraInfo.count(), 0);
    EXPECT_EQ(opened.file.markers.count(), 0);
    EXPECT_EQ(opened.file.samplerInfo, nullptr);
    EXPECT_EQ(readAllSamples(opened.file).samples, stereo16Values(1));
}

TEST(AiffTexts, LengthLimit)
{
    // 131072 characters are the longest text accepted; one more is refused. The second file uses
    // "NAME", so the limit is seen to hold for more than one field.
    const std::string longest(131072, 'x');
    OpenedBytes atLimit(formFile("AIFF", {commChunk(1, 16), textChunk("ANNO", longest), ssndChunk({})}));
    ASSERT_EQ(atLimit.openMessage, "");
    EXPECT_EQ(atLimit.file.infoComment.length(), 131072);

    OpenedBytes beyond(formFile("AIFF", {commChunk(1, 16), textChunk("NAME", longest + "y"), ssndChunk({})}));
    EXPECT_EQ(beyond.openMessage, "Invalid or unsupported textual string detected (l=131073).");

    // A few bytes that claim a text of nearly 4 GB inside a form that claims as much: refused
    // before anything is reserved for it.
    const Bytes tiny = formFile("AIFF", {commChunk(1, 16), BigEndianWriter().tag("AUTH").u32(0xFFFFFF00).bytes},
                                0xFFFFFFFF);
    OpenedBytes claimed(tiny);
    EXPECT_EQ(claimed.openMessage, "Invalid or unsupported textual string detected (l=4294967040).");
}

// --- Files of other writers ---

class AiffToolFiles : public ToolFilesTest {
protected:
    AiffToolFiles() : ToolFilesTest("aiff-tools") {}

    // The compression type of an AIFF-C file as written ("" for plain AIFF), to be sure of the case.
    std::string compressionTypeOf(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // In an AIFF-C file the type follows the 8-byte chunk header and the 18 bytes of common
        // fields, hence offset 26, and its four characters need the file to reach offset 30. The
        // form type stands at byte 8 of the file.
        const std::size_t comm = bytes.find("COMM");
        if (bytes.compare(8, 4, "AIFC") != 0 || comm == std::string::npos || comm + 30 > bytes.size())
            return "";
        return bytes.substr(comm + 26, 4);
    }
};

TEST_F(AiffToolFiles, SoxFiles)
{
    // The odd count of 1001 frames makes the mono 24-bit file hold 3003 sound bytes, an odd
    // number. The same sample sizes come as plain AIFF or AIFF-C according to the file name's
    // ending.
    const struct {
        const char* name;
        const char* options;
        int channels;
        const char* compressionType;
    } cases[] = {
        {"s8.aiff", "-e signed -b 8", 2, ""},           {"s16.aiff", "-e signed -b 16", 2, ""},
        {"s24.aiff", "-e signed -b 24", 1, ""},         {"s32.aiff", "-e signed -b 32", 3, ""},
        {"s16.aifc", "-e signed -b 16", 2, "NONE"},     {"f32.aifc", "-e floating-point -b 32", 2, "fl32"},
        {"f64.aifc", "-e floating-point -b 64", 1, "fl64"},
    };
    for (const auto& testCase : cases) {
        // With -R, sox repeats the same random noise in every run.
        ASSERT_TRUE(run("sox -R -n -r 48000 -c " + std::to_string(testCase.channels) + " " + testCase.options + " " +
                        testCase.name + " synth 1001s whitenoise vol 0.9"))
            << testCase.name;
        // Makes sure the tool wrote the variant this row stands for; otherwise the comparison
        // would pass for another case than the one named.
        EXPECT_EQ(compressionTypeOf(testCase.name), testCase.compressionType) << testCase.name;
        expectSameAsSndfile(testCase.name, 1001);
    }
}

TEST_F(AiffToolFiles, FfmpegFiles)
{
    // Here the codec decides: pcm_s16le leads to "sowt" and the float codecs to AIFF-C, though
    // every name ends in ".aif".
    const struct {
        const char* name;
        const char* codec;
        const char* compressionType;
    } cases[] = {
        {"s8.aif", "pcm_s8", ""},           {"s16.aif", "pcm_s16be", ""},       {"s24.aif", "pcm_s24be", ""},
        {"s32.aif", "pcm_s32be", ""},       {"sowt.aif", "pcm_s16le", "sowt"}, {"f32.aif", "pcm_f32be", "fl32"},
        {"f64.aif", "pcm_f64be", "fl64"},
    };
    for (const auto& testCase : cases) {
        // The bar separates the two channel expressions. They differ in frequency, level and
        // offset, so swapped channels would show. A tenth of a second is 4410 samples, which atrim
        // cuts to 1001.
        ASSERT_TRUE(run(std::string("ffmpeg -nostdin -y -f lavfi -i "
                                    "'aevalsrc=0.9*sin(440*2*PI*t)|0.5*sin(1234*2*PI*t)-0.3:s=44100:d=0.1' "
                                    "-af atrim=end_sample=1001 -f aiff -c:a ") +
                        testCase.codec + " " + testCase.name))
            << testCase.name;
        EXPECT_EQ(compressionTypeOf(testCase.name), testCase.compressionType) << testCase.name;
        expectSameAsSndfile(testCase.name, 1001);
    }
}

TEST_F(AiffToolFiles, FfmpegTexts)
{
    ASSERT_TRUE(run("ffmpeg -nostdin -y -f lavfi -i 'sine=f=440:r=22050:d=0.01' -f aiff -c:a pcm_s16be "
                    "-metadata title='A title' -metadata author='Someone' -metadata copyright='(c) me' "
                    "-metadata comment='Odd comment' texts.aif"));
    CWaveFile file;
    ASSERT_EQ(takeMessage(file.openFile((folder / "texts.aif").c_str())), "");
    EXPECT_EQ(file.infoName.toUtf8(), "A title");
    EXPECT_EQ(file.infoEngineer.toUtf8(), "Someone");
    EXPECT_EQ(file.infoCopyright.toUtf8(), "(c) me");
    EXPECT_EQ(file.infoComment.toUtf8(), "Odd comment");
    EXPECT_EQ(file.sampleRate, 22050);
}

TEST_F(AiffToolFiles, SndfileFiles)
{
    // libsndfile writes its float types in capitals, unlike the two tools above. For three 24-bit
    // channels the sound data is 1001 x 9 = 9009 bytes; the one added byte is no whole frame
    // there, so the count stays 1001.
    const struct {
        const char* name;
        int format;
        int channels;
        const char* compressionType;
        std::int64_t frameCount;
    } cases[] = {
        // libsndfile rounds odd sound data up by one zero byte and counts it as a frame.
        {"s8.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, "", 1002},
        {"s16.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, "", 1001},
        {"s24.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3, "", 1001},
        {"s32.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 1, "", 1001},
        {"s16le.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, "sowt", 1001},
        {"f32.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, "FL32", 1001},
        {"f64.aif", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 1, "FL64", 1001},
    };
    // A fixed seed, so that a failing run can be repeated with the same samples.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> level(-1.0, 1.0);
    for (const auto& testCase : cases) {
        SF_INFO info{};
        info.samplerate = 96000;
        info.channels = testCase.channels;
        info.format = testCase.format;
        const std::string path = folder / testCase.name;
        SNDFILE* written = sf_open(path.c_str(), SFM_WRITE, &info);
        // There is no handle to ask after a failed open; sf_strerror takes null for that case.
        ASSERT_NE(written, nullptr) << testCase.name << ": " << sf_strerror(nullptr);
        std::vector<double> samples(std::size_t(1001 * testCase.channels));
        for (double& sample : samples)
            sample = level(random);
        // Counts frames and not single samples, so the result is 1001 whatever the channel count.
        ASSERT_EQ(sf_writef_double(written, samples.data(), 1001), 1001);
        // Closing completes the file on disk, so it has to come before both checks below read it.
        sf_close(written);
        EXPECT_EQ(compressionTypeOf(testCase.name), testCase.compressionType) << testCase.name;
        expectSameAsSndfile(testCase.name, testCase.frameCount);
    }
}

} // namespace
