/*
 * Checks the stream classes that work in memory, without any file: strings stored behind a length,
 * memory readers, the calls a base class builds from read() or getSize(), and the chunked write
 * buffer. Strings go out through CRecordingOutput, which keeps each write apart, and the joined
 * bytes come back through CMemoryReader. Calls that can fail return an error chain, which
 * takeMessage() or takeLines() turns into text, with an empty message for success. The two small
 * streams here override just the basic calls, so the shared code of their base classes is what
 * gets tested.
 */
#include "support/StreamTestHelpers.h"

#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace qlx;
using namespace streamtest;

namespace {

// The length is not checked against the fill count. Copying it in machine order matches the
// low-byte-first vectors below only on a little-endian machine.
Bytes lengthPrefixed(std::int32_t length, std::size_t fillCount, std::uint8_t fill)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    bytes.insert(bytes.end(), fillCount, fill);
    return bytes;
}

std::u16string unitsOf(const CFlexString& text)
{
    std::u16string units;
    for (int index = 0; index < text.length(); ++index)
        units.push_back(char16_t(text.unitAt(index)));
    return units;
}

Bytes writtenString(const CFlexString& text)
{
    CRecordingOutput output;
    EXPECT_EQ(takeMessage(output.writeString(text)), "");
    return output.joined();
}

std::int64_t positionOf(CPosStream& stream)
{
    std::int64_t position = -1;
    EXPECT_EQ(takeMessage(stream.getPosition(position)), "");
    return position;
}

// An input stream with nothing but read(): the base class supplies skip and readStreamed.
class CCountingInput : public CInputStream {
public:
    CErrorChain* read(void* buffer, std::int32_t byteCount) override
    {
        // A refused read is not recorded, so readCounts lists just the successful ones. The tag
        // after @ is not part of the text the tests see, which is "Refused."
        if (failing)
            return QLX_ERROR("@qlxstr_Test_read_Refused Refused.");
        std::memset(buffer, 0, std::size_t(byteCount));
        readCounts.push_back(byteCount);
        return nullptr;
    }
    bool failing = false;
    std::vector<std::int32_t> readCounts;
};

// Positions and sizes as set by the test, to reach values beyond 2 GB.
class CFixedPosStream : public CPosStream {
public:
    CErrorChain* getPosition(std::int64_t& position) override
    {
        position = value;
        return nullptr;
    }
    CErrorChain* setPosition(std::int64_t position) override
    {
        value = position;
        return nullptr;
    }
    CErrorChain* getSize(std::int64_t& byteCount) override
    {
        if (failing)
            return QLX_ERROR("@qlxstr_Test_getSize_Refused Refused.");
        byteCount = value;
        return nullptr;
    }
    std::int64_t value = 0;
    bool failing = false;
};

} // namespace

TEST(StreamReadString, ByteVectorsAndErrors)
{
    // The first four bytes are the length, low byte first, and consumedCount is the position
    // afterwards. A NUL cuts the text but not the reading: length 3 with a, NUL, b gives "a" and
    // still ends at 4 + 3 = 7, ready for the next value. A refused length or too few bytes leave
    // the position at 4, behind the length. A byte that is not UTF-8 becomes the unit 0xDC00 plus
    // the byte, so 0xE2 gives 0xDCE2.
    const struct {
        const char* name;
        Bytes bytes;
        std::u16string text;
        std::string message;
        std::int64_t consumedCount;
    } cases[] = {
        {"empty", {0, 0, 0, 0, 0x41}, u"", "", 4},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x41}, u"", "", 4},
        {"NUL ends the text", {3, 0, 0, 0, 0x61, 0x00, 0x62}, u"a", "", 7},
        // Bytes that are not UTF-8 come back as the escapes they were written from.
        {"cut sequence", {2, 0, 0, 0, 0xE2, 0x82}, u"\xDCE2\xDC82", "", 6},
        {"stray continuation", {2, 0, 0, 0, 0x80, 0x41}, u"\xDC80" u"A", "", 6},
        {"two-byte", {2, 0, 0, 0, 0xC3, 0xA9}, u"\u00E9", "", 6},
        {"three-byte", {3, 0, 0, 0, 0xE2, 0x82, 0xAC}, u"\u20AC", "", 7},
        {"four-byte as a surrogate pair", {5, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80, 0x7A}, u"\U0001F600z", "", 9},
        {"longest", lengthPrefixed(61440, 61440, 'q'), std::u16string(61440, u'q'), "", 4 + 61440},
        {"too long", lengthPrefixed(61441, 61441, 'q'), u"", "String length 61441 too long in readString().", 4},
        {"bytes missing", {5, 0, 0, 0, 0x61, 0x62}, u"",
         "Premature end of memory resource while reading (pos 4, count 5, size 6).", 4},
        {"length missing", {1, 0}, u"", "Premature end of memory resource while reading (pos 0, count 4, size 2).", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryReader reader(c.bytes.data(), std::int32_t(c.bytes.size()));
        // Starts with text so that the cases with an empty result, errors among them, prove that
        // the old content is dropped.
        CFlexString text("previous");
        EXPECT_EQ(takeMessage(reader.readString(text)), c.message);
        EXPECT_EQ(unitsOf(text), c.text);
        EXPECT_EQ(positionOf(reader), c.consumedCount);
    }
}

