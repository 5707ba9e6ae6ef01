/*
 * Checks the compressed record formats and the zip streams beneath them, from exact bytes through
 * damaged input to the memory a false header can make a reader reserve. Helpers write a record
 * through a CWriteSeqBuffer and read it back through a memory reader, turning the error chain into
 * text, so that tests compare message, data and reader position. For damaged records the size
 * fields are forged and the header check recomputed, which carries a bad size past the check to
 * the code that must refuse it. The last tests drive the zip streams directly, against an output
 * that records its writes and can refuse them.
 */
#include "support/StreamTestHelpers.h"

#include "Core/Memory/CBlockPool.h"
#include "Core/Streams/CInputZipStream.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>

using namespace qlx;
using namespace streamtest;

namespace {

// Selects the record layout. Both start with a 4-byte id and the 4-byte unpacked size; zlib
// follows with the 4-byte check and its stream from offset 12, while lz4 puts the 4-byte packed
// size before the check and its block from offset 16.
enum class EForm { zlib, lz4 };

// The same seed gives the same bytes on every run, as the standard fixes the sequence of mt19937.
// Such data hardly shrinks, so the tests can rely on the packed form being about as long as the
// input.
Bytes randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

// Text-like data that compresses well.
Bytes compressibleBytes(std::size_t count)
{
    static const char words[] = "sample rate converter bandwidth dither ";
    Bytes bytes(count);
    // The step of 7/5 skips some letters: indexes 0 to 4 take positions 0, 1, 2, 4 and 5. With 39
    // characters in words the pattern repeats after 195 bytes, as 195 * 7 / 5 = 273 = 7 * 39. The
    // - 1 leaves out the terminating zero.
    for (std::size_t index = 0; index < count; ++index)
        bytes[index] = std::uint8_t(words[(index * 7 / 5) % (sizeof(words) - 1)]);
    return bytes;
}

// A write error is reported as a test failure but does not stop the helper, which still returns
// the bytes the buffer holds.
Bytes writeRecord(EForm form, const Bytes& data, std::int32_t id)
{
    CWriteSeqBuffer buffer(32768);
    const CInlineBuf<std::uint8_t> input = toBuffer(data);
    CErrorChain* error = form == EForm::zlib ? buffer.writeCompressedData(input, id)
                                             : buffer.writeCompressedDataLZ4(input, id);
    EXPECT_EQ(takeMessage(error), "");
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    return toBytes(bytes);
}

// Reads one record; gives the message ("" on success), the data and the bytes consumed.
struct SReadResult {
    std::string message;
    Bytes data;
    // The reader's position after the read, counted from the start of its source. It equals the
    // length of the record only if the reader began at 0; after a second record in one stream it
    // covers both.
    std::int64_t consumedCount;
};

SReadResult readRecord(CMemoryReader& reader, EForm form, std::int32_t expectedId)
{
    CInlineBuf<std::uint8_t> out;
    CErrorChain* error = form == EForm::zlib ? reader.readCompressedData(out, expectedId)
                                             : reader.readCompressedDataLZ4(out, expectedId);
    SReadResult result{takeMessage(error), toBytes(out), -1};
    // The position is asked for after a failed read too; the tests of damaged records use it to
    // see how far the reader got before it refused.
    EXPECT_EQ(takeMessage(reader.getPosition(result.consumedCount)), "");
    return result;
}

// Reads with a new CMemoryReader that starts at 0, so consumedCount belongs to this record alone.
SReadResult readRecord(const Bytes& bytes, EForm form, std::int32_t expectedId)
{
    CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
    return readRecord(reader, form, expectedId);
}

// Rewrites the size fields of a record and the header check over them, so that only the sizes lie.
Bytes withSizes(Bytes record, EForm form, std::int32_t byteCount, std::int32_t packedByteCount = 0)
{
    // The record comes in by value, so the caller's copy stays intact. It must hold at least the
    // whole header, 12 bytes for zlib or 16 for lz4, as the copies below do not look at its
    // length.
    std::memcpy(record.data() + 4, &byteCount, 4);
    const unsigned sizeFieldsCount = form == EForm::zlib ? 4 : 8;
    if (form == EForm::lz4)
        std::memcpy(record.data() + 8, &packedByteCount, 4);
    // The check covers the size fields and not the id, and is stored right behind them: at offset
    // 8 for zlib, at 12 for lz4.
    const std::int32_t check = computeRecordHeaderCheck(record.data() + 4, sizeFieldsCount);
    std::memcpy(record.data() + 4 + sizeFieldsCount, &check, 4);
    return record;
}

// Valid for the lz4 layout alone; a zlib record has its header check at offset 8.
std::int32_t packedSizeOf(const Bytes& lz4Record)
{
    std::int32_t packedByteCount;
    std::memcpy(&packedByteCount, lz4Record.data() + 8, 4);
    return packedByteCount;
}

// The tests can be pointed at a folder of their own by the environment variable; otherwise the
// system's temporary folder serves. The subfolder has a fixed name, so two runs at once in the
// same place would share it.
std::filesystem::path testFolder()
{
    const char* folder = std::getenv("ZENTROVA_TEST_TMP");
    std::filesystem::path path = folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
    path /= "compressed-records";
    std::filesystem::create_directories(path);
    return path;
}

Bytes fileBytes(const std::filesystem::path& path)
{
    // Binary mode and istreambuf_iterator give the bytes unchanged, white space included. A file
    // that cannot be opened yields empty Bytes, which then fails the comparison in the test.
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CompressedRecordZlib, ByteVectors)
{
    const struct {
        const char* name;
        Bytes data;
        Bytes record;
    } cases[] = {
        {"empty", {}, {0x64, 0x73, 0x74, 0x72, 0, 0, 0, 0, 0x01, 0x00, 0x04, 0x00, 0x78, 0x5E, 0x03, 0, 0, 0, 0, 0x01}},
        {"abc",
         {'a', 'b', 'c'},
         {0x64, 0x73, 0x74, 0x72, 0x03, 0, 0, 0, 0x04, 0x00, 0x10, 0x00, 0x78, 0x5E, 0x4B, 0x4C, 0x4A, 0x06, 0x00,
          0x02, 0x4D, 0x01, 0x27}},
    };
    // The written record is compared whole, compressed payload included, so a change in the packed
    // form shows here even if the reader would still get the data back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes record = writeRecord(EForm::zlib, c.data, recordIdString);
        EXPECT_EQ(record, c.record);
        const SReadResult result = readRecord(record, EForm::zlib, recordIdString);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(result.data, c.data);
    }
    // The check can be followed by hand: Adler-32 starts with a = 1 and b = 0, and the size bytes
    // 5, 0, 0, 0 make a = 6 and b = 6 + 6 + 6 + 6 = 24. With b in the upper half, that is stored
    // as 06 00 18 00.
    const Bytes five = writeRecord(EForm::zlib, {1, 2, 3, 4, 5}, recordIdAppData);
    EXPECT_EQ(Bytes(five.begin() + 4, five.begin() + 12), (Bytes{5, 0, 0, 0, 0x06, 0x00, 0x18, 0x00}));
}

