// Reading the metadata of WAVE-family files: cue points with their labels and regions, LIST INFO
// texts, the sampler chunk, the Wave64 summary list and marker chunk; and files whose metadata
// libsndfile wrote.
#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace wavetest;
using qlx::CFlexString;
using qlx::CWaveMarker;

// Adds no terminating NUL; a case that wants one spells it out. A literal with a NUL inside needs
// the overload with a count, because its conversion to std::string stops at the first NUL.
Bytes text(const std::string& chars) { return Bytes(chars.begin(), chars.end()); }
// With NUL bytes inside.
Bytes text(const char* chars, std::size_t count) { return Bytes(chars, chars + count); }

// A stereo 16-bit RIFF WAVE file (4 bytes per frame) with these chunks between "fmt " and "data".
Bytes waveWith(const std::vector<Bytes>& metadataChunks)
{
    std::vector<Bytes> chunks = {riffChunk("fmt ", stereo16Format())};
    // Chunks keep the caller's order, which matters: a label list finds its points only if the cue
    // chunk comes before it.
    chunks.insert(chunks.end(), metadataChunks.begin(), metadataChunks.end());
    // Sixteen zero bytes make four frames. Marker positions in these tests lie far beyond them,
    // such as 1000, and are still expected back unchanged.
    chunks.push_back(riffChunk("data", Bytes(16)));
    return riffFile(chunks);
}

// The defaults describe a point into the data chunk at offset 0, so most cases give just id and
// position, as in {1, 5}.
struct CuePoint {
    std::uint32_t id;
    std::uint32_t position;
    std::uint32_t blockStart = 0;
    std::uint32_t sampleOffset = 0;
    const char* chunkId = "data";
};

// A "cue " chunk; count overrides the number of points that the chunk claims.
Bytes cueChunk(const std::vector<CuePoint>& points, std::optional<std::uint32_t> count = {})
{
    ByteWriter body;
    // The claimed count may differ from the points that follow, which is how a case builds a chunk
    // that promises more than it holds.
    body.u32(count.value_or(std::uint32_t(points.size())));
    // One point takes six fields of 4 bytes, 24 in all. That is the amount named in the error
    // message when a claimed point is absent.
    for (const CuePoint& point : points)
        body.u32(point.id).u32(point.position).tag(point.chunkId).u32(0).u32(point.blockStart).u32(point.sampleOffset);
    return riffChunk("cue ", body.bytes);
}

// The items arrive as complete chunks with their pad bytes, so the list's size covers the pad byte
// of its last item. A list that leaves it out has to be put together by hand, as one INFO case
// does.
Bytes listChunk(const char* listType, const std::vector<Bytes>& items)
{
    ByteWriter body;
    body.tag(listType);
    for (const Bytes& item : items)
        body.append(item);
    return riffChunk("LIST", body.bytes);
}

// The text goes in exactly as given, with or without a NUL, so the item's size is 4 plus the bytes
// of the label.
Bytes labelItem(std::uint32_t id, const Bytes& label) { return riffChunk("labl", ByteWriter().u32(id).append(label).bytes); }

// The 8 filler bytes stand for the country, language, dialect and code page fields of an ltxt item
// and bring the body to 20 bytes. The purpose has to be "rgn " for the length to reach the marker.
Bytes regionItem(std::uint32_t id, std::uint32_t length, const char* purpose = "rgn ")
{
    return riffChunk("ltxt", ByteWriter().u32(id).u32(length).tag(purpose).fill(8).bytes);
}

