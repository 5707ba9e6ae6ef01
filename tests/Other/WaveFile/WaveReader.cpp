// Opening audio files: container detection, the chunk walk of RIFF, RF64 and Wave64, the format
// chunk, and the block sequence of readSamples.
#include "support/DebugLogRecorder.h"
#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"

#include "Core/Streams/CFileReader.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace wavetest;
using qlx::CWaveFile;

// Stereo 16-bit sample data whose samples count up from first.
Bytes stereo16Data(int frameCount, int first = 1)
{
    ByteWriter data;
    // Interleaved, two samples a frame: 2 frames from 1 give 1, 2, 3, 4, with the odd values on
    // the left. Swapped channels or a skipped frame thus show up in the values.
    for (int sample = 0; sample < 2 * frameCount; ++sample)
        data.u16(std::uint32_t(first + sample));
    return data.bytes;
}

// Takes 24 bytes, an 8-byte chunk header and the 16 bytes of the format. The sizes and offsets
// spelled out in the tests below count on this.
Bytes fmtChunk() { return riffChunk("fmt ", stereo16Format()); }
// Takes 8 header bytes and 4 bytes a frame, so 16 with the default two frames. A file of this
// format and data has 12 + 24 + 16 = 52 bytes, and its samples start at byte 44.
Bytes dataChunk(int frameCount = 2, int first = 1) { return riffChunk("data", stereo16Data(frameCount, first)); }

Bytes ds64Body(std::uint64_t riffSize, std::uint64_t dataSize)
{
    // Makes 28 bytes, 36 with the chunk header: RIFF size, data size, number of frames and an
    // empty table. The 4 is the frame size of stereo 16-bit, so the frame number fits that format
    // alone.
    return ByteWriter().u64(riffSize).u64(dataSize).u64(dataSize / 4).u32(0).bytes;
}

// --- Container detection ---

TEST(WaveOpen, FirstBytesDecideTheContainer)
{
    // The first four bytes are judged as a little-endian number, which the message prints in
    // decimal: "RIFX" is 0x58464952, or 1481001298. The lower-case "riff" gets past this test and
    // fails with a different message, because Wave64 needs the rest of its GUID too.
    const struct {
        const char* name;
        Bytes bytes;
        const char* messageStart;
    } cases[] = {
        {"empty", {}, "Premature end of memory resource while reading"},
        {"three bytes of RIFF", {'R', 'I', 'F'}, "Premature end of memory resource while reading"},
        {"RIFX", ByteWriter().tag("RIFX").fill(12).bytes, "Unrecognized file type '1481001298'."},
        {"OggS", ByteWriter().tag("OggS").fill(40).bytes, "Unrecognized file type '1399285583'."},
        {"riff without the Wave64 GUID", ByteWriter().tag("riff").fill(60).bytes,
         "File lacks recognized PCM sound data."},
        {"RIFF without its size", ByteWriter().tag("RIFF").u16(0).bytes, "Premature end of memory resource"},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(testCase.bytes);
        // With position 0, rfind matches at the very start only, so the cases can leave out the
        // stream positions with which some messages go on.
        EXPECT_EQ(opened.openMessage.rfind(testCase.messageStart, 0), 0u)
            << testCase.name << ": " << opened.openMessage;
    }
}

TEST(WaveOpen, FormatAndDataAreBothRequired)
{
    // Whether both chunks are there is decided after the walk, so the data may come first. A
    // refused format ends the open with its own message even though a data chunk follows.
    const struct {
        const char* name;
        std::vector<Bytes> chunks;
        const char* message;
    } cases[] = {
        {"no data", {fmtChunk()}, "File lacks recognized PCM sound data."},
        {"no format", {dataChunk()}, "File lacks recognized PCM sound data."},
        {"rejected format", {riffChunk("fmt ", plainFormat(2, 2, 4, 16)), dataChunk()},
         "Unsupported format tag '2'."},
        {"data before format", {dataChunk(), fmtChunk()}, ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(OpenedBytes(riffFile(testCase.chunks)).openMessage, testCase.message) << testCase.name;
}

TEST(WaveOpen, WhatTheWalkPassesOverGoesToTheDebugLog)
{
    const Bytes bytes = riffFile({riffChunk("abcd", counting(3)), fmtChunk(),
                                  riffChunk("LIST", ByteWriter().tag("exif").fill(4).bytes), dataChunk()});
    // Has to exist before the open, because the walk logs while it runs.
    testsupport::DebugLogRecorder log;
    OpenedBytes opened(bytes);
    EXPECT_EQ(opened.openMessage, "");
    // The first body starts at 12 + 8 = 20 and takes 4 bytes with its pad. The format takes 24
    // more, so the LIST header is at 48 and its body at 56. For a list the log names the list type
    // and leaves its 4 bytes out of the size, while the offset still points at the type.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"CWaveFile: passed over 'abcd' (3 bytes at offset 20)",
                                                    "CWaveFile: passed over 'exif' (4 bytes at offset 56)"}));
}