TEST(CompressedRecord, RoundTrips)
{
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"inline limit", randomBytes(64, 1)},
        {"past inline", randomBytes(65, 2)},
        {"compressible", compressibleBytes(300000)},
        {"random, several zip buffers", randomBytes(200000, 3)},
    };
    for (const auto& c : cases) {
        // Both forms run on the same data, so a difference between them points at the form and not
        // at the input.
        for (const EForm form : {EForm::zlib, EForm::lz4}) {
            SCOPED_TRACE(std::string(c.name) + (form == EForm::zlib ? " zlib" : " lz4"));
            const Bytes record = writeRecord(form, c.data, recordIdPreset);
            const SReadResult copied = readRecord(record, form, recordIdPreset);
            EXPECT_EQ(copied.message, "");
            EXPECT_EQ(copied.data, c.data);
            // The exact position is asserted for LZ4 alone. Its header names the packed size, so
            // the reader knows where the block ends; a zlib header has no such field.
            if (form == EForm::lz4) {
                EXPECT_EQ(copied.consumedCount, std::int64_t(record.size()));
                CMemoryReaderStatic inPlace(record.data(), std::int32_t(record.size()));
                const SReadResult decodedInPlace = readRecord(inPlace, form, recordIdPreset);
                EXPECT_EQ(decodedInPlace.message, "");
                EXPECT_EQ(decodedInPlace.data, c.data);
                EXPECT_EQ(decodedInPlace.consumedCount, std::int64_t(record.size()));
            }
        }
    }
}

