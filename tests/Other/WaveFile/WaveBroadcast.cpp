// The broadcast extension chunk: the body we write (checked by libsndfile and our reader), and
// reading fixed-width texts, the coding history and damaged bodies.
#include "Other/WaveFile/CWaveFile.h"

#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"
#include "WaveWriterSupport.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <string>

namespace wavetest {
namespace {

using qlx::CWaveBextInfo;

// Adds no terminating zero, so a text can be placed directly against the next field.
Bytes text(const std::string& chars) { return Bytes(chars.begin(), chars.end()); }

// The fixed part of a body: the five texts in their widths, time reference, version, UMID and
// the 190 loudness and reserved bytes.
Bytes fixedPart(const std::string& description, const std::string& originator, std::uint64_t timeReference = 0,
                std::uint32_t version = 1)
{
    // Pads with zeros to the field's width and would cut a longer text, so the fields after it
    // always start at the same offset.
    const auto field = [](const std::string& chars, std::size_t width) {
        Bytes bytes = text(chars);
        bytes.resize(width, 0);
        return bytes;
    };
    // The widths add up to 256 + 32 + 32 + 10 + 8 = 338 for the texts, 346 with the time
    // reference, 348 with the version, 412 with the UMID and 602 in total. The cut-off bodies in
    // the last test are based on these offsets. The filler is not zero, which shows that the
    // reader does not demand empty reserved bytes.
    return ByteWriter()
        .append(field(description, 256)).append(field(originator, 32)).append(field("", 32))
        .append(field("", 10)).append(field("", 8))
        .u64(timeReference).u16(version).append(counting(64)).fill(190, 0x55)
        .bytes;
}

// Puts one chunk per body in the given order between format and audio, so a test can also build a
// file with several broadcast chunks.
Bytes fileWithBext(const std::vector<Bytes>& bodies)
{
    std::vector<Bytes> chunks = {riffChunk("fmt ", stereo16Format())};
    for (const Bytes& body : bodies)
        chunks.push_back(riffChunk("bext", body));
    chunks.push_back(riffChunk("data", Bytes(8)));
    return riffFile(chunks);
}

TEST(WaveBroadcastChunk, WrittenBodyAndItsReaders)
{
    const Bytes umid = counting(64);
    MemoryWave wave({2, 16}, [&](qlx::CWaveFile& file) {
        auto record = std::make_unique<CWaveBextInfo>();
        record->description = std::string(256, 'd').c_str(); // fills its field: no terminating zero
        record->originator = "Zentrova";
        record->originatorReference = "ref-1";
        record->originationDate = "2024-05-06";
        record->originationTime = "07:08:09";
        // Stored as two 32-bit halves, the low one first: 0x23456789 and then 1.
        record->timeReference = 0x123456789ull; // beyond 32 bits
        record->version = 2;
        std::memcpy(record->umid, umid.data(), 64);
        record->codingHistory = "A";
        file.bextInfo = std::move(record);
    });
    ASSERT_EQ(wave.writeAndFinish(noiseSignal(2, 100, 1)), "");

    // 602 fixed bytes and one of history: an odd body and its pad byte in front of "data" at 684.
    const Bytes body = ByteWriter()
                           .fill(256, 'd').append(text("Zentrova")).fill(24).append(text("ref-1")).fill(27)
                           .append(text("2024-05-06")).append(text("07:08:09"))
                           .u32(0x23456789).u32(1).u16(2).append(umid).fill(190).append(text("A"))
                           .bytes;
    EXPECT_EQ(wave.stream.tagAt(72), "bext");
    // The size in the chunk header counts the 603 body bytes without the pad byte. The body starts
    // at 80 and ends before 683, where the pad byte moves the next chunk to the even offset 684.
    EXPECT_EQ(wave.stream.u32At(76), 603u);
    EXPECT_EQ(wave.stream.read(80, 603), body);
    EXPECT_EQ(wave.stream.read(683, 1), Bytes{0});
    EXPECT_EQ(wave.stream.tagAt(684), "data");

    testsupport::TempFolder folder("wave-bext");
    const std::string path = folder / "bext.wav";
    saveBytes(path, wave.stream.all());
    SF_INFO info{};
    SNDFILE* judged = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(judged, nullptr);
    SF_BROADCAST_INFO broadcast{};
    ASSERT_EQ(sf_command(judged, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    // Description and date fill their fields without a terminating zero, so they are compared by
    // explicit length. Treating them as C strings would read on into the next field.
    EXPECT_EQ(std::string(broadcast.description, 256), std::string(256, 'd'));
    EXPECT_STREQ(broadcast.originator, "Zentrova");
    EXPECT_EQ(std::string(broadcast.origination_date, 10), "2024-05-06");
    EXPECT_EQ(broadcast.time_reference_low, 0x23456789u);
    EXPECT_EQ(broadcast.time_reference_high, 1u);
    EXPECT_EQ(broadcast.version, 2);
    // Only the first character is compared, so whatever libsndfile may hold after our text has no
    // influence.
    EXPECT_EQ(std::string(broadcast.coding_history, broadcast.coding_history_size).substr(0, 1), "A");
    sf_close(judged);

    OpenedBytes opened(wave.stream.all());
    ASSERT_EQ(opened.openMessage, "");
    ASSERT_NE(opened.file.bextInfo, nullptr);
    const CWaveBextInfo& read = *opened.file.bextInfo;
    // Without a zero byte to stop at, the text has to end with its field and must not take in the
    // originator.
    EXPECT_EQ(read.description.length(), 256);
    EXPECT_EQ(read.originator, "Zentrova");
    EXPECT_EQ(read.originatorReference, "ref-1");
    EXPECT_EQ(read.originationDate, "2024-05-06");
    EXPECT_EQ(read.originationTime, "07:08:09");
    EXPECT_EQ(read.timeReference, 0x123456789ull);
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(Bytes(read.umid, read.umid + 64), umid);
    EXPECT_EQ(read.codingHistory, "A");
}

TEST(WaveBroadcastChunk, TextsEndAtTheirFirstZeroByte)
{
    // Blanks stay; what follows a zero byte is dropped; the last chunk of a file wins.
    const Bytes history = ByteWriter().append(text("hist")).u16(0).bytes;
    const Bytes first = fixedPart("first", "one");
    Bytes second = fixedPart("", "  x ", 77, 0);
    // The description starts the body, so this overwrites its first seven bytes. The reader has to
    // stop after "abc" and ignore "xyz".
    std::memcpy(second.data(), "abc\0xyz", 7);
    second.insert(second.end(), history.begin(), history.end());
    OpenedBytes opened(fileWithBext({first, second}));
    ASSERT_EQ(opened.openMessage, "");
    const CWaveBextInfo& read = *opened.file.bextInfo;
    EXPECT_EQ(read.description, "abc");
    EXPECT_EQ(read.originator, "  x ");
    EXPECT_EQ(read.originationDate, "");
    // The first body has 0 here and the second 77, so this shows which chunk was used.
    EXPECT_EQ(read.timeReference, 77u);
    EXPECT_EQ(read.version, 0);
    EXPECT_EQ(read.codingHistory, "hist");
}

TEST(WaveBroadcastChunk, DamagedBodiesFailTheOpening)
{
    const Bytes fixed = fixedPart("d", "o");
    // Shortens the fixed part only. The chunk itself stays well formed around the shorter body, so
    // the failure comes from reading the fields.
    const auto cut = [&](std::size_t byteCount) { return Bytes(fixed.begin(), fixed.begin() + std::ptrdiff_t(byteCount)); };
    const auto withHistory = [&](std::size_t historyBytes) {
        Bytes body = fixed;
        body.resize(fixed.size() + historyBytes, 'h');
        return body;
    };
    // The messages name the bytes left and those needed for the field that does not fit: 340 - 338
    // leaves 2 of 8 for the time reference, and 601 - 412 leaves 189 of 190. A history may have up
    // to 131072 bytes, and one more is refused. A body of exactly 602 bytes is valid and has an
    // empty history.
    const struct {
        const char* name;
        Bytes body;
        std::string message;
        int historyLength;
    } cases[] = {
        {"fixed part only", cut(602), "", 0},
        {"longest history", withHistory(131072), "", 131072},
        {"history too long", withHistory(131073), "Invalid or unsupported textual string detected (l=131073).", 0},
        {"no room for the description", cut(100), "Data composition error (left 100, required 256).", 0},
        {"no room for the time reference", cut(340), "Data composition error (left 2, required 8).", 0},
        {"no room for the loudness and reserved bytes", cut(601), "Data composition error (left 189, required 190).", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBytes opened(fileWithBext({c.body}));
        EXPECT_EQ(opened.openMessage, c.message);
        // The record is looked at only if the opening succeeded. The history length in the failing
        // rows is not used.
        if (c.message.empty()) {
            EXPECT_EQ(opened.file.bextInfo->codingHistory.length(), c.historyLength);
        }
    }
}

} // namespace
} // namespace wavetest