TEST(WaveOpen, FrameCountDropsAnIncompleteLastFrame)
{
    // 1001 bytes are 250 frames of 4 bytes and one byte over. dataSize keeps the size from the
    // file, frameCount rounds down, and reading gives 250 * 2 = 500 samples.
    OpenedBytes opened(riffFile({fmtChunk(), riffChunk("data", counting(1001))}));
    ASSERT_EQ(opened.openMessage, "");
    EXPECT_EQ(opened.file.dataSize, 1001);
    EXPECT_EQ(opened.file.frameCount, 250);
    EXPECT_EQ(readAllSamples(opened.file).samples.size(), 500u);
}

TEST(WaveOpen, NegativeDataSizeIsRefused)
{
    // A "ds64" behind the data chunk of a plain RIFF file sets the data size; here -4 bytes.
    OpenedBytes opened(riffFile({fmtChunk(), dataChunk(), riffChunk("ds64", ds64Body(0, std::uint64_t(-4)))}));
    // At 4 bytes a frame, -4 bytes become -1 frames, so even the initial read position 0 lies
    // beyond the end. That position check is what refuses the file.
    EXPECT_EQ(opened.openMessage,
              "Changing read position (0) beyond available sample data (-1) is not allowed.");
}

TEST(WaveOpen, CueBlockStartBecomesFramesAndSampleOffsetStays)
{
    // The cue chunk stores the block start in bytes and the sample offset in frames.
    const Bytes bytes = riffFile({fmtChunk(), dataChunk()});
    qlx::CMemoryReader stream(bytes.data(), std::int32_t(bytes.size()));
    CWaveFile file;
    // Planted before the open, since the file itself has no cue chunk. openStream keeps markers
    // that exist already and converts them with the frame size it finds.
    qlx::CWaveMarker* marker = file.markers.addNew();
    marker->blockStart = 8820;
    marker->sampleOffset = 100;
    marker->position = 7;
    marker->length = 5;
    ASSERT_EQ(takeMessage(file.openStream(stream)), "");
    // 8820 bytes / 4 bytes a frame = 2205. The file has just 2 frames, so the marker is not held
    // against its length.
    EXPECT_EQ(marker->blockStart, 2205);
    EXPECT_EQ(marker->sampleOffset, 100);
    EXPECT_EQ(marker->position, 7);
    EXPECT_EQ(marker->length, 5);
}

TEST(WaveOpen, FileAndMemoryStreamOpenAlike)
{
    const Bytes bytes = riffFile({fmtChunk(), dataChunk(3)});
    testsupport::TempFolder folder("wave-open");
    const std::string path = folder / "three frames.wav";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openFile reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    CWaveFile fromFile;
    ASSERT_EQ(takeMessage(fromFile.openFile(path.c_str())), "");
    OpenedBytes fromMemory(bytes);
    ASSERT_EQ(fromMemory.openMessage, "");
    EXPECT_EQ(fromFile.frameCount, fromMemory.file.frameCount);
    EXPECT_EQ(fromFile.sampleRate, 44100.0);
    EXPECT_EQ(readAllSamples(fromFile).samples, stereo16Values(3));
    EXPECT_EQ(readAllSamples(fromMemory.file).samples, stereo16Values(3));

    CWaveFile missing;
    const std::string missingPath = folder / "missing.wav";
    EXPECT_EQ(takeMessage(missing.openFile(missingPath.c_str())),
              "Unable to open file '" + missingPath + "' for reading (error 2: No such file or directory).");
}