// LZ4 records consume exactly their bytes, so several follow one another in one stream.
TEST(CompressedRecordLZ4, RecordsInSequence)
{
    const Bytes first = compressibleBytes(5000);
    const Bytes second = randomBytes(700, 4);
    CWriteSeqBuffer buffer(2048);
    EXPECT_EQ(takeMessage(buffer.writeCompressedDataLZ4(toBuffer(first), recordIdTexture)), "");
    EXPECT_EQ(takeMessage(buffer.writeCompressedDataLZ4(toBuffer(second), recordIdTexture)), "");
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    CMemoryReader copied(bytes);
    CMemoryReaderStatic inPlace(bytes);
    // Both readers walk the same bytes. The first read has to stop exactly at the second record,
    // or the next id would be taken from the wrong place and the read refused.
    for (CMemoryReader* reader : std::initializer_list<CMemoryReader*>{&copied, &inPlace}) {
        EXPECT_EQ(readRecord(*reader, EForm::lz4, recordIdTexture).data, first);
        const SReadResult result = readRecord(*reader, EForm::lz4, recordIdTexture);
        EXPECT_EQ(result.data, second);
        EXPECT_EQ(result.consumedCount, bytes.size());
    }
}

// An independent inflater reads what we write: the header check is zlib's Adler-32 of the size
// bytes and the payload is one zlib stream at level 5.
TEST(CompressedRecordZlib, PythonZlibReadsThePayload)
{
    if (std::system("python3 -c 'import zlib' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib is not available";
    const Bytes data = compressibleBytes(100000);
    const std::filesystem::path folder = testFolder();
    const std::filesystem::path recordPath = folder / "record.bin";
    const std::filesystem::path payloadPath = folder / "payload.bin";
    const Bytes record = writeRecord(EForm::zlib, data, recordIdAppData);
    // The ofstream is a temporary that is destroyed at the end of this statement, which flushes
    // and closes the file before python opens it.
    std::ofstream(recordPath, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), record.size());
    // The script is passed to the shell inside double quotes, so it must keep to single quotes and
    // avoid $, backquotes and backslashes that reach the shell. The test on eof and unused_data
    // proves that one stream fills the payload to its last byte.
    const std::string script =
        "import sys, zlib\n"
        "r = open(sys.argv[1], 'rb').read()\n"
        "assert r[0:4] == b'adat'\n"
        "assert zlib.adler32(r[4:8]) == int.from_bytes(r[8:12], 'little')\n"
        "assert r[12:14] == bytes([0x78, 0x5E])\n"
        "d = zlib.decompressobj()\n"
        "p = d.decompress(r[12:])\n"
        "assert d.eof and not d.unused_data\n"
        "assert len(p) == int.from_bytes(r[4:8], 'little')\n"
        "open(sys.argv[2], 'wb').write(p)\n";
    const std::string command = "python3 -c \"" + script + "\" '" + recordPath.string() + "' '" + payloadPath.string() + "'";
    // Stops the test if an assertion of the script failed, as payload.bin would then be missing or
    // left from before. The folder stays behind in that case.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fileBytes(payloadPath), data);
    std::filesystem::remove_all(folder);
}

TEST(CompressedRecordZlib, DamagedRecordsAreRefused)
{
    const Bytes abc = writeRecord(EForm::zlib, {'a', 'b', 'c'}, recordIdString);
    Bytes sizeChanged = abc;
    // Only the size changes, from 3 to 4, while the stored check stays 1048580 (16 * 65536 + 4).
    // Four gives a = 5 and b = 20, so the reader computes 20 * 65536 + 5 = 1310725. The message
    // names the stored check as expected and the computed one as read.
    sizeChanged[4] = 4;
    Bytes badBlock = abc;
    // Byte 14 is the first after the 12-byte header and the 2-byte zlib header. Its lowest bit
    // marks the final block and the next two hold the type, so 0x07 gives type 3, which deflate
    // does not define.
    badBlock[14] = 0x07; // a final block of the reserved type
    Bytes sizeZeroWithoutStream(abc.begin(), abc.begin() + 12);
    sizeZeroWithoutStream = withSizes(sizeZeroWithoutStream, EForm::zlib, 0);
    // These two bytes are no zlib stream, so the case passes only if the reader leaves the payload
    // alone when the size is 0.
    sizeZeroWithoutStream.insert(sizeZeroWithoutStream.end(), {0xDE, 0xAD});
    // A string record may hold at most 61444 bytes, a data record 268435456. A claim of 200 MB
    // (209715200) thus gets past the limit only with this id and reaches the inflater.
    const Bytes abcData = writeRecord(EForm::zlib, {'a', 'b', 'c'}, recordIdAppData);
    const struct {
        const char* name;
        Bytes bytes;
        std::int32_t expectedId;
        std::string message;
        // The checked values follow the header: 4 if the id is refused, 8 if the source ends
        // before the check, 12 if the check or the size is refused.
        std::int64_t consumedCount; // -1: not checked
        Bytes data;
    } cases[] = {
        {"other id", abc, recordIdAppData,
         "Invalid ID encountered when reading compressed data (expected 1952539745, read 1920234340).", 4, {}},
        {"size byte changed", sizeChanged, recordIdString,
         "Invalid CRC encountered when reading compressed data (expected 1048580, read 1310725).", 12, {}},
        {"header cut", Bytes(abc.begin(), abc.begin() + 10), recordIdString,
         "Premature end of memory resource while reading (pos 8, count 4, size 10).", 8, {}},
        {"payload cut", Bytes(abc.begin(), abc.begin() + 17), recordIdString, "Premature end of file.", -1, {}},
        {"size above payload", withSizes(abc, EForm::zlib, 4), recordIdString, "Premature end of file.", -1, {}},
        {"payload damaged", badBlock, recordIdString, "zlib inflate error -3 (invalid block type).", -1, {}},
        {"negative size", withSizes(abc, EForm::zlib, -1), recordIdString,
         "Invalid size encountered when reading compressed data (size -1, allowed 0 to 61444).", 12, {}},
        {"string record too large", withSizes(abc, EForm::zlib, 61445), recordIdString,
         "Invalid size encountered when reading compressed data (size 61445, allowed 0 to 61444).", 12, {}},
        {"2 GB demanded", withSizes(abc, EForm::zlib, 0x7FFFFFFF), recordIdString,
         "Invalid size encountered when reading compressed data (size 2147483647, allowed 0 to 61444).", 12, {}},
        {"2 GB demanded, data record", withSizes(abcData, EForm::zlib, 0x7FFFFFFF), recordIdAppData,
         "Invalid size encountered when reading compressed data (size 2147483647, allowed 0 to 268435456).", 12, {}},
        // Within the limit the buffer grows with the inflated bytes, so the claim reserves little.
        {"200 MB claimed, 3 bytes there", withSizes(abcData, EForm::zlib, 200 * 1024 * 1024), recordIdAppData,
         "Premature end of file.", -1, {}},
        {"size 0 needs no stream", sizeZeroWithoutStream, recordIdString, "", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SReadResult result = readRecord(c.bytes, EForm::zlib, c.expectedId);
        EXPECT_EQ(result.message, c.message);
        // No case expects data, as a failed read must not hand out a part. With the size raised to
        // 4, for example, the three real bytes inflate before the stream ends, and still the
        // output has to be empty.
        EXPECT_EQ(result.data, c.data);
        if (c.consumedCount >= 0) {
            EXPECT_EQ(result.consumedCount, c.consumedCount);
        }
    }
}

TEST(CompressedRecordLZ4, DamagedRecordsAreRefused)
{
    const Bytes data = compressibleBytes(100);
    const Bytes record = writeRecord(EForm::lz4, data, recordIdTexture);
    // Taken from the record and not written as a number, since it depends on how the LZ4 library
    // packs the data.
    const std::int32_t packed = packedSizeOf(record);
    const std::string packedText = std::to_string(packed);
    Bytes checkChanged = record;
    // Flips the lowest bit of the stored check, hence the ^ 1 in the expected value of the
    // message.
    checkChanged[12] ^= 1;
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"intact", withSizes(record, EForm::lz4, 100, packed), ""},
        {"check changed", checkChanged, "Invalid CRC encountered when reading compressed data (expected "
                                            + std::to_string(computeRecordHeaderCheck(record.data() + 4, 8) ^ 1)
                                            + ", read " + std::to_string(computeRecordHeaderCheck(record.data() + 4, 8))
                                            + ")."},
        {"size one short", withSizes(record, EForm::lz4, 99, packed),
         "Invalid uncompressed data (expected " + packedText + " bytes, read 99)."},
        {"size one over", withSizes(record, EForm::lz4, 101, packed),
         "Invalid uncompressed data (expected " + packedText + " bytes, read 101)."},
        {"negative size", withSizes(record, EForm::lz4, -1, packed),
         "Invalid size encountered when reading compressed data (size -1, packed size " + packedText + ")."},
        {"negative packed size", withSizes(record, EForm::lz4, 100, -1),
         "Invalid size encountered when reading compressed data (size 100, packed size -1)."},
        {"more than a block can decode to", withSizes(record, EForm::lz4, 255 * packed + 1, packed),
         "Invalid size encountered when reading compressed data (size " + std::to_string(255 * packed + 1)
             + ", packed size " + packedText + ")."},
        {"2 GB demanded", withSizes(record, EForm::lz4, 0x7FFFFFFF, 0x7FFFFFFF),
         "Invalid size encountered when reading compressed data (size 2147483647, packed size 2147483647)."},
    };
    // The forged sizes of over 255 times the packed size go beyond what an LZ4 block can expand
    // to: were packed 40, the case would claim 10201 bytes. The 2 GB case keeps both sizes equal,
    // so that ratio alone would not refuse it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryReader copied(c.bytes.data(), std::int32_t(c.bytes.size()));
        CMemoryReaderStatic inPlace(c.bytes.data(), std::int32_t(c.bytes.size()));
        for (CMemoryReader* reader : std::initializer_list<CMemoryReader*>{&copied, &inPlace}) {
            const SReadResult result = readRecord(*reader, EForm::lz4, recordIdTexture);
            EXPECT_EQ(result.message, c.message);
            // An empty expected message means success and the full data; with an error the output
            // must be empty for both readers.
            EXPECT_EQ(result.data, c.message.empty() ? data : Bytes());
        }
    }
    // The id is compared before anything else in the record is used. The record was written with
    // recordIdTexture, whose value is the 0 in the message.
    EXPECT_EQ(readRecord(record, EForm::lz4, recordIdAppData).message,
              "Invalid ID encountered when reading compressed data (expected 1952539745, read 0).");
}