// A plain copy of a marker's fields, with the label as UTF-8, so that whole lists compare with one
// == and a failed case shows both lists.
struct MarkerView {
    std::int64_t id, position, blockStart, sampleOffset, length;
    std::string label;
    bool operator==(const MarkerView&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of MarkerView. Without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const MarkerView& m)
{
    return out << "{id " << m.id << ", position " << m.position << ", blockStart " << m.blockStart << ", sampleOffset "
               << m.sampleOffset << ", length " << m.length << ", label '" << m.label << "'}";
}

// Keeps the order of the file's marker list, so comparing the result also checks that order.
std::vector<MarkerView> markersOf(const qlx::CWaveFile& file)
{
    std::vector<MarkerView> views;
    for (const CWaveMarker* m : file.markers) {
        // The chunk id is checked here and not stored in the view. It holds for both sources: cue
        // points into other chunks are dropped, and markers from a Wave64 chunk are expected to
        // carry the data id as well.
        EXPECT_EQ(m->chunkId, qlx::kDataChunkId);
        views.push_back({m->id, m->position, m->blockStart, m->sampleOffset, m->length, m->label.toUtf8()});
    }
    return views;
}

// --- Cue points, labels and regions ---

TEST(WaveCuePoints, ChunksBecomeMarkers)
{
    // Block starts are bytes in the file and frames after opening (4 bytes per frame); the sample
    // offset already counts frames. Labels and lengths go to the first point of their id.
    const struct {
        const char* name;
        std::vector<Bytes> chunks;
        // What is expected after opening. A block start of 8820 bytes becomes 8820 / 4 = 2205
        // frames, while its sample offset of 400 stays. With a repeated id 7 the first marker gets
        // label and length, and the second keeps an empty label and length 0.
        std::vector<MarkerView> markers;
        // The text that opening reports, empty on success. An error does not discard what was read
        // before it: a chunk that claims 3 points but holds one keeps that one, then finds 0 bytes
        // where the next 24 should be.
        std::string message;
    } cases[] = {
        {"no points", {cueChunk({})}, {}, ""},
        {"a point into another chunk is dropped",
         {cueChunk({{1, 10, 0, 0, "slnt"}, {2, 20, 8820, 400}})},
         {{2, 20, 2205, 400, 0, ""}},
         ""},
        {"the offsets of a stereo 16-bit file", {cueChunk({{5, 1000, 0, 4002}})}, {{5, 1000, 0, 4002, 0, ""}}, ""},
        {"two chunks in file order",
         {cueChunk({{1, 5}}), cueChunk({{2, 6}})},
         {{1, 5, 0, 0, 0, ""}, {2, 6, 0, 0, 0, ""}},
         ""},
        {"a count the chunk cannot hold keeps the points before",
         {cueChunk({{1, 5}}, 3)},
         {{1, 5, 0, 0, 0, ""}},
         "Data composition error (left 0, required 24)."},
        {"a repeated id takes the label and the region once",
         {cueChunk({{7, 1}, {7, 2}}), listChunk("adtl", {labelItem(7, text("first\0", 6)), regionItem(7, 300)})},
         {{7, 1, 0, 0, 300, "first"}, {7, 2, 0, 0, 0, ""}},
         ""},
        {"a list before the cue chunk finds no point",
         {listChunk("adtl", {labelItem(1, text("early")), regionItem(1, 9)}), cueChunk({{1, 5}})},
         {{1, 5, 0, 0, 0, ""}},
         ""},
        {"the last label of an id wins; items for unknown ids change nothing",
         {cueChunk({{1, 5}}),
          listChunk("adtl", {labelItem(1, text("old")), labelItem(1, text("new\0", 4)), labelItem(9, text("none")),
                             regionItem(9, 50)})},
         {{1, 5, 0, 0, 0, "new"}},
         ""},
        {"regions: other purposes and a length of 0 keep a plain point",
         {cueChunk({{1, 5}, {2, 6}, {3, 7}}),
          listChunk("adtl", {regionItem(1, 48000), regionItem(2, 0), regionItem(3, 70, "note")})},
         {{1, 5, 0, 0, 48000, ""}, {2, 6, 0, 0, 0, ""}, {3, 7, 0, 0, 0, ""}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBytes opened(waveWith(c.chunks));
        EXPECT_EQ(opened.openMessage, c.message);
        // Checked for failed openings too, since the markers read before the error have to
        // survive.
        EXPECT_EQ(markersOf(opened.file), c.markers);
    }
}

TEST(WaveCuePoints, LabelAndRegionItemSizes)
{
    // The item's size decides what is read: ids of short items are not even looked at.
    const auto rawItem = [](const char* id, const Bytes& body, std::uint32_t declaredSize) {
        // Takes any body, so items can be shorter than labelItem and regionItem make them.
        return riffChunk(id, body, declaredSize);
    };
    // The limit of 131072 bytes applies to the text without the 4 bytes of the id, and a text of
    // exactly that size is still accepted.
    const Bytes longestLabel = text(std::string(131072, 'L'));
    const Bytes tooLongLabel = text(std::string(131073, 'L'));
    const struct {
        const char* name;
        Bytes item;
        // Below 4 bytes there is no room for the id, which is an error. 4 and 5 bytes count as an
        // item without text, so the single character "X" is lost, and from 6 bytes on the text is
        // read: "XY" arrives whole.
        std::string label;
        // An ltxt item works in the same three steps: 11 bytes are an error, 12 and 13 are
        // accepted but leave the length at 0, and 14 bytes give the region its 300 frames.
        std::int64_t length;
        // An overlong label is an error only if its id belongs to a marker. The same 131073 bytes
        // for the unknown id 2 are passed over without a message.
        std::string message;
    } cases[] = {
        {"labl of 3 bytes", rawItem("labl", Bytes(3), 3), "", 0, "Data composition error (left 3, required 4)."},
        {"labl of 4 bytes", rawItem("labl", ByteWriter().u32(1).bytes, 4), "", 0, ""},
        {"labl of 5 bytes", labelItem(1, text("X")), "", 0, ""},
        {"labl of 6 bytes", labelItem(1, text("XY")), "XY", 0, ""},
        {"text without a NUL byte", labelItem(1, text("Verse")), "Verse", 0, ""},
        {"text cut at the first NUL", labelItem(1, text("AB\0CD", 5)), "AB", 0, ""},
        {"longest label", labelItem(1, longestLabel), std::string(131072, 'L'), 0, ""},
        {"label one byte too long", labelItem(1, tooLongLabel), "", 0,
         "Invalid or unsupported textual string detected (l=131073)."},
        {"too long for an unknown id", labelItem(2, tooLongLabel), "", 0, ""},
        {"ltxt of 11 bytes", rawItem("ltxt", Bytes(11), 11), "", 0, "Data composition error (left 11, required 12)."},
        {"ltxt of 12 bytes", rawItem("ltxt", ByteWriter().u32(1).u32(300).tag("rgn ").bytes, 12), "", 0, ""},
        {"ltxt of 13 bytes", rawItem("ltxt", ByteWriter().u32(1).u32(300).tag("rgn ").u8(0).bytes, 13), "", 0, ""},
        {"ltxt of 14 bytes", rawItem("ltxt", ByteWriter().u32(1).u32(300).tag("rgn ").u16(0).bytes, 14), "", 300, ""},
        {"other items of an adtl list are passed over", rawItem("note", Bytes(3), 3), "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cue chunk comes first and holds one point with id 1, the target of the items below.
        OpenedBytes opened(waveWith({cueChunk({{1, 5}}), listChunk("adtl", {c.item})}));
        EXPECT_EQ(opened.openMessage, c.message);
        // A broken list must not cost the cue point that was read before it. The assertion also
        // guards the index 0 used below.
        ASSERT_EQ(opened.file.markers.count(), 1);
        EXPECT_EQ(opened.file.markers[0]->label.toUtf8(), c.label);
        // Labels from RIFF chunks stay 8-bit, including those that remain empty.
        EXPECT_FALSE(opened.file.markers[0]->label.isWide());
        EXPECT_EQ(opened.file.markers[0]->length, c.length);
    }
}

// --- LIST INFO ---

// The five fields and the extra items as tag=text lines, in the order a finished file writes them.
std::string textsOf(const qlx::CWaveFile& file)
{
    // Empty fields are left out, while an extra entry is printed even if its text is empty, as in
    // "+IART=;". The plus sign shows where a text ended up, so a known tag that lands among the
    // extras fails the comparison.
    std::string texts;
    const struct {
        const char* tag;
        // Refers to the string inside the file object and copies nothing, which is fine for an
        // array that lives no longer than this call.
        const CFlexString& text;
    } fields[] = {{"INAM", file.infoName},
                  {"IENG", file.infoEngineer},
                  {"ICOP", file.infoCopyright},
                  {"ICMT", file.infoComment},
                  {"ISFT", file.infoSoftware}};
    for (const auto& field : fields)
        if (!field.text.isEmpty())
            texts += std::string(field.tag) + "=" + field.text.toUtf8() + ";";
    // Entries come out in key order, whatever their order in the file. Capitals sort before small
    // letters, so "inam" follows "ISBJ".
    for (const auto& entry : file.extraInfo)
        texts += "+" + entry.key.toUtf8() + "=" + entry.value.toUtf8() + ";";
    return texts;
}

// The body is written as given: a terminating NUL is part of it if the case wants one, and the
// item's size counts it.
Bytes infoItem(const char* tag, const Bytes& body) { return riffChunk(tag, body); }

// Each case wraps its chunks in a whole file, opens it, and compares the message and all texts as
// one string, so a text under a wrong tag is noticed as well as an absent one.
TEST(WaveInfoList, ItemsBecomeTexts)
{
    // Five letters and the NUL make 6 bytes, an even size that needs no pad byte.
    const Bytes title = text("Title\0", 6);
    const struct {
        const char* name;
        std::vector<Bytes> chunks;
        // The list is read while more than 8 bytes remain, the size of an item header. That is why
        // 8 stray bytes at the end do no harm, and why an empty item, which is nothing but a
        // header, is read in the middle of a list but not at its end.
        std::string texts;
        // Errors are counted in the bytes of the list. An item that claims 20 bytes with 6 present
        // gives "left 6, required 20". An item of 5 bytes whose pad byte lies outside the list
        // fails with "left 0, required 1", and its text is not kept although it was complete.
        std::string message;
    } cases[] = {
        {"one NUL, no pad byte", {listChunk("INFO", {infoItem("INAM", title)})}, "INAM=Title;", ""},
        {"two NULs and a pad byte", {listChunk("INFO", {infoItem("INAM", text("Title\0\0", 7)), infoItem("ICMT", text("c\0", 2))})},
         "INAM=Title;ICMT=c;", ""},
        {"the five fields", {listChunk("INFO", {infoItem("ISFT", text("s")), infoItem("ICMT", text("m")), infoItem("ICOP", text("c")),
                                                infoItem("IENG", text("e")), infoItem("INAM", text("n"))})},
         "INAM=n;IENG=e;ICOP=c;ICMT=m;ISFT=s;", ""},
        {"text cut at its first NUL; none at all", {listChunk("INFO", {infoItem("INAM", text("AB\0CD", 5)), infoItem("ICMT", text("whole"))})},
         "INAM=AB;ICMT=whole;", ""},
        {"case counts; extra tags in key order",
         {listChunk("INFO", {infoItem("inam", text("x")), infoItem("ISBJ", text("s")), infoItem("IART", text("a")), infoItem("ICRD", text("d"))})},
         "+IART=a;+ICRD=d;+ISBJ=s;+inam=x;", ""},
        {"the last text of a tag wins, also across lists",
         {listChunk("INFO", {infoItem("INAM", text("one")), infoItem("IART", text("a1"))}),
          listChunk("INFO", {infoItem("INAM", text("two")), infoItem("IART", text("a2"))})},
         "INAM=two;+IART=a2;", ""},
        {"an empty item empties a field and makes an empty entry",
         {listChunk("INFO", {infoItem("INAM", title), infoItem("INAM", {}), infoItem("IART", {}), infoItem("ICMT", text("k"))})},
         "ICMT=k;+IART=;", ""},
        {"an empty item at the very end of the list is not read",
         {listChunk("INFO", {infoItem("ICMT", text("k")), infoItem("IART", {})})}, "ICMT=k;", ""},
        {"a labl item of an INFO list is a text", {listChunk("INFO", {infoItem("labl", text("L"))})}, "+labl=L;", ""},
        {"lists of other types are passed over unread",
         {listChunk("movi", {riffChunk("INAM", Bytes(3), 5000)}), listChunk("INFO", {infoItem("INAM", title)})},
         "INAM=Title;", ""},
        {"the type alone", {riffChunk("LIST", text("INFO"))}, "", ""},
        {"up to 8 bytes behind the last item", {riffChunk("LIST", ByteWriter().u32(qlx::makeFourCC("INFO")).append(infoItem("INAM", title)).fill(8).bytes)},
         "INAM=Title;", ""},
        {"no room for the type", {riffChunk("LIST", text("INF"))}, "", "Data composition error (left 3, required 4)."},
        {"an item beyond its list", {riffChunk("LIST", ByteWriter().u32(qlx::makeFourCC("INFO")).tag("INAM").u32(20).append(title).bytes)}, "",
         "Data composition error (left 6, required 20)."},
        {"the list does not count the last pad byte", {riffChunk("LIST", ByteWriter().u32(qlx::makeFourCC("INFO")).tag("INAM").u32(5).append(text("Song\0", 5)).bytes)},
         "", "Data composition error (left 0, required 1)."},
        {"longest text", {listChunk("INFO", {infoItem("ICMT", Bytes(131072, 'c'))})}, "ICMT=" + std::string(131072, 'c') + ";", ""},
        {"text one byte too long", {listChunk("INFO", {infoItem("INAM", title), infoItem("ICMT", Bytes(131073, 'c'))})}, "INAM=Title;",
         "Invalid or unsupported textual string detected (l=131073)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBytes opened(waveWith(c.chunks));
        EXPECT_EQ(opened.openMessage, c.message);
        // Texts read before an error remain: the title is still there when the comment after it is
        // one byte too long.
        EXPECT_EQ(textsOf(opened.file), c.texts);
    }
}

// No UTF-8 decoding takes place: E9 FF 80 would be invalid there, but each byte becomes one
// character. The final NUL ends the text and is not counted, so 5 bytes give a length of 4.
TEST(WaveInfoList, TextsAreBytesOfEightBitCharacters)
{
    OpenedBytes opened(waveWith({listChunk("INFO", {infoItem("INAM", Bytes{'S', 0xE9, 0xFF, 0x80, 0})})}));
    ASSERT_EQ(opened.openMessage, "");
    const CFlexString& name = opened.file.infoName;
    ASSERT_FALSE(name.isWide());
    ASSERT_EQ(name.length(), 4);
    // The units come back unsigned. Read through a signed char, 0xE9 would turn into a huge number
    // here.
    EXPECT_EQ(name.unitAt(1), 0xE9u);
    EXPECT_EQ(name.unitAt(2), 0xFFu);
    EXPECT_EQ(name.unitAt(3), 0x80u);
}

// --- Sampler chunk ---

Bytes samplerBody(std::uint32_t loopCount, std::uint32_t dataBytes, std::size_t loopsStored, std::size_t dataStored)
{
    // The claimed counts and the amounts really stored are separate arguments, so a case can
    // promise more than the chunk holds or put bytes behind its end.
    ByteWriter body;
    // Nine fields of 4 bytes make the 36-byte header. The last two announce the loops and the data
    // that follow.
    body.u32(0x47).u32(0x1234).u32(22676).u32(60).u32(0x80000000).u32(25).u32(0x01020304).u32(loopCount).u32(dataBytes);
    // A loop takes six fields, 24 bytes. Several of them depend on the index, so a reader that is
    // off by one loop gets different numbers.
    for (std::size_t loop = 0; loop < loopsStored; ++loop)
        body.u32(std::uint32_t(loop)).u32(std::uint32_t(loop % 3)).u32(100 + std::uint32_t(loop)).u32(0xFFFFFFF0)
            .u32(7).u32(std::uint32_t(loop * 2));
    body.append(counting(dataStored));
    return body.bytes;
}

TEST(WaveSamplerChunk, LimitsAndSizes)
{
    // Takes the body by value, so the caller's bytes stay whole, and drops everything behind
    // byteCount.
    const auto cut = [](Bytes body, std::size_t byteCount) {
        body.resize(byteCount);
        return body;
    };
    const struct {
        const char* name;
        Bytes body;
        // -1 means that no sampler object is expected at all, which happens when the 36-byte
        // header is incomplete. After later errors the object exists with its header fields, and
        // the counts say how much of the rest was kept.
        int loopCount;
        int dataBytes;
        // Loops are read all or none: two need 48 bytes, and with 24 left not even the first is
        // kept. The data comes after them, so a chunk with 6 of 10 data bytes keeps its loop but
        // no data. The limits are 8192 loops and 1048576 data bytes, both still accepted.
        std::string message;
    } cases[] = {
        {"header alone", samplerBody(0, 0, 0, 0), 0, 0, ""},
        {"header cut short", cut(samplerBody(0, 0, 0, 0), 35), -1, -1, "Data composition error (left 35, required 36)."},
        {"most loops", samplerBody(8192, 0, 8192, 0), 8192, 0, ""},
        {"one loop too many", samplerBody(8193, 0, 8193, 0), 0, 0,
         "Invalid or unsupported number of sample loops detected (c=8193)."},
        {"a loop count beyond 2^31", samplerBody(0x80000000, 0, 0, 0), 0, 0,
         "Invalid or unsupported number of sample loops detected (c=2147483648)."},
        {"most sampler data", samplerBody(1, 1048576, 1, 1048576), 1, 1048576, ""},
        {"sampler data one byte too long", samplerBody(0, 1048577, 0, 1048577), 0, 0,
         "Invalid or unsupported sampler data detected (l=1048577)."},
        {"loops cut short: none is read", samplerBody(2, 0, 1, 0), 0, 0, "Data composition error (left 24, required 48)."},
        {"data cut short after the loops", samplerBody(1, 10, 1, 6), 1, 0, "Data composition error (left 6, required 10)."},
        {"bytes behind the data are ignored", samplerBody(1, 3, 1, 9), 1, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBytes opened(waveWith({riffChunk("smpl", c.body)}));
        EXPECT_EQ(opened.openMessage, c.message);
        if (c.loopCount < 0) {
            EXPECT_EQ(opened.file.samplerInfo, nullptr);
            // There is no object to look at in this case, and the checks below would dereference
            // null.
            continue;
        }
        // Must hold before the pointer is dereferenced on the next line.
        ASSERT_NE(opened.file.samplerInfo, nullptr);
        const qlx::CWaveSamplerInfo& info = *opened.file.samplerInfo;
        EXPECT_EQ(info.loops.count(), c.loopCount);
        EXPECT_EQ(info.samplerData.size(), c.dataBytes);
        // Unsigned 32-bit values stay unsigned.
        EXPECT_EQ(info.manufacturer, 0x47);
        EXPECT_EQ(info.product, 0x1234);
        EXPECT_EQ(info.samplePeriod, 22676);
        EXPECT_EQ(info.midiUnityNote, 60);
        EXPECT_EQ(info.midiPitchFraction, 0x80000000ll);
        EXPECT_EQ(info.smpteFormat, 25);
        EXPECT_EQ(info.smpteOffset, 0x01020304);
        // Looks at the last loop, as it is right only if all those before it had the proper size.
        // With 8192 loops its index is 8191, its start 100 + 8191 = 8291 and its play count 16382.
        if (c.message.empty() && c.loopCount > 0) {
            const qlx::CWaveSamplerLoop& last = info.loops[c.loopCount - 1];
            EXPECT_EQ(last.cuePointId, c.loopCount - 1);
            EXPECT_EQ(last.start, 100 + c.loopCount - 1);
            EXPECT_EQ(last.end, 0xFFFFFFF0ll);
            EXPECT_EQ(last.fraction, 7);
            EXPECT_EQ(last.playCount, 2 * (c.loopCount - 1));
        }
        // Compares the bytes with the same counting pattern that samplerBody stored, for which the
        // vector is built from a pointer range.
        if (c.dataBytes > 0) {
            EXPECT_EQ(Bytes(info.samplerData.data(), info.samplerData.data() + c.dataBytes), counting(std::size_t(c.dataBytes)));
        }
    }
}

TEST(WaveSamplerChunk, TheLastChunkWins)
{
    // Starts as a header without loops or data, unlike the first chunk, so anything left over from
    // that one would show.
    Bytes second = samplerBody(0, 0, 0, 0);
    // Bytes 8 to 11 hold the period, low byte first. 22676 is 0x5894, stored as 94 58 00 00, so
    // changing two bytes is enough to make it 0x11.
    second[8] = 0x11; // another sample period
    second[9] = 0;
    OpenedBytes opened(waveWith({riffChunk("smpl", samplerBody(1, 3, 1, 3)), riffChunk("smpl", second)}));
    ASSERT_EQ(opened.openMessage, "");
    EXPECT_EQ(opened.file.samplerInfo->samplePeriod, 0x11);
    // The second chunk replaces the first as a whole: the loop and the 3 data bytes of the first
    // must not remain beside the new period.
    EXPECT_EQ(opened.file.samplerInfo->loops.count(), 0);
    EXPECT_EQ(opened.file.samplerInfo->samplerData.size(), 0);
}

// --- Wave64 summary list and markers ---

Bytes utf16(const std::u16string& units)
{
    // Writes the units without a count or terminator of its own. Each takes 2 bytes, low byte
    // first.
    ByteWriter bytes;
    for (const char16_t unit : units)
        bytes.u16(unit);
    return bytes.bytes;
}

// A stereo 16-bit Wave64 file with these chunks between "fmt " and "data".
Bytes w64With(const std::vector<Bytes>& metadataChunks)
{
    // The Wave64 counterpart of waveWith: the same format body and 16 data bytes, but with chunks
    // named by GUIDs.
    std::vector<Bytes> chunks = {w64Chunk(qlx::kW64FmtGuid, stereo16Format())};
    chunks.insert(chunks.end(), metadataChunks.begin(), metadataChunks.end());
    chunks.push_back(w64Chunk(qlx::kW64DataGuid, Bytes(16)));
    return w64File(chunks);
}

// One entry of the list. Its text is raw bytes, not units, so a case can give it an odd size.
struct SummaryItem {
    const char* tag;
    Bytes text;
    // Replaces the size written in front of the text but leaves the bytes alone, for items that
    // claim more than the chunk holds.
    std::optional<std::uint32_t> declaredBytes = {};
};

Bytes summaryList(const std::vector<SummaryItem>& items, std::optional<std::uint32_t> count = {})
{
    ByteWriter body;
    // The number of items comes first and can be overridden, so that the reader looks for an item
    // that is not there.
    body.u32(count.value_or(std::uint32_t(items.size())));
    // Items follow one another without padding: tag, size in bytes, text. After a text of 5 bytes
    // the next tag starts at once, unlike in a RIFF list.
    for (const SummaryItem& item : items)
        body.tag(item.tag).u32(item.declaredBytes.value_or(std::uint32_t(item.text.size()))).append(item.text);
    return w64Chunk(qlx::kW64SummaryListGuid, body.bytes);
}

TEST(WaveW64SummaryList, UnicodeItemsBecomeTexts)
{
    const struct {
        const char* name;
        Bytes chunk;
        // An odd size is consumed in full while its half unit is dropped: "xy" and one more byte
        // give "xy", and the ICOP item behind it is still found.
        std::string texts;
        // The size limit is the same 131072 bytes as in RIFF lists, here 65536 units. A text
        // claiming 40 bytes with 2 present gives "left 2, required 40". A second item that does
        // not exist fails on its 8 bytes of tag and size, and the first item is kept both times.
        std::string message;
    } cases[] = {
        {"no items", summaryList({}), "", ""},
        {"a text and its zero unit", summaryList({{"INAM", utf16(u"Title\0")}}), "INAM=Title;", ""},
        {"a tag without a field", summaryList({{"IART", utf16(u"Artist")}}), "+IART=Artist;", ""},
        {"units after the first zero are dropped; an odd size is read whole",
         summaryList({{"INAM", utf16(u"AB\0CD")}, {"ICMT", ByteWriter().append(utf16(u"xy")).u8('z').bytes}, {"ICOP", utf16(u"c")}}),
         "INAM=AB;ICOP=c;ICMT=xy;", ""},
        {"an empty text makes an empty entry", summaryList({{"IART", {}}}), "+IART=;", ""},
        {"the second item of a tag wins", summaryList({{"IART", utf16(u"one")}, {"IART", utf16(u"two")}}), "+IART=two;", ""},
        {"longest text", summaryList({{"INAM", utf16(std::u16string(65536, u'n'))}}), "INAM=" + std::string(65536, 'n') + ";", ""},
        {"text one byte too long", summaryList({{"IART", utf16(u"a")}, {"INAM", Bytes(131073, 'n')}}), "+IART=a;",
         "Invalid or unsupported textual string detected (l=131073)."},
        {"a size beyond the chunk", summaryList({{"IART", utf16(u"a")}, {"INAM", utf16(u"n"), 40}}), "+IART=a;",
         "Data composition error (left 2, required 40)."},
        {"a count the chunk cannot hold", summaryList({{"IART", utf16(u"a")}}, 2), "+IART=a;",
         "Data composition error (left 0, required 8)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedBytes opened(w64With({c.chunk}));
        EXPECT_EQ(opened.openMessage, c.message);
        EXPECT_EQ(textsOf(opened.file), c.texts);
    }

    // An empty text replaces a field's text.
    OpenedBytes emptied(w64With({summaryList({{"INAM", utf16(u"x")}, {"INAM", {}}})}));
    ASSERT_EQ(emptied.openMessage, "");
    // Emptying is not ignored as "nothing to set": the later item wins even without a text.
    EXPECT_TRUE(emptied.file.infoName.isEmpty());
}

// Storage is chosen for the text as a whole, and the units must read back the same either way.
TEST(WaveW64SummaryList, TextsNarrowWhileEveryUnitIsBelow256)
{
    const struct {
        std::u16string units;
        // A single unit above 0xFF makes the text wide: U+00E9 and U+00FF still fit into 8 bits,
        // but U+0151 does not, and the letters around it become wide with it.
        bool isWide;
    } cases[] = {
        {u"caf\u00e9", false},
        {u"\u00ff\u00e9x", false},
        {u"caf\u00e9 \u0151", true},
        {u"a\u8000\uffff", true},
        {u"\U0001F600", true}, // a surrogate pair stays two units
    };
    for (const auto& c : cases) {
        // These cases have no name, so the text itself marks a failure.
        SCOPED_TRACE(CFlexString(c.units.c_str()).toUtf8());
        OpenedBytes opened(w64With({summaryList({{"INAM", utf16(c.units)}})}));
        ASSERT_EQ(opened.openMessage, "");
        const CFlexString& name = opened.file.infoName;
        EXPECT_EQ(name.isWide(), c.isWide);
        // Lengths count units, not characters: U+1F600 is stored as D83D DE00 and has length 2.
        // The loop below relies on this match.
        ASSERT_EQ(name.length(), int(c.units.size()));
        for (std::size_t index = 0; index < c.units.size(); ++index)
            EXPECT_EQ(name.unitAt(int(index)), unsigned(c.units[index]));
    }
}

// Position and length are signed, so that a case can store a negative length. The name is given as
// raw bytes.
struct W64MarkerEntry {
    std::uint32_t id;
    std::int64_t position;
    std::int64_t length;
    Bytes name;
};

// An entry has 32 bytes in front of its name: id, a filler, position, length, name size and
// another filler. The two fillers hold conspicuous numbers that must not turn up in a marker.
Bytes w64MarkerChunk(const std::vector<W64MarkerEntry>& entries, std::optional<std::uint32_t> count = {})
{
    ByteWriter body;
    body.u32(count.value_or(std::uint32_t(entries.size())));
    for (const W64MarkerEntry& entry : entries)
        body.u32(entry.id).u32(0xDEADBEEF).u64(std::uint64_t(entry.position)).u64(std::uint64_t(entry.length))
            .u32(std::uint32_t(entry.name.size())).u32(0xCAFE).append(entry.name);
    return w64Chunk(qlx::kW64MarkerGuid, body.bytes);
}

TEST(WaveW64Markers, EntriesBecomeMarkers)
{
    // Positions and lengths count frames as stored: opening leaves them (8 bytes per frame here).
    const struct {
        const char* name;
        Bytes chunk;
        // A length of -5 becomes 0, which makes the entry a plain point. A repeated id is no
        // conflict here, as each name is stored with its own entry.
        std::vector<MarkerView> markers;
        std::string message;
    } cases[] = {
        {"no entries", w64MarkerChunk({}), {}, ""},
        {"plain point, region, negative length",
         w64MarkerChunk({{1, 1000, 0, utf16(u"a\0")}, {2, 5, 48000, utf16(u"Verse")}, {3, 7, -5, {}}}),
         {{1, 1000, 0, 0, 0, "a"}, {2, 5, 0, 0, 48000, "Verse"}, {3, 7, 0, 0, 0, ""}},
         ""},
        {"units after a NUL are dropped and the next entry follows the whole name",
         w64MarkerChunk({{4, 1, 0, utf16(u"word\0more")}, {4, 2, 0, utf16(u"x")}}),
         {{4, 1, 0, 0, 0, "word"}, {4, 2, 0, 0, 0, "x"}},
         ""},
        {"a count the chunk cannot hold", w64MarkerChunk({{1, 1, 0, {}}}, 2), {{1, 1, 0, 0, 0, ""}},
         "Data composition error (left 0, required 32)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four channels of 16 bits make 8 bytes per frame. If opening converted positions from
        // bytes, as it does with the block starts of cue points, 1000 would come back as 125.
        std::vector<Bytes> chunks = {w64Chunk(qlx::kW64FmtGuid, plainFormat(1, 4, 8, 16)), c.chunk,
                                     w64Chunk(qlx::kW64DataGuid, Bytes(16))};
        OpenedBytes opened(w64File(chunks));
        EXPECT_EQ(opened.openMessage, c.message);
        EXPECT_EQ(markersOf(opened.file), c.markers);
    }

    // A name size beyond the bytes left: the marker is kept with an empty label.
    Bytes body = ByteWriter().u32(1).u32(9).u32(0).u64(3).u64(0).u32(100).u32(0).append(utf16(u"ab")).bytes;
    // The body holds one entry with id 9 at position 3, whose name claims 100 bytes while the two
    // units "ab" take 4.
    OpenedBytes cut(w64With({w64Chunk(qlx::kW64MarkerGuid, body)}));
    EXPECT_EQ(cut.openMessage, "Data composition error (left 4, required 100).");
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into several macro arguments.
    EXPECT_EQ(markersOf(cut.file), (std::vector<MarkerView>{{9, 3, 0, 0, 0, ""}}));

    // A wide name stays wide; a RIFF chunk whose id bytes read as the marker's number is no marker.
    OpenedBytes wide(w64With({w64MarkerChunk({{1, 0, 0, utf16(u"\u2603!")}})}));
    ASSERT_EQ(wide.openMessage, "");
    EXPECT_TRUE(wide.file.markers[0]->label.isWide());
    // U+2603 does not fit into 8 bits, so a narrowed label could not give this unit back.
    EXPECT_EQ(wide.file.markers[0]->label.unitAt(0), 0x2603u);
    OpenedBytes riff(waveWith({riffChunk(std::string("\2\0\0\0", 4).c_str(), ByteWriter().u32(5).bytes)}));
    EXPECT_EQ(riff.openMessage, "");
    // The chunk is passed over like any unknown one, with neither a marker nor an error.
    EXPECT_TRUE(riff.file.markers.isEmpty());
}

// --- Files that libsndfile wrote ---

TEST(WaveMetadataJudges, WhatLibsndfileWritesWeRead)
{
    testsupport::TempFolder folder("wave-metadata-judge");
    const std::string path = folder / "sndfile.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* written = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(written, nullptr) << sf_strerror(nullptr);

    // All metadata is handed over before the first samples are written, because libsndfile writes
    // the header ahead of them and accepts the broadcast information no later than that.
    SF_CUES cues{};
    cues.cue_count = 2;
    // The third value is the ASCII text "data" read as a little-endian number. It has to name the
    // data chunk, or the point would be dropped on reading.
    cues.cue_points[0] = {1, 1000, 0x61746164, 0, 0, 1000, "Intro"};
    cues.cue_points[1] = {2, 2500, 0x61746164, 0, 0, 2500, "Outro"};
    ASSERT_EQ(sf_command(written, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    SF_INSTRUMENT instrument{};
    instrument.basenote = 64;
    instrument.loop_count = 1;
    instrument.loops[0] = {SF_LOOP_FORWARD, 100, 3000, 2};
    ASSERT_EQ(sf_command(written, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    // Zeroed first, so that fields not set below are written as empty or 0.
    SF_BROADCAST_INFO broadcast{};
    std::strcpy(broadcast.description, "A recording");
    std::strcpy(broadcast.originator, "Judge");
    // The date fills its 10 characters exactly and has no NUL. strcpy would write an eleventh byte
    // into the next field.
    std::memcpy(broadcast.origination_date, "2024-01-02", 10);
    // The time reference is one 64-bit number stored in two halves: 2 * 2^32 + 44100 = 8589978692,
    // which the reader has to join again.
    broadcast.time_reference_low = 44100;
    broadcast.time_reference_high = 2;
    broadcast.version = 2;
    broadcast.loudness_value = -2300;
    broadcast.max_true_peak_level = -100;
    broadcast.coding_history_size = 4;
    std::memcpy(broadcast.coding_history, "A=PC", 4);
    ASSERT_EQ(sf_command(written, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    // sf_set_string returns 0 on success, whereas the sf_command calls above return SF_TRUE.
    ASSERT_EQ(sf_set_string(written, SF_STR_TITLE, "Song"), 0);
    ASSERT_EQ(sf_set_string(written, SF_STR_ARTIST, "Band"), 0);
    ASSERT_EQ(sf_set_string(written, SF_STR_COMMENT, "Take 2"), 0);
    // 4000 silent stereo frames, enough to contain both cue points and the end of the loop at
    // 3000.
    std::vector<int> frames(2 * 4000, 0);
    ASSERT_EQ(sf_writef_int(written, frames.data(), 4000), 4000);
    // The header is complete only after closing, so this has to come before our own reader opens
    // the path.
    sf_close(written);

    qlx::CWaveFile file;
    ASSERT_EQ(takeMessage(file.openFile(path.c_str())), "");
    EXPECT_EQ(file.frameCount, 4000);
    EXPECT_EQ(file.infoName, "Song");
    EXPECT_EQ(file.infoComment, "Take 2");
    // The artist has no field of its own and is looked up among the extra texts, unlike title and
    // comment. The assertion protects the dereference on the next line.
    ASSERT_NE(file.extraInfo.find("IART"), nullptr);
    EXPECT_EQ(file.extraInfo.find("IART")->value, "Band");

    const std::vector<MarkerView> points = markersOf(file);
    // Needed before the points are indexed. The number also shows that libsndfile's two cue points
    // arrived without additions.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].id, 1);
    EXPECT_EQ(points[0].position, 1000);
    EXPECT_EQ(points[0].sampleOffset, 1000);
    EXPECT_EQ(points[1].position, 2500);

    ASSERT_NE(file.samplerInfo, nullptr);
    EXPECT_EQ(file.samplerInfo->midiUnityNote, 64);
    EXPECT_EQ(file.samplerInfo->samplePeriod, 22675); // libsndfile cuts 1e9 / 44100 short
    ASSERT_EQ(file.samplerInfo->loops.count(), 1);
    EXPECT_EQ(file.samplerInfo->loops[0].start, 100);
    EXPECT_EQ(file.samplerInfo->loops[0].end + 1, 3000); // libsndfile stores the last loop frame
    EXPECT_EQ(file.samplerInfo->loops[0].playCount, 2);

    // From here on the broadcast chunk is checked, and the assertion has to precede the reference
    // taken to it.
    ASSERT_NE(file.bextInfo, nullptr);
    const qlx::CWaveBextInfo& read = *file.bextInfo;
    EXPECT_EQ(read.description, "A recording");
    EXPECT_EQ(read.originator, "Judge");
    EXPECT_EQ(read.originationDate, "2024-01-02");
    EXPECT_EQ(read.timeReference, (2ull << 32) + 44100);
    EXPECT_EQ(read.version, 2);
    // The cast brings back the sign if the value is held as its 16-bit pattern: -2300 is 0xF704,
    // or 63236 when read as unsigned.
    EXPECT_EQ(std::int16_t(read.loudness[0]), -2300);
    // Index 2 is the true peak level: the loudness value and the loudness range come before it in
    // the chunk.
    EXPECT_EQ(std::int16_t(read.loudness[2]), -100);
    // Just the beginning is compared, as libsndfile may add a line of its own to the coding
    // history.
    EXPECT_TRUE(read.codingHistory.startsWith("A=PC"));
}

} // namespace