TEST(WaveOpen, CloseDropsMetadataKeepsFormatAndLeavesCallersStream)
{
    const Bytes bytes = riffFile({fmtChunk(), dataChunk()});
    qlx::CMemoryReader stream(bytes.data(), std::int32_t(bytes.size()));
    CWaveFile file;
    // The bytes hold no metadata chunks, so what closeFile has to drop is filled in by hand.
    file.infoName = "name";
    file.infoSoftware = "software";
    file.extraInfo.findOrInsert(qlx::CFlexString("IART"))->value = "artist";
    file.markers.addNew();
    file.samplerInfo = std::make_unique<qlx::CWaveSamplerInfo>();
    file.bextInfo = std::make_unique<qlx::CWaveBextInfo>();
    ASSERT_EQ(takeMessage(file.openStream(stream)), "");

    ASSERT_EQ(takeMessage(file.closeFile()), "");
    EXPECT_TRUE(file.infoName.isEmpty());
    EXPECT_TRUE(file.infoSoftware.isEmpty());
    EXPECT_EQ(file.extraInfo.count(), 0);
    EXPECT_EQ(file.markers.count(), 0);
    EXPECT_EQ(file.samplerInfo, nullptr);
    EXPECT_EQ(file.bextInfo, nullptr);
    // Format and frame count outlive the close, so a caller may still ask for them afterwards.
    EXPECT_EQ(file.channelCount, 2);
    EXPECT_EQ(file.containerBits, 16);
    EXPECT_EQ(file.frameCount, 2);
    // A second close has nothing left to do and must not report an error.
    EXPECT_EQ(takeMessage(file.closeFile()), "");

    // The caller's stream is still usable.
    std::uint32_t signature = 0;
    // The walk has moved the position, so the signature is read from the start again. Success
    // shows that closeFile does not close a stream it was merely lent.
    ASSERT_EQ(takeMessage(stream.setPosition(0)), "");
    ASSERT_EQ(takeMessage(stream.read32(signature)), "");
    EXPECT_EQ(signature, qlx::kRiffSignature);
}

// Neither closeFile nor the destructor, which runs at the end of the body, may rely on a stream
// having been set.
TEST(WaveOpen, NeverOpenedObjectClosesAndDestroys)
{
    CWaveFile file;
    EXPECT_EQ(takeMessage(file.closeFile()), "");
}

// --- Chunk walk ---

struct WalkCase {
    const char* name;
    Bytes bytes;
    std::string message;         // "" when opening succeeds
    // The empty default suits refused files, whose cases end with the message.
    std::vector<double> samples = {}; // what reading gives after a successful open
};

// Compares the whole message, and reads samples only if the case expects success and the open gave
// it. A file that failed to open is reported once and not read from.
void checkWalk(const WalkCase& testCase)
{
    OpenedBytes opened(testCase.bytes);
    EXPECT_EQ(opened.openMessage, testCase.message) << testCase.name;
    if (testCase.message.empty() && opened.openMessage.empty()) {
        const ReadResult read = readAllSamples(opened.file);
        EXPECT_EQ(read.message, "") << testCase.name;
        EXPECT_EQ(read.samples, testCase.samples) << testCase.name;
    }
}