TEST(StreamReadString, EmptiesTheOutputKeepingItsWidth)
{
    const Bytes bytes = {0, 0, 0, 0};
    CMemoryReader reader(bytes.data(), 4);
    CFlexString text(u"\u20ACwide");
    EXPECT_EQ(takeMessage(reader.readString(text)), "");
    EXPECT_EQ(text.length(), 0);
    EXPECT_TRUE(text.isWide());
}

TEST(StreamWriteString, ByteVectors)
{
    // The closing 0 ends the text, as this constructor gets no length. The pair stands for 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600, written as the four bytes F0 9F 98 80.
    const char16_t surrogatePairAndX[] = {0xD83D, 0xDE00, u'x', 0};
    // The length counts UTF-8 bytes, not characters: the single 0xE9 becomes C3 A9 with length 2.
    // A lone 0xD800 takes three bytes, while a unit that stands for a stray byte goes out as that
    // one byte. Text behind an embedded NUL is dropped, so the three characters a, NUL, b are
    // written with length 1.
    const struct {
        const char* name;
        CFlexString text;
        Bytes bytes;
    } cases[] = {
        {"8-bit above 0x7F", CFlexString("\xE9"), {2, 0, 0, 0, 0xC3, 0xA9}},
        {"empty", CFlexString(), {0, 0, 0, 0}},
        {"surrogate pair as four bytes", CFlexString(surrogatePairAndX), {5, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80, 0x78}},
        {"byte escape as its byte", CFlexString::fromUtf8("caf\xE9", -1), {4, 0, 0, 0, 0x63, 0x61, 0x66, 0xE9}},
        {"lone surrogate in its three-byte form", CFlexString(u"\xD800" u"a"), {4, 0, 0, 0, 0xED, 0xA0, 0x80, 0x61}},
        {"two- and three-byte limits", CFlexString(u"\u07FF\u0800\uFFFF"),
         {8, 0, 0, 0, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        {"NUL ends the text", CFlexString("a\0b", 3), {1, 0, 0, 0, 0x61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenString(c.text), c.bytes);
    }
}

// Names as the program meets them (command line, dialogs, folder scans: bytes decoded by the string
// class) come back unit for unit, and so name the same file.
TEST(StreamWriteString, NamesOfEveryKindReadBackUnchanged)
{
    const char* const names[] = {"d/a\xF0\x9F\x8E\xB5.wav", "\xE9\x9F\xB3\xE6\xA5\xBD/\xE6\x9B\xB2.wav",
                                 "caf\xE9.wav", "lone \xED\xA0\x80 surrogate.wav", "\xFF\xFE", "plain.wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CFlexString text = CFlexString::fromUtf8(name, -1);
        const Bytes bytes = writtenString(text);
        EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end()), name);
        CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
        CFlexString readBack;
        EXPECT_EQ(takeMessage(reader.readString(readBack)), "");
        EXPECT_EQ(unitsOf(readBack), unitsOf(text));
        EXPECT_EQ(readBack.toUtf8(), name);
    }
}

// Long texts of every 8-bit and 16-bit character: the UTF-8 form must
// match the string class's own encoder and read back unchanged.
TEST(StreamWriteString, LongTextsRoundTrip)
{
    std::string latin1;
    // Code 0 is left out because a NUL would end the text. The 40 rounds of 255 characters give 40
    // * (127 + 128 * 2) = 15320 bytes in UTF-8, well under the limit of 61440.
    for (int repeat = 0; repeat < 40; ++repeat)
        for (int code = 1; code < 256; ++code)
            latin1.push_back(char(code));
    std::u16string bmp;
    // Taking every seventh code keeps the text under the length limit: at most 9363 units of up to
    // three bytes are 28089 bytes. Surrogates are skipped, since alone they have no standard UTF-8
    // form.
    for (unsigned code = 1; code <= 0xFFFF; code += 7)
        if (code < 0xD800 || code > 0xDFFF)
            bmp.push_back(char16_t(code));
    const CFlexString texts[] = {CFlexString(latin1.data(), int(latin1.size())), CFlexString(bmp.c_str())};
    for (const CFlexString& text : texts) {
        const Bytes bytes = writtenString(text);
        const std::string utf8 = text.toUtf8();
        ASSERT_EQ(bytes.size(), 4 + utf8.size());
        EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end()), utf8);
        CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
        CFlexString readBack;
        EXPECT_EQ(takeMessage(reader.readString(readBack)), "");
        EXPECT_EQ(unitsOf(readBack), unitsOf(text));
    }
}