// A packed size beyond the bytes there fails on reading (copy) or skipping (in place) before the
// output is reserved.
TEST(CompressedRecordLZ4, PackedBlockCut)
{
    const Bytes record = writeRecord(EForm::lz4, compressibleBytes(100), recordIdTexture);
    const std::int32_t packed = packedSizeOf(record);
    const Bytes cut(record.begin(), record.end() - 1);
    // Position 16 is the end of the header: id, size, packed size and check of 4 bytes each. The
    // source holds 16 + packed - 1 bytes, so the block is short by exactly one.
    const std::string counts = "(pos 16, count " + std::to_string(packed) + ", size " + std::to_string(cut.size()) + ").";
    const SReadResult copied = readRecord(cut, EForm::lz4, recordIdTexture);
    EXPECT_EQ(copied.message, "Premature end of memory resource while reading " + counts);
    CMemoryReaderStatic inPlace(cut.data(), std::int32_t(cut.size()));
    EXPECT_EQ(readRecord(inPlace, EForm::lz4, recordIdTexture).message,
              "Premature end of memory resource while skipping " + counts);
}

// Sizes in a damaged header claim far more than the bytes there: the readers reserve what the
// bytes there justify, not the claim. Measured by the allocator's C-heap counters, which see the
// large blocks of either allocator mode.
TEST(CompressedRecord, ClaimedSizesReserveLittle)
{
    // Stays below the 268435456 allowed for a data record, so the limit does not refuse it first.
    // For LZ4 the packed size must allow it as well: 209715200 / 255 + 1 = 822413, and 822413 *
    // 255 = 209715315 covers the claim, while 822412 would fall 140 bytes short.
    constexpr std::int32_t claimed = 200 * 1024 * 1024;
    constexpr std::size_t reserveBound = 2 * 1024 * 1024; // the first growing piece, zlib's state
    const Bytes zlibRecord = withSizes(writeRecord(EForm::zlib, {'a', 'b', 'c'}, recordIdAppData), EForm::zlib, claimed);
    const Bytes lz4Record = writeRecord(EForm::lz4, compressibleBytes(100), recordIdAppData);
    // The packed size that allows the claim, its bytes missing.
    const Bytes lz4Claim = withSizes(lz4Record, EForm::lz4, claimed, claimed / 255 + 1);
    const struct {
        const char* name;
        const Bytes& bytes;
        EForm form;
        bool inPlace;
    } cases[] = {
        {"zlib: 200 MB claimed, 3 bytes there", zlibRecord, EForm::zlib, false},
        {"LZ4: 200 MB claimed, packed bytes missing, copied", lz4Claim, EForm::lz4, false},
        {"LZ4: 200 MB claimed, packed bytes missing, in place", lz4Claim, EForm::lz4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryReader copied(c.bytes.data(), std::int32_t(c.bytes.size()));
        CMemoryReaderStatic inPlace(c.bytes.data(), std::int32_t(c.bytes.size()));
        // Taken after both readers are built, so that whatever they hold is part of the base level
        // and the peak shows the cost of the read alone.
        const std::size_t before = heapBytesInUse();
        resetPeakHeapBytes();
        const SReadResult result = readRecord(c.inPlace ? inPlace : copied, c.form, recordIdAppData);
        EXPECT_LT(peakHeapBytes() - before, reserveBound);
        EXPECT_NE(result.message, "");
        // After the failure the counted heap must be back at its old level, so no output buffer or
        // inflater state may be left behind.
        EXPECT_EQ(heapBytesInUse(), before);
    }
}

TEST(CompressedRecord, WritersRefuseWhatReadersRefuse)
{
    // One byte above the 61444 a string record may hold.
    const Bytes tooLong(61445, 'x');
    for (const EForm form : {EForm::zlib, EForm::lz4}) {
        CRecordingOutput output;
        const CInlineBuf<std::uint8_t> data = toBuffer(tooLong);
        CErrorChain* error = form == EForm::zlib ? output.writeCompressedData(data, recordIdString)
                                                 : output.writeCompressedDataLZ4(data, recordIdString);
        EXPECT_EQ(takeMessage(error), "Data of 61445 bytes too large for a compressed record (at most 61444).");
        // The length has to be checked before the header goes out, or the target would be left
        // with the start of a record that never gets its payload.
        EXPECT_TRUE(output.writes.empty());
    }
}

TEST(ZipStream, DeflatedPiecesAndRoundTrip)
{
    const Bytes data = randomBytes(100000, 5);
    // Declared outside the block because the destructor of the deflater still writes to it.
    CRecordingOutput target;
    {
        COutputZipStream deflater;
        EXPECT_EQ(takeMessage(deflater.open(target, 5)), "");
        // Writes twelve pieces of 7777 bytes and a last one of 6676, a size that does not divide
        // 32768, so the output pieces cannot simply follow the input pieces.
        for (std::size_t offset = 0; offset < data.size(); offset += 7777) {
            const std::size_t count = std::min<std::size_t>(7777, data.size() - offset);
            EXPECT_EQ(takeMessage(deflater.write(data.data() + offset, std::int32_t(count))), "");
        }
        // The destructor finishes the stream.
    }
    // Three full pieces hold 98304 bytes, less than the 100000 random bytes that hardly shrink, so
    // a fourth write is needed. All but the last must be full, and the last must not be empty.
    ASSERT_GE(target.writes.size(), 4u);
    for (std::size_t index = 0; index + 1 < target.writes.size(); ++index)
        EXPECT_EQ(target.writes[index].size(), 32768u);
    EXPECT_LE(target.writes.back().size(), 32768u);
    EXPECT_GT(target.writes.back().size(), 0u);

    const Bytes stream = target.joined();
    CMemoryReader source(stream.data(), std::int32_t(stream.size()));
    CInputZipStream inflater;
    EXPECT_EQ(takeMessage(inflater.open(source)), "");
    Bytes inflated(data.size());
    EXPECT_EQ(takeMessage(inflater.read(inflated.data(), std::int32_t(inflated.size()))), "");
    EXPECT_EQ(inflated, data);
    EXPECT_EQ(takeMessage(inflater.close()), "");
    // Closing a second time is no error.
    EXPECT_EQ(takeMessage(inflater.close()), "");
}

// A zlib stream that ends before the count is met, with more bytes after it, ends with an error
// instead of asking zlib again and again.
TEST(ZipStream, StreamEndingEarly)
{
    CRecordingOutput target;
    COutputZipStream deflater;
    EXPECT_EQ(takeMessage(deflater.open(target, 5)), "");
    EXPECT_EQ(takeMessage(deflater.write("hello", 5)), "");
    EXPECT_EQ(takeMessage(deflater.close()), "");
    Bytes bytes = target.joined();
    // With these bytes behind it the source does not run dry, so the error below can come only
    // from the end of the zlib stream.
    const Bytes trailing = randomBytes(100, 6);
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());

    CMemoryReader source(bytes.data(), std::int32_t(bytes.size()));
    CInputZipStream inflater;
    EXPECT_EQ(takeMessage(inflater.open(source)), "");
    char text[20] = {};
    EXPECT_EQ(takeMessage(inflater.read(text, 5)), "");
    EXPECT_EQ(std::string(text, 5), "hello");
    EXPECT_EQ(takeMessage(inflater.read(text, 1)), "Premature end of file.");
    // Asked again, the stream must give the same error and not turn to the trailing bytes.
    EXPECT_EQ(takeMessage(inflater.read(text, 1)), "Premature end of file.");

    CMemoryReader again(bytes.data(), std::int32_t(bytes.size()));
    // The inflater is opened again without a close, which has to clear the ended state of the
    // first stream.
    EXPECT_EQ(takeMessage(inflater.open(again)), "");
    // Five of the 20 bytes could be delivered, but a read that cannot be met in full is an error.
    EXPECT_EQ(takeMessage(inflater.read(text, 20)), "Premature end of file.");
}