TEST(WaveChunkWalk, RiffChunksInAnyOrder)
{
    // Each body of 3 bytes brings one pad byte. A walk that left the pads out of its count would
    // end with 9 bytes to go, one more than the 8 left-over bytes that another case here lets
    // pass.
    std::vector<Bytes> nineOddChunks;
    for (int index = 0; index < 9; ++index)
        nineOddChunks.push_back(riffChunk("odd ", counting(3)));
    std::vector<Bytes> oddChunksBehindData = {fmtChunk(), dataChunk()};
    oddChunksBehindData.insert(oddChunksBehindData.end(), nineOddChunks.begin(), nineOddChunks.end());

    // Bodies that would pass for a format chunk, to show that they are never read.
    const Bytes fakeFormat = plainFormat(2, 1, 1, 8);
    // The later data chunk replaces the earlier one, so the samples start at 200 and not at 100.
    // An empty data chunk, 8 bytes at the very end, is still read as a chunk, whereas 8 left-over
    // bytes behind format and data are ignored. The walk therefore cannot simply stop whenever 8
    // bytes are left.
    const WalkCase cases[] = {
        {"odd bodies are padded",
         riffFile({riffChunk("abcd", counting(7)), fmtChunk(), riffChunk("xyz ", counting(1)), dataChunk()}), "",
         stereo16Values(2)},
        {"pad bytes count against the form", riffFile(oddChunksBehindData), "", stereo16Values(2)},
        {"missing pad byte of the last chunk",
         riffFile({fmtChunk(), dataChunk(), riffChunk("last", counting(5), {}, false)}), "", stereo16Values(2)},
        {"two data chunks: the second counts", riffFile({fmtChunk(), dataChunk(1, 100), dataChunk(3, 200)}), "",
         stereo16Values(3, 200)},
        {"format behind data", riffFile({dataChunk(), fmtChunk()}), "", stereo16Values(2)},
        {"chunks without a reader are passed over",
         riffFile({riffChunk("JUNK", fakeFormat), riffChunk("junk", fakeFormat), riffChunk("PAD ", fakeFormat),
                   riffChunk("fact", fakeFormat), riffChunk("FMT ", fakeFormat), fmtChunk(), dataChunk()}),
         "", stereo16Values(2)},
        {"up to 8 bytes behind the last chunk",
         [] {
             // The form type takes 4 bytes, the format 24 and the data 16; the last 8 belong to no
             // chunk. Here these bytes are really appended, while the final case uses the same
             // size with nothing there, so the size points past the end of the file.
             Bytes bytes = riffFile({fmtChunk(), dataChunk()}, 4 + 24 + 16 + 8);
             bytes.insert(bytes.end(), 8, 0xEE);
             return bytes;
         }(),
         "", stereo16Values(2)},
        {"body size 0", riffFile({riffChunk("null", {}), fmtChunk(), dataChunk()}), "", stereo16Values(2)},
        {"empty data chunk at the end", riffFile({fmtChunk(), riffChunk("data", {})}), "", {}},
        {"RIFF size counting the file header", riffFile({fmtChunk(), dataChunk()}, 4 + 24 + 16 + 8), "",
         stereo16Values(2)},
    };
    for (const WalkCase& testCase : cases)
        checkWalk(testCase);
}

TEST(WaveChunkWalk, RiffSizesAndFormTypeAreChecked)
{
    // With a size of 40, the form type, format and data header use 4 + 24 + 8 and leave 4 of the
    // 1000 bytes required. With 4 + 24 the walk ends in good order before the data, which then
    // counts as missing. With 40 bytes too many it looks for another header at 52, the end of the
    // memory.
    const WalkCase cases[] = {
        {"form type AVI", riffFile({fmtChunk(), dataChunk()}, {}, "RIFF", "AVI "),
         "Invalid WAVE header ('541677121')."},
        {"RIFF size 0", riffFile({fmtChunk(), dataChunk()}, 0), "Data composition error (left 0, required 4)."},
        {"data beyond the RIFF size", riffFile({fmtChunk(), riffChunk("data", counting(1000))}, 40),
         "Data composition error (left 4, required 1000)."},
        {"RIFF size ends behind the format", riffFile({fmtChunk(), dataChunk()}, 4 + 24),
         "File lacks recognized PCM sound data."},
        {"file cut before a later chunk", riffFile({fmtChunk(), dataChunk()}, 4 + 24 + 16 + 40),
         "Premature end of memory resource while reading (pos 52, count 4, size 52)."},
    };
    for (const WalkCase& testCase : cases)
        checkWalk(testCase);
}