// What readString would refuse is never written.
TEST(StreamWriteString, RefusesWhatCannotBeReadBack)
{
    const std::string longest(30720, '\xE9'); // 61440 bytes in UTF-8
    const std::string tooLong(30721, '\xE9');
    CRecordingOutput refused;
    EXPECT_EQ(takeMessage(refused.writeString(CFlexString(tooLong.data(), int(tooLong.size())))),
              "String length 61442 too long in writeString().");
    // The length is checked before anything goes out, so a refused string leaves no stray length
    // in the stream.
    EXPECT_TRUE(refused.writes.empty());

    const Bytes bytes = writtenString(CFlexString(longest.data(), int(longest.size())));
    CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
    CFlexString readBack;
    EXPECT_EQ(takeMessage(reader.readString(readBack)), "");
    EXPECT_EQ(readBack.length(), 30720);
}

TEST(StreamMemoryReader, EndAndSeekErrors)
{
    std::uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::uint8_t buffer[10] = {};
    CMemoryReader reader(data, 10);
    EXPECT_EQ(takeMessage(reader.read(buffer, 10)), "");
    EXPECT_EQ(std::memcmp(buffer, data, 10), 0);
    EXPECT_EQ(takeMessage(reader.read(buffer, 1)),
              "Premature end of memory resource while reading (pos 10, count 1, size 10).");
    EXPECT_EQ(positionOf(reader), 10);
    // The count goes in as the wish and comes back as what was delivered. At the end
    // readStreamed() succeeds with 0, where read() is an error.
    std::int32_t count = 5;
    EXPECT_EQ(takeMessage(reader.readStreamed(buffer, count)), "");
    EXPECT_EQ(count, 0);
    // The position just behind the last byte is allowed; the first one refused is 11. Refused
    // seeks change nothing, as the position check below shows.
    EXPECT_EQ(takeMessage(reader.setPosition(10)), "");
    EXPECT_EQ(takeMessage(reader.setPosition(11)), "Positioning beyond memory resource end (newpos 11, size 10).");
    // Positions are 64-bit: 4 GB + 5 does not wrap to 5.
    EXPECT_EQ(takeMessage(reader.setPosition((std::int64_t(1) << 32) + 5)),
              "Positioning beyond memory resource end (newpos 4294967301, size 10).");
    EXPECT_EQ(takeMessage(reader.setPosition(-1)), "Positioning beyond memory resource end (newpos -1, size 10).");
    EXPECT_EQ(positionOf(reader), 10);

    EXPECT_EQ(takeMessage(reader.setPosition(7)), "");
    // A skip past the end is refused whole: 7 + 4 = 11 exceeds 10, so the position stays at 7 and
    // does not move on to the end.
    EXPECT_EQ(takeMessage(reader.skip(4)), "Premature end of memory resource while skipping (pos 7, count 4, size 10).");
    EXPECT_EQ(positionOf(reader), 7);
    count = 5;
    EXPECT_EQ(takeMessage(reader.readStreamed(buffer, count)), "");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(positionOf(reader), 10);
    EXPECT_EQ(reader.getDataPtr(), nullptr);
}