TEST(ZipStream, ClosedStreamsAndFailingTargets)
{
    CInputZipStream inflater;
    COutputZipStream deflater;
    char byte = 0;
    // Closing streams that were never opened succeeds, while reading or writing with them is
    // refused.
    EXPECT_EQ(takeMessage(inflater.close()), "");
    EXPECT_EQ(takeMessage(deflater.close()), "");
    EXPECT_EQ(takeMessage(inflater.read(&byte, 1)), "Input stream not specified.");
    EXPECT_EQ(takeMessage(deflater.write(&byte, 1)), "Output stream not specified.");

    // A refused piece ends the stream: nothing more reaches the target, also not from close.
    const Bytes data = randomBytes(100000, 7);
    // The argument is the number of writes accepted before the output refuses: 0 refuses the
    // first, 1 below lets the record header through.
    CRecordingOutput failing(0);
    EXPECT_EQ(takeMessage(deflater.open(failing, 5)), "");
    // So much random data fills a 32768-byte piece during the write itself, so the refusal comes
    // back from write and not only from close.
    const std::vector<std::string> lines = takeLines(deflater.write(data.data(), std::int32_t(data.size())));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused 32768 bytes.");
    EXPECT_TRUE(isLocationIn(lines[2], "Core/Streams/COutputZipStream")) << lines[2];
    // The failed write has already ended the stream, so close has nothing to flush and reports no
    // error, and a further write finds no target.
    EXPECT_EQ(takeMessage(deflater.close()), "");
    EXPECT_EQ(takeMessage(deflater.write(data.data(), 1)), "Output stream not specified.");

    // A record whose target refuses its header stops there.
    CRecordingOutput refusesHeader(0);
    EXPECT_EQ(takeMessage(refusesHeader.writeCompressedData(toBuffer(data), recordIdAppData)), "Refused 12 bytes.");
    CRecordingOutput refusesStream(1);
    EXPECT_EQ(takeMessage(refusesStream.writeCompressedData(toBuffer(data), recordIdAppData)), "Refused 32768 bytes.");
    // The one accepted write is the 12-byte header; the refused piece is not recorded and no other
    // follows it.
    EXPECT_EQ(refusesStream.writes.size(), 1u);
}