TEST(WaveChunkWalk, Rf64SizesComeFromDs64)
{
    // The data chunk's size field defers to "ds64"; its 64-bit size goes beyond 4 GB.
    const std::uint64_t hugeDataSize = 5000000000;
    // Form type, ds64 chunk, format chunk and data header come before the samples, which makes
    // 5000000072.
    const std::uint64_t riffSize = 4 + 36 + 24 + 8 + hugeDataSize;
    const Bytes hugeRf64 = riffFile({riffChunk("ds64", ds64Body(riffSize, hugeDataSize)), fmtChunk(),
                                     riffChunk("data", stereo16Data(2), 0xFFFFFFFF, false)},
                                    0xFFFFFFFF, "RF64");
    OpenedBytes huge(hugeRf64);
    // The memory holds 8 of the 5000000000 promised sample bytes. Opening goes by the sizes in the
    // header and does not look whether the samples are there.
    ASSERT_EQ(huge.openMessage, "");
    EXPECT_EQ(huge.file.dataSize, std::int64_t(hugeDataSize));
    EXPECT_EQ(huge.file.frameCount, std::int64_t(hugeDataSize / 4));
    EXPECT_EQ(huge.file.dataOffset, 12 + 36 + 24 + 8);

    // With a form size of 0xFFFFFFFF the data size comes from "ds64", which must therefore precede
    // the data. It wins even over a real size field: in the 2^63 case the field says 8. There 1000
    // - 4 - 36 - 24 - 8 = 928 bytes are left, and the size, negative as a signed number, must not
    // pass as fitting. A later "ds64" sets the end of the form anew, less what was walked: 10 lies
    // below the 4 + 24 + 36 = 64 bytes already passed, so the walk ends before the data.
    const WalkCase cases[] = {
        {"small RF64 with ds64 sizes",
         riffFile({riffChunk("ds64", ds64Body(4 + 36 + 24 + 8 + 12, 12)), fmtChunk(),
                   riffChunk("data", stereo16Data(3), 0xFFFFFFFF)},
                  0xFFFFFFFF, "RF64"),
         "", stereo16Values(3)},
        {"data before ds64",
         riffFile({fmtChunk(), dataChunk(), riffChunk("ds64", ds64Body(100, 8))}, 0xFFFFFFFF, "RF64"),
         "The required 'ds64' chunk not found when loading sample data."},
        {"no ds64: the form's count stays near 4 GB", riffFile({fmtChunk()}, 0xFFFFFFFF, "RF64"),
         "Premature end of memory resource while reading (pos 36, count 4, size 36)."},
        {"RF64 with a real RIFF size is walked like RIFF", riffFile({fmtChunk(), dataChunk()}, {}, "RF64"), "",
         stereo16Values(2)},
        {"ds64 body of 12 bytes",
         riffFile({riffChunk("ds64", counting(12)), fmtChunk(), dataChunk()}, 0xFFFFFFFF, "RF64"),
         "Data composition error (left 12, required 16)."},
        {"ds64 data size of 2^63 and more",
         riffFile({riffChunk("ds64", ds64Body(1000, 0x8000000000000000)), fmtChunk(), dataChunk()}, 0xFFFFFFFF,
                  "RF64"),
         "Data composition error (left 928, required -9223372036854775808)."},
        {"a later ds64 measures from where the walk is",
         riffFile({riffChunk("ds64", ds64Body(1000, 0)), riffChunk("ds64", ds64Body(4 + 36 + 36 + 24 + 8 + 12, 12)),
                   fmtChunk(), riffChunk("data", stereo16Data(3), 0xFFFFFFFF)},
                  0xFFFFFFFF, "RF64"),
         "", stereo16Values(3)},
        // The 120 bytes of tests/fuzz/corpus/wave_file/rf64-three-ds64.wav: each RIFF size at the
        // cap of 2^62 once overflowed the form size.
        {"three ds64 at the largest form size",
         riffFile({riffChunk("ds64", ds64Body(std::uint64_t(1) << 62, 0)),
                   riffChunk("ds64", ds64Body(std::uint64_t(1) << 62, 0)),
                   riffChunk("ds64", ds64Body(std::uint64_t(1) << 62, 0))},
                  0xFFFFFFFF, "RF64"),
         "Premature end of memory resource while reading (pos 120, count 4, size 120)."},
        {"ds64 RIFF size below what was walked",
         riffFile({fmtChunk(), riffChunk("ds64", ds64Body(10, 8)), dataChunk()}, 0xFFFFFFFF, "RF64"),
         "File lacks recognized PCM sound data."},
    };
    for (const WalkCase& testCase : cases)
        checkWalk(testCase);
}

// Takes 40 bytes, as a Wave64 chunk header has 24: a 16-byte GUID and a 64-bit size.
Bytes w64Format() { return w64Chunk(qlx::kW64FmtGuid, stereo16Format()); }