TEST(StreamMemoryReader, StaticFormHandsOutItsBytes)
{
    static const std::uint8_t data[4] = {1, 2, 3, 4};
    CMemoryReaderStatic reader(data, 4);
    EXPECT_EQ(reader.getDataPtr(), data);
    EXPECT_EQ(takeMessage(reader.skip(3)), "");
    EXPECT_EQ(reader.getDataPtr(), data + 3);
    EXPECT_EQ(takeMessage(reader.skip(1)), "");
    EXPECT_EQ(reader.getDataPtr(), nullptr);
}

TEST(StreamPosStream, ThirtyTwoBitForms)
{
    // 2147483647 is the largest value that fits std::int32_t. One more would turn negative when
    // narrowed, and a negative value is refused with the same message.
    const struct {
        std::int64_t value;
        bool fits;
    } cases[] = {{0, true}, {2147483647, true}, {2147483648, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CFixedPosStream stream;
        stream.value = c.value;
        std::int32_t position = 77;
        std::int32_t size = 77;
        const std::string positionMessage = takeMessage(stream.getPositionInt(position));
        const std::string sizeMessage = takeMessage(stream.getSizeInt(size));
        const char* const greater2GB = "The size of the stream is above allowed 2 GB.";
        EXPECT_EQ(positionMessage, c.fits ? "" : greater2GB);
        EXPECT_EQ(sizeMessage, c.fits ? "" : greater2GB);
        EXPECT_EQ(position, c.fits ? std::int32_t(c.value) : 77);
        EXPECT_EQ(size, c.fits ? std::int32_t(c.value) : 77);
    }
    CFixedPosStream failing;
    failing.failing = true;
    std::int32_t size = 77;
    const std::vector<std::string> lines = takeLines(failing.getSizeInt(size));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused.");
    EXPECT_TRUE(isLocationIn(lines[2], "Core/Streams/CPosStream")) << lines[2];
    EXPECT_EQ(size, 77);
}

TEST(StreamDefaultSkip, ReadsAndDropsInPieces)
{
    CCountingInput input;
    // Zero and negative counts succeed without a single read, so this default cannot go back.
    EXPECT_EQ(takeMessage(input.skip(0)), "");
    EXPECT_EQ(takeMessage(input.skip(-5)), "");
    EXPECT_TRUE(input.readCounts.empty());
    EXPECT_EQ(takeMessage(input.skip(70000)), "");
    EXPECT_EQ(input.readCounts, (std::vector<std::int32_t>{32768, 32768, 4464}));

    input.failing = true;
    const std::vector<std::string> lines = takeLines(input.skip(10));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused.");
    EXPECT_TRUE(isLocationIn(lines[2], "Core/Streams/CInputStream")) << lines[2];
}

TEST(StreamTypedReads, WidthsWideningAndFailure)
{
    // The vector lists its values in reading order: FE FF twice, once as 65534 and once as -2;
    // four FF; a count of 3 with three bytes to skip; ten bytes taken as they are; and the eight
    // bytes of 1.5. The unsigned 32-bit value needs std::int64_t to stay 4294967295 and not become
    // -1.
    const Bytes bytes = {0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 9, 9, 9,
                         1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
    std::uint32_t unsigned16 = 0;
    std::int32_t signed16 = 0;
    std::int64_t unsigned32 = 0;
    std::uint8_t extended[10] = {};
    double number = 0;
    EXPECT_EQ(takeMessage(reader.read16(unsigned16)), "");
    EXPECT_EQ(takeMessage(reader.readInt16(signed16)), "");
    EXPECT_EQ(takeMessage(reader.read32(unsigned32)), "");
    EXPECT_EQ(takeMessage(reader.skipCounted()), "");
    EXPECT_EQ(takeMessage(reader.read80(extended)), "");
    EXPECT_EQ(takeMessage(reader.read64(number)), "");
    EXPECT_EQ(unsigned16, 0xFFFEu);
    EXPECT_EQ(signed16, -2);
    EXPECT_EQ(unsigned32, 0xFFFFFFFF);
    EXPECT_EQ(extended[0], 1);
    EXPECT_EQ(extended[9], 10);
    EXPECT_EQ(number, 1.5);

    std::uint32_t untouched = 77;
    const std::vector<std::string> lines = takeLines(reader.read32(untouched));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(isLocationIn(lines[2], "Core/Streams/CInputStream")) << lines[2];
    EXPECT_EQ(untouched, 77u);
}

TEST(StreamWriteSeqBuffer, ChunksOfTheSpecifiedSizes)
{
    // The first chunk holds 1024 bytes although 2048 is asked for, so the 1025th byte opens the
    // second chunk, and that one has the full 2048.
    CWriteSeqBuffer buffer(2048);
    const Bytes kilobyte(1024, 0x11);
    buffer.append(kilobyte.data(), 1024);
    EXPECT_EQ(buffer.getChunkCount(), 1);
    buffer.append(kilobyte.data(), 1);
    EXPECT_EQ(buffer.getChunkCount(), 2);
    EXPECT_EQ(buffer.getCurrentChunkByteCount(), 2048);

    Bytes data(5000);
    for (std::size_t index = 0; index < data.size(); ++index)
        data[index] = std::uint8_t(index * 7);
    CWriteSeqBuffer fresh(2048);
    fresh.append(data.data(), 5000);
    // A chunk is made larger for a piece that would not fit: 5000 - 1024 = 3976 bytes remain after
    // the first chunk, more than 2048, so the second takes them all.
    EXPECT_EQ(fresh.getChunkCount(), 2);
    EXPECT_EQ(fresh.getCurrentChunkByteCount(), 3976);
    EXPECT_EQ(fresh.getSize(), 5000);
    CInlineBuf<std::uint8_t> taken;
    fresh.takeData(taken);
    EXPECT_EQ(toBytes(taken), data);
    EXPECT_EQ(fresh.getSize(), 0);
    EXPECT_EQ(fresh.getChunkCount(), 1);
}

// Random pieces at each chunk size the system uses: the bytes come back in order from takeData and
// from writeTo, whose pieces are the chunks (each later chunk at least the chunk size).
TEST(StreamWriteSeqBuffer, RandomPiecesComeBackInOrder)
{
    std::mt19937 random(12345);
    for (const std::int32_t chunkByteCount : {1024, 2048, 32768}) {
        SCOPED_TRACE(chunkByteCount);
        CWriteSeqBuffer buffer(chunkByteCount);
        // The second round fills the same buffer again after takeData(), which shows that no bytes
        // stay behind from the first.
        for (int round = 0; round < 2; ++round) {
            Bytes expected;
            while (expected.size() < 150000) {
                Bytes piece(random() % 9000);
                for (std::uint8_t& byte : piece)
                    byte = std::uint8_t(random());
                EXPECT_EQ(takeMessage(buffer.write(piece.data(), std::int32_t(piece.size()))), "");
                expected.insert(expected.end(), piece.begin(), piece.end());
            }
            EXPECT_EQ(buffer.getSize(), std::int32_t(expected.size()));
            CRecordingOutput output;
            // writeTo() only copies the content out: takeData() further down still finds all of
            // it.
            EXPECT_EQ(takeMessage(buffer.writeTo(output)), "");
            EXPECT_EQ(output.joined(), expected);
            ASSERT_EQ(int(output.writes.size()), buffer.getChunkCount());
            EXPECT_EQ(output.writes.front().size(), 1024u);
            // The last write is left out because its chunk may be only partly filled. Writing
            // index + 1 < size() avoids subtracting from an unsigned size.
            for (std::size_t index = 1; index + 1 < output.writes.size(); ++index)
                EXPECT_GE(output.writes[index].size(), std::size_t(chunkByteCount));
            CInlineBuf<std::uint8_t> taken;
            buffer.takeData(taken);
            EXPECT_EQ(toBytes(taken), expected);
        }
    }
}

TEST(StreamWriteSeqBuffer, WriteToCallsAndErrors)
{
    CWriteSeqBuffer empty(2048);
    CRecordingOutput output;
    // An empty buffer still has its one chunk, so writeTo() makes a single write of zero bytes,
    // not none.
    EXPECT_EQ(takeMessage(empty.writeTo(output)), "");
    ASSERT_EQ(output.writes.size(), 1u);
    EXPECT_TRUE(output.writes[0].empty());

    CWriteSeqBuffer full(2048);
    const Bytes data(3000, 0x5A);
    full.append(data.data(), 3000);
    // This output takes one write and refuses the next. Of 3000 bytes the first chunk holds 1024,
    // so the refused one has 1976; what was written before stays written.
    CRecordingOutput failing(1);
    const std::vector<std::string> lines = takeLines(full.writeTo(failing));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused 1976 bytes.");
    EXPECT_TRUE(isLocationIn(lines[2], "Core/Streams/CWriteSeqBuffer")) << lines[2];
    EXPECT_EQ(failing.writes.size(), 1u);
}