TEST(WaveChunkWalk, Wave64ChunksAndAlignment)
{
    const qlx::CWaveGUID unknownGuid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // With one channel, three samples make a body of 6 bytes, which does not end on the 8-byte
    // boundary that Wave64 chunks are aligned to.
    const Bytes monoFormat = plainFormat(1, 1, 2, 16);
    // A Wave64 chunk size includes its 24-byte header, so a size of 8 means a body of 8 - 24 = -16
    // bytes and is refused; the 32 bytes left are the data chunk behind it. The samples 0x4000 and
    // 0xC000 are 16384 and -16384, hence 0.5 and -0.5.
    const WalkCase cases[] = {
        {"format and data", w64File({w64Format(), w64Chunk(qlx::kW64DataGuid, stereo16Data(2))}), "",
         stereo16Values(2)},
        {"empty and one-byte bodies",
         w64File({w64Chunk(unknownGuid, {}), w64Chunk(unknownGuid, counting(1)), w64Format(),
                  w64Chunk(qlx::kW64DataGuid, stereo16Data(3))}),
         "", stereo16Values(3)},
        {"list chunk passed over",
         w64File({w64Chunk(qlx::kW64ListGuid, stereo16Format()), w64Format(),
                  w64Chunk(qlx::kW64DataGuid, stereo16Data(2))}),
         "", stereo16Values(2)},
        {"last chunk without its alignment",
         w64File({w64Chunk(qlx::kW64FmtGuid, monoFormat), w64Chunk(qlx::kW64DataGuid, ByteWriter().u16(0x4000).u16(0xC000).u16(1).bytes, false)}),
         "", {0.5, -0.5, 1 / 32768.0}},
        {"9 to 23 bytes behind the last chunk",
         [&] {
             const std::vector<Bytes> chunks = {w64Format(), w64Chunk(qlx::kW64DataGuid, stereo16Data(2))};
             // The form size of Wave64 counts the whole file, so the 16 is added to the full
             // length, and as many bytes are then appended. The walk takes them for a chunk and
             // fails, as a header needs 24.
             Bytes bytes = w64File(chunks, w64File(chunks).size() + 16);
             bytes.insert(bytes.end(), 16, 0);
             return bytes;
         }(),
         "Data composition error (left 16, required 24)."},
        {"form GUID differs", w64File({w64Format()}, {}, unknownGuid), "Invalid WAVE64 header."},
        {"chunk size below its header",
         w64File({w64Format(), w64Chunk(unknownGuid, {}, true, 8), w64Chunk(qlx::kW64DataGuid, stereo16Data(2))}),
         "Data composition error (left 32, required -16)."},
    };
    for (const WalkCase& testCase : cases)
        checkWalk(testCase);
}

// --- Format chunk ---

struct FormatCase {
    const char* name;
    Bytes formatBody;
    std::string message;
    // Bits that a sample occupies in the file, as against those in use, which validBits holds: 24
    // bits in 4 bytes give 32 and 24. Refused formats keep the defaults from here on, as their
    // fields are not compared.
    int containerBits = 0;
    int validBits = 0;
    bool isFloat = false;
    std::int64_t channelMask = 0;
};

TEST(WaveFormat, AcceptedAndRefusedFormats)
{
    using qlx::kFloatSubFormatGuid;
    using qlx::kPcmSubFormatGuid;
    // Differs from the PCM GUID in its first field alone, so a reader that compared just the rest
    // would let it through.
    qlx::CWaveGUID nearlyPcm = kPcmSubFormatGuid;
    nearlyPcm.data1 = 2;
    // Holds the 16 bytes of a plain format; the extension size of 0 appended below brings extended
    // to 18.
    Bytes eighteenBytes = plainFormat(1, 1, 2, 16);
    ByteWriter extended;
    extended.append(eighteenBytes).u16(0);
    // The container width is frame bytes * 8 / channels, multiplied first: 7 bytes and 3 channels
    // give 56 / 3 = 18, not 16. The channel count is checked ahead of the tag, hence its message
    // in spite of tag 2. The common fields take 14 bytes, the bits 2, the extension size 2 and the
    // extension 22, so a body of 39 bytes has 21 left for the extension.
    const FormatCase cases[] = {
        {"16-bit stereo", plainFormat(1, 2, 4, 16), "", 16, 16},
        {"24 bits in 32", plainFormat(1, 1, 4, 24), "", 32, 24},
        {"12 bits in 16", plainFormat(1, 1, 2, 12), "", 16, 12},
        {"20 bits in 24", plainFormat(1, 1, 3, 20), "", 24, 20},
        {"8-bit", plainFormat(1, 1, 1, 8), "", 8, 8},
        {"tag 1 with an extension size of 0", extended.bytes, "", 16, 16},
        {"float 32", plainFormat(3, 2, 8, 32), "", 32, 32, true},
        {"float 64", plainFormat(3, 1, 8, 64), "", 64, 64, true},
        {"256 channels", plainFormat(1, 256, 512, 16), "", 16, 16},
        {"32 bits in 24", plainFormat(1, 1, 3, 32), "Unsupported real bit depth '32' (physical '24')."},
        {"64-bit integer", plainFormat(1, 1, 8, 64), "Unsupported physical bit depth '64'."},
        {"float 32 in 64", plainFormat(3, 1, 8, 32), "Real bit depth '32' is not equal to physical bit depth '64'."},
        {"float 16", plainFormat(3, 1, 2, 16), "Unsupported IEEE floating point bit depth '16'."},
        {"3 channels in 7 bytes", plainFormat(1, 3, 7, 16), "Unsupported physical bit depth '18'."},
        {"0 channels", plainFormat(2, 0, 4, 16), "Unsupported channel count '0'."},
        {"257 channels", plainFormat(2, 257, 514, 16), "Unsupported channel count '257'."},
        {"tag 2", plainFormat(2, 1, 2, 16), "Unsupported format tag '2'."},
        {"tag 85", plainFormat(85, 1, 2, 16), "Unsupported format tag '85'."},
        {"13 bytes", firstBytes(plainFormat(1, 1, 2, 16), 13),
         "Data composition error (left 13, required 14)."},
        {"tag 1 without its bits", firstBytes(eighteenBytes, 14),
         "Data composition error (left 0, required 2)."},
        {"extensible in 16 bytes", plainFormat(0xFFFE, 1, 2, 16), "Data composition error (left 0, required 2)."},
        {"extensible, extension size 0", extensibleFormat(1, 2, 16, 16, 0, kPcmSubFormatGuid, 0),
         "Unsupported extensible WAVE format (block size '0')."},
        {"extensible, bits 0", extensibleFormat(1, 2, 0, 16, 0, kPcmSubFormatGuid),
         "Unsupported extensible WAVE format."},
        {"extensible, valid bits 0", extensibleFormat(1, 2, 16, 0, 0, kPcmSubFormatGuid),
         "Unsupported real bit depth '0' (physical '16')."},
        {"extensible 24 in 32 with a mask", extensibleFormat(6, 24, 32, 24, 0x3F, kPcmSubFormatGuid), "", 32, 24,
         false, 0x3F},
        {"extensible float", extensibleFormat(2, 8, 32, 32, 3, kFloatSubFormatGuid), "", 32, 32, true, 3},
        {"extensible, other sub-format", extensibleFormat(1, 2, 16, 16, 0, nearlyPcm),
         "Unsupported extensible WAVE format."},
        {"extensible cut short",
         firstBytes(extensibleFormat(1, 2, 16, 16, 0, kPcmSubFormatGuid), 39),
         "Data composition error (left 21, required 22)."},
    };
    for (const FormatCase& testCase : cases) {
        // The samples are not read here, so the same 48 bytes do for every format. With 256
        // channels a frame has 512 bytes; the data then holds no whole frame, and the file opens
        // all the same.
        OpenedBytes opened(riffFile({riffChunk("fmt ", testCase.formatBody), riffChunk("data", counting(48))}));
        EXPECT_EQ(opened.openMessage, testCase.message) << testCase.name;
        if (!testCase.message.empty())
            continue;
        EXPECT_EQ(opened.file.containerBits, testCase.containerBits) << testCase.name;
        EXPECT_EQ(opened.file.validBits, testCase.validBits) << testCase.name;
        EXPECT_EQ(opened.file.isFloat, testCase.isFloat) << testCase.name;
        EXPECT_EQ(opened.file.channelMask, testCase.channelMask) << testCase.name;
    }
}

TEST(WaveFormat, SecondFormatChunkReplacesTheFirst)
{
    // The two formats differ in frame size, so the count tells which one was used: 16 bytes are 2
    // frames of 8 bytes by the second, but would be 4 by the first.
    OpenedBytes opened(riffFile({fmtChunk(), riffChunk("fmt ", plainFormat(3, 1, 8, 64, 96000)),
                                 riffChunk("data", counting(16))}));
    ASSERT_EQ(opened.openMessage, "");
    EXPECT_EQ(opened.file.channelCount, 1);
    EXPECT_EQ(opened.file.sampleRate, 96000.0);
    EXPECT_TRUE(opened.file.isFloat);
    EXPECT_EQ(opened.file.frameCount, 2);
}

// --- Block sequence ---

// Mono 16-bit data whose frame k holds k modulo 32768.
Bytes countingMono16(int frameCount)
{
    ByteWriter data;
    // The mask keeps the values from 0 to 32767, so none reads back as negative. Frame 32768
    // starts again at 0, which the case of 40000 frames reaches.
    for (int frame = 0; frame < frameCount; ++frame)
        data.u16(std::uint32_t(frame & 0x7FFF));
    return riffFile({riffChunk("fmt ", plainFormat(1, 1, 2, 16)), riffChunk("data", data.bytes)});
}

TEST(WaveReadSamples, BlockSequenceAndEnd)
{
    // Each entry of counts is one call. 40000 frames come as 16384 + 16384 + 7232, then -1 marks
    // the end and stays the answer. Empty data gives -1 at once, never 0. A request for 20000
    // frames is filled by a single call, although it is larger than a block of 16384.
    const struct {
        int frameCount;
        std::int32_t maxFrames;
        std::vector<std::int32_t> counts;
    } cases[] = {
        {40000, 16384, {16384, 16384, 7232, -1, -1}},
        {16384, 16384, {16384, -1}},
        {0, 1024, {-1, -1}},
        {100, 30, {30, 30, 30, 10, -1}},
        {20000, 20000, {20000, -1}},
    };
    for (const auto& testCase : cases) {
        OpenedBytes opened(countingMono16(testCase.frameCount));
        ASSERT_EQ(opened.openMessage, "");
        std::vector<double> out(std::size_t(testCase.maxFrames));
        double* channels[] = {out.data()};
        int nextFrame = 0;
        for (std::int32_t expected : testCase.counts) {
            // A start value that none of the cases expects, so a count that readSamples left unset
            // is noticed.
            std::int32_t framesRead = 12345;
            ASSERT_EQ(takeMessage(opened.file.readSamples(channels, testCase.maxFrames, framesRead)), "");
            EXPECT_EQ(framesRead, expected) << testCase.frameCount << " frames";
            // nextFrame runs on through all calls, which catches frames lost or repeated between
            // them. A count of -1 skips the loop.
            for (std::int32_t frame = 0; frame < framesRead; ++frame, ++nextFrame)
                ASSERT_EQ(out[std::size_t(frame)], (nextFrame & 0x7FFF) / 32768.0) << "frame " << nextFrame;
        }
        EXPECT_EQ(nextFrame, testCase.frameCount);
    }
}

TEST(WaveReadSamples, ZeroFramesLoadTheNextBlockFirst)
{
    OpenedBytes opened(countingMono16(100));
    ASSERT_EQ(opened.openMessage, "");
    double value = 0;
    double* channels[] = {&value};
    std::int32_t framesRead = 12345;
    // No sample is delivered, so room for one double is enough. The answer 0 tells that data
    // remains.
    ASSERT_EQ(takeMessage(opened.file.readSamples(channels, 0, framesRead)), "");
    EXPECT_EQ(framesRead, 0);
    std::vector<double> out(100);
    channels[0] = out.data();
    ASSERT_EQ(takeMessage(opened.file.readSamples(channels, 100, framesRead)), "");
    EXPECT_EQ(framesRead, 100);
    // The end takes precedence over the request for nothing: with all 100 frames used up the
    // answer is -1 and not 0.
    ASSERT_EQ(takeMessage(opened.file.readSamples(channels, 0, framesRead)), "");
    EXPECT_EQ(framesRead, -1);
}

TEST(WaveReadSamples, DataCutShortFailsTheCallThatReachesIt)
{
    // The header promises one frame more than a whole block; the file ends after the block. The
    // call that uses up the block looks ahead and meets the end.
    Bytes bytes = countingMono16(16385);
    // Removes 2 bytes, the last frame, and leaves 44 + 16384 * 2 = 32812, the position in the
    // expected message. The size fields still announce 16385 frames.
    bytes.erase(bytes.end() - 2, bytes.end());
    OpenedBytes opened(bytes);
    ASSERT_EQ(opened.openMessage, "");
    EXPECT_EQ(opened.file.frameCount, 16385);
    std::vector<double> out(16384);
    double* channels[] = {out.data()};
    std::int32_t framesRead = 12345;
    EXPECT_EQ(takeMessage(opened.file.readSamples(channels, 16384, framesRead)),
              "Premature end of memory resource while reading (pos 32812, count 2, size 32812).");
    // On failure the count is not written, even though a whole block came before the missing
    // frame. A caller has to look at the error first and must not take framesRead for the number
    // of usable frames.
    EXPECT_EQ(framesRead, 12345);
}

} // namespace
