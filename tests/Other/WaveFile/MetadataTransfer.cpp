// Carrying format and metadata from an input to an output: positions at the new rate, everything
// else unchanged and owned by the output, and a whole conversion judged by libsndfile.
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

using qlx::CFlexString;
using qlx::CWaveFile;
using qlx::CWaveMarker;

// Appends to the file's own list and returns a pointer into it, so callers can adjust single
// fields afterwards. The marker stays with the file and the caller must not delete it.
CWaveMarker* addMarker(CWaveFile& file, std::int64_t id, std::int64_t frames, const CFlexString& label = {})
{
    CWaveMarker* marker = file.markers.addNew();
    marker->id = id;
    // The first copying test checks that this chunk id arrives unchanged in the target.
    marker->chunkId = qlx::kDataChunkId;
    // The four frame fields share one number, so a test needs just one expected value to notice a
    // field that was not converted.
    marker->position = marker->blockStart = marker->sampleOffset = marker->length = frames;
    marker->label = label;
    return marker;
}

// A source at rateHz with one marker, one loop and a time reference all at frames.
void fillSource(CWaveFile& source, double rateHz, std::int64_t frames)
{
    // The rate has to be set for the conversion: copyMetadata divides by it to get the ratio, and
    // a zero here means that positions are copied as they are.
    source.sampleRate = rateHz;
    addMarker(source, 1, frames);
    source.samplerInfo = std::make_unique<qlx::CWaveSamplerInfo>();
    // The order is cue point id, type, start, end, fraction and play count. Start and end get the
    // same frame, as with the marker fields.
    source.samplerInfo->loops.append({1, 0, frames, frames, 0, 0});
    source.bextInfo = std::make_unique<qlx::CWaveBextInfo>();
    // The time reference is unsigned. A negative frame count would wrap to a huge number in the
    // cast, so it is stored as 0, and tests with negative frames must expect 0 here.
    source.bextInfo->timeReference = std::uint64_t(frames < 0 ? 0 : frames);
}

// Runs one number through the marker, loop and time reference fields and expects the same rounded
// result in each of them.
TEST(MetadataTransferRates, PositionsRoundHalvesAwayFromZero)
{
    // The expected value is frames * toHz / fromHz, rounded to the nearest integer: 7 * 48000 /
    // 44100 = 7.62 gives 8, and 3 gives 3.27 and so 3. Halving the rate yields exact halves: 1
    // becomes 0.5 and then 1, 5 becomes 2.5 and then 3, where rounding to even would give 0 and 2.
    // The row with -3 gives -1.5 and then -2, which adding 0.5 and rounding down would turn into
    // -1. The row with 4294967295 fails if the arithmetic is done in 32 bits.
    const struct {
        double fromHz, toHz;
        std::int64_t frames, expected;
    } cases[] = {
        {44100, 48000, 44100, 48000}, {44100, 48000, 7, 8},   {44100, 48000, 3, 3},  {44100, 48000, 100, 109},
        {44100, 48000, 0, 0},         {44100, 22050, 1, 1},   {44100, 22050, 3, 2},  {44100, 22050, 5, 3},
        {44100, 22050, -3, -2},       {48000, 44100, 4294967295, 3946001202},        {44100, 44100, 12345, 12345},
        // A source without a rate gives no ratio: the values stay.
        {0, 48000, 777, 777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromHz << " -> " << c.toHz << " Hz, " << c.frames);
        CWaveFile source;
        fillSource(source, c.fromHz, c.frames);
        CWaveFile target;
        // The new rate must be in the target before the call, because copyMetadata without a
        // second argument takes it from there.
        target.sampleRate = c.toHz;
        target.copyMetadata(source);
        const CWaveMarker& marker = *target.markers[0];
        EXPECT_EQ(marker.position, c.expected);
        EXPECT_EQ(marker.blockStart, c.expected);
        EXPECT_EQ(marker.sampleOffset, c.expected);
        EXPECT_EQ(marker.length, c.expected);
        EXPECT_EQ(target.samplerInfo->loops[0].start, c.expected);
        EXPECT_EQ(target.samplerInfo->loops[0].end, c.expected);
        // For negative frames fillSource stored a time reference of 0, so the converted marker
        // position is not what to expect there.
        if (c.frames >= 0) {
            EXPECT_EQ(target.bextInfo->timeReference, std::uint64_t(c.expected));
        }
        // The source keeps its own values.
        EXPECT_EQ(source.markers[0]->position, c.frames);
    }
}

// A header rate other than the frames' (the resampler's): what counts frames follows the frames,
// the time reference the header, and a Wave64 marker (position and length alone) is one of them.
TEST(MetadataTransferRates, FramePositionsFollowTheFramesAndTheTimeReferenceTheHeader)
{
    // Frame positions scale by framesHz / fromHz and the time reference by headerHz / fromHz. In
    // the third row the frames keep their rate, so 22050 stays, while the time reference becomes
    // 22050 * 48000 / 44100 = 24000. In the fourth row the two move in opposite directions: 7
    // becomes 3 for frames and 14 for time. The last row starts from a time reference of 0, since
    // fillSource does not store negative ones.
    const struct {
        double fromHz, framesHz, headerHz;
        std::int64_t frames, expectedFrames, expectedTime;
    } cases[] = {
        {44100, 48000, 44100, 100000, 108844, 100000}, // 108843.5
        {44100, 48000, 48000, 1000, 1088, 1088},
        {44100, 44100, 48000, 22050, 22050, 24000},
        {48000, 22050, 96000, 7, 3, 14},               // 3.2
        {44100, 96000, 22050, -3, -7, 0},              // -6.53
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromHz << " -> " << c.framesHz << " Hz, header " << c.headerHz << ", " << c.frames);
        CWaveFile source;
        fillSource(source, c.fromHz, c.frames);
        // Created with zeros in the four frame fields, then given a position and a length only.
        // Its block start and sample offset stay 0, which the check on the second marker relies
        // on.
        CWaveMarker* wave64Marker = addMarker(source, 2, 0);
        wave64Marker->position = wave64Marker->length = c.frames;
        CWaveFile target;
        target.sampleRate = c.headerHz;
        // The second argument is the rate that the frames really have. It replaces the target's
        // own rate for markers and loops, but not for the time reference.
        target.copyMetadata(source, c.framesHz);
        // Position and length are the fields that both markers fill, so they can be checked in one
        // loop. Block start and sample offset differ between the two and are checked one by one
        // below.
        for (const CWaveMarker* marker : target.markers) {
            EXPECT_EQ(marker->position, c.expectedFrames);
            EXPECT_EQ(marker->length, c.expectedFrames);
        }
        EXPECT_EQ(target.markers[0]->blockStart, c.expectedFrames);
        EXPECT_EQ(target.markers[0]->sampleOffset, c.expectedFrames);
        EXPECT_EQ(target.markers[1]->blockStart, 0);
        EXPECT_EQ(target.samplerInfo->loops[0].start, c.expectedFrames);
        EXPECT_EQ(target.samplerInfo->loops[0].end, c.expectedFrames);
        EXPECT_EQ(target.bextInfo->timeReference, std::uint64_t(c.expectedTime));
        // The frames' rate is used for the calculation only and must not end up in the header.
        EXPECT_EQ(target.sampleRate, c.headerHz);
    }
}

TEST(MetadataTransferRates, SamplePeriodFollowsTheNewRate)
{
    // One frame in nanoseconds, rounded; an unchanged rate keeps what the input held.
    const struct {
        // The period is 1000000000 / toHz: 20833.3 gives 20833, 10416.7 gives 10417 and 45351.5
        // (45351.47) gives 45351. The last row keeps the source's rate of 44100.
        double toHz;
        std::int64_t period;
    } cases[] = {{48000, 20833}, {96000, 10417}, {22050, 45351}, {44100, 12345}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toHz);
        CWaveFile source;
        fillSource(source, 44100, 10);
        // Deliberately not the true period at 44100 Hz, which would be 22676. Only a value that
        // does not fit the rate shows whether the period was copied or calculated anew when the
        // rate is unchanged.
        source.samplerInfo->samplePeriod = 12345;
        CWaveFile target;
        target.sampleRate = c.toHz;
        target.copyMetadata(source);
        EXPECT_EQ(target.samplerInfo->samplePeriod, c.period);
    }
}

// Fills the fields with values that differ from each other where possible, copies them, then
// changes the source. A mixed-up field, a lost one and one still shared with the source each lead
// to a failed check.
TEST(MetadataTransferCopies, EverythingButPositionsIsUnchanged)
{
    CWaveFile source;
    source.sampleRate = 44100;
    // An id with the top bit set has to come back as 4294967295 and not as -1. The label is narrow
    // here and wide in the next marker, because the kind of string must survive as well.
    addMarker(source, 0xFFFFFFFF, 7, "Intro");
    addMarker(source, 2, 7, CFlexString(u"\u2603 snow"));
    source.samplerInfo = std::make_unique<qlx::CWaveSamplerInfo>();
    qlx::CWaveSamplerInfo& sampler = *source.samplerInfo;
    sampler.manufacturer = 1;
    sampler.product = 2;
    sampler.midiUnityNote = 60;
    // Also has its top bit set: the copy is compared with the positive 2147483648.
    sampler.midiPitchFraction = 0x80000000;
    sampler.smpteFormat = 30;
    sampler.smpteOffset = 0x01020304;
    for (int loop = 0; loop < 3; ++loop) // beyond the loop storage inside the array
        sampler.loops.append({10 + loop, loop, 7, 7, 5 + loop, 9 - loop});
    // A block of bytes with its own storage, where byte n holds n. Copying only a reference to it
    // would be noticed below, when the source's first byte changes.
    sampler.samplerData.allocate(100);
    for (int index = 0; index < 100; ++index)
        sampler.samplerData[index] = std::uint8_t(index);
    source.bextInfo = std::make_unique<qlx::CWaveBextInfo>();
    qlx::CWaveBextInfo& broadcast = *source.bextInfo;
    broadcast.description = "desc";
    broadcast.originator = "orig";
    broadcast.originatorReference = "ref";
    broadcast.originationDate = "2024-01-02";
    broadcast.originationTime = "03:04:05";
    broadcast.timeReference = 7;
    broadcast.version = 2;
    // Bytes 1 to 64 contain no repeats and no zero, so a shifted or shortened copy cannot compare
    // equal.
    for (int index = 0; index < 64; ++index)
        broadcast.umid[index] = std::uint8_t(index + 1);
    // Raw 16-bit patterns, four of them negative when read as signed: 0xF704 is -2300 and 0xFF9C
    // is -100. They are moved with memcpy so that the comparison is of bytes and no conversion of
    // sign plays a part.
    const std::uint16_t loudness[5] = {0xF704, 500, 0xFF9C, 0xF800, 0xF900};
    std::memcpy(broadcast.loudness, loudness, sizeof loudness);
    broadcast.codingHistory = "A=PCM";

    CWaveFile target;
    target.sampleRate = 48000;
    addMarker(target, 99, 1); // replaced
    // The source has to be complete at this point, since the changes made to it further down must
    // no longer reach the target.
    target.copyMetadata(source);
    // The copies are the target's own.
    source.markers[0]->label = "changed";
    // The target must still hold 0 at this index, which the loop over the sampler data checks.
    source.samplerInfo->samplerData[0] = 0xAA;
    source.bextInfo->description = "changed";

    // A count of 2 means that the target's earlier marker 99 was removed and not kept in front of
    // the copies. The assertion stops the test here, because the lines below index into the list.
    ASSERT_EQ(target.markers.count(), 2);
    EXPECT_EQ(target.markers[0]->id, 0xFFFFFFFFll);
    EXPECT_EQ(target.markers[0]->chunkId, qlx::kDataChunkId);
    // 7 * 48000 / 44100 = 7.62, so 8. The loop limits and the time reference also start from 7 and
    // arrive at 8.
    EXPECT_EQ(target.markers[0]->position, 8);
    EXPECT_EQ(target.markers[0]->label, "Intro");
    EXPECT_FALSE(target.markers[0]->label.isWide());
    EXPECT_TRUE(target.markers[1]->label.isWide());
    EXPECT_EQ(target.markers[1]->label, CFlexString(u"\u2603 snow"));

    const qlx::CWaveSamplerInfo& copied = *target.samplerInfo;
    EXPECT_EQ(copied.manufacturer, 1);
    EXPECT_EQ(copied.product, 2);
    EXPECT_EQ(copied.midiUnityNote, 60);
    EXPECT_EQ(copied.midiPitchFraction, 0x80000000ll);
    EXPECT_EQ(copied.smpteFormat, 30);
    EXPECT_EQ(copied.smpteOffset, 0x01020304);
    ASSERT_EQ(copied.loops.count(), 3);
    // The fields depend on the loop's number, for instance play counts 9, 8 and 7, so swapped
    // loops or the same loop copied three times would fail.
    for (int loop = 0; loop < 3; ++loop) {
        const qlx::CWaveSamplerLoop& l = copied.loops[loop];
        EXPECT_EQ(l.cuePointId, 10 + loop);
        EXPECT_EQ(l.type, loop);
        EXPECT_EQ(l.start, 8);
        EXPECT_EQ(l.end, 8);
        EXPECT_EQ(l.fraction, 5 + loop);
        EXPECT_EQ(l.playCount, 9 - loop);
    }
    ASSERT_EQ(copied.samplerData.size(), 100);
    for (int index = 0; index < 100; ++index)
        EXPECT_EQ(copied.samplerData[index], index);

    const qlx::CWaveBextInfo& bext = *target.bextInfo;
    EXPECT_EQ(bext.description, "desc");
    EXPECT_EQ(bext.originator, "orig");
    EXPECT_EQ(bext.originatorReference, "ref");
    EXPECT_EQ(bext.originationDate, "2024-01-02");
    EXPECT_EQ(bext.originationTime, "03:04:05");
    EXPECT_EQ(bext.timeReference, 8u);
    EXPECT_EQ(bext.version, 2);
    // The reference still points at the source's record, whose UMID the test has not touched since
    // filling it.
    EXPECT_EQ(std::memcmp(bext.umid, broadcast.umid, 64), 0);
    EXPECT_EQ(std::memcmp(bext.loudness, loudness, sizeof loudness), 0);
    EXPECT_EQ(bext.codingHistory, "A=PCM");
}

// Shows that markers and records follow different rules: the marker list is always replaced, even
// by an empty one, while a sampler or broadcast record is replaced only if the source has one.
TEST(MetadataTransferCopies, MissingRecordsAndRepeatedCalls)
{
    // A source without markers empties the target's list; without records it leaves the target's.
    CWaveFile bare;
    bare.sampleRate = 44100;
    CWaveFile target;
    target.sampleRate = 48000;
    addMarker(target, 1, 5);
    target.samplerInfo = std::make_unique<qlx::CWaveSamplerInfo>();
    target.samplerInfo->product = 42;
    target.bextInfo = std::make_unique<qlx::CWaveBextInfo>();
    target.bextInfo->originator = "kept";
    target.copyMetadata(bare);
    EXPECT_TRUE(target.markers.isEmpty());
    EXPECT_EQ(target.samplerInfo->product, 42);
    EXPECT_EQ(target.bextInfo->originator, "kept");

    // A second call starts over from the source's values.
    CWaveFile source;
    fillSource(source, 44100, 100);
    target.copyMetadata(source);
    // Scaling the target's values again would turn 100 into 109 and then 119, and appending would
    // leave two markers. The checks below expect one marker and 109, as after a single call.
    target.copyMetadata(source);
    ASSERT_EQ(target.markers.count(), 1);
    EXPECT_EQ(target.markers[0]->length, 109);
    EXPECT_EQ(target.samplerInfo->loops[0].end, 109);
    EXPECT_EQ(target.bextInfo->timeReference, 109u);
}

TEST(MetadataTransferCopies, TextFieldsAndFormat)
{
    CWaveFile source;
    source.infoName = "Name";
    source.infoEngineer = CFlexString(u"\u0151 engineer");
    source.infoCopyright = "(c)";
    // An empty text counts as a value too: it has to erase the target's old comment, not leave it
    // standing.
    source.infoComment = "";
    source.infoSoftware = "soft";
    // Inserted out of alphabetical order on purpose of the later check, which expects the entries
    // sorted by key.
    for (const char* tag : {"ISBJ", "IART", "ICRD", "IKEY", "IGNR", "ITCH"})
        source.extraInfo.findOrInsert(CFlexString(tag))->value = tag;
    source.extraInfo.findOrInsert(CFlexString("IWID"))->value = CFlexString(u"w\u2603");
    source.sampleRate = 96000;
    source.channelCount = 6;
    source.frameCount = 1234;
    source.isFloat = true;
    // Six channels of 32 bits make 24 bytes per frame, so the format fields agree with each other.
    source.bytesPerFrame = 24;
    source.containerBits = 32;
    source.validBits = 32;
    source.channelMask = 0x3F;

    CWaveFile target;
    target.infoComment = "old comment";
    // An entry the source does not have. It must disappear, since the target's list is replaced
    // and not merged.
    target.extraInfo.findOrInsert(CFlexString("IOLD"))->value = "gone";
    target.frameCount = 5;
    target.copyTextFields(source);
    target.copyFormat(source);
    // Changed after the copy: the target must still report IART with its first value.
    source.extraInfo.findOrInsert(CFlexString("IART"))->value = "changed";

    EXPECT_EQ(target.infoName, "Name");
    EXPECT_TRUE(target.infoEngineer.isWide());
    EXPECT_EQ(target.infoEngineer, CFlexString(u"\u0151 engineer"));
    EXPECT_EQ(target.infoCopyright, "(c)");
    EXPECT_TRUE(target.infoComment.isEmpty());
    EXPECT_EQ(target.infoSoftware, "soft");
    // Joining the entries into one string checks keys, values, order and string kind in a single
    // comparison.
    std::string entries;
    for (const auto& entry : target.extraInfo)
        entries += entry.key.toUtf8() + "=" + entry.value.toUtf8() + (entry.value.isWide() ? "(wide);" : ";");
    EXPECT_EQ(entries, "IART=IART;ICRD=ICRD;IGNR=IGNR;IKEY=IKEY;ISBJ=ISBJ;ITCH=ITCH;IWID=w\u2603(wide);");
    EXPECT_EQ(target.extraInfo.count(), 7);

    EXPECT_EQ(target.sampleRate, 96000);
    EXPECT_EQ(target.channelCount, 6);
    EXPECT_EQ(target.frameCount, 5); // not part of the format
    EXPECT_TRUE(target.isFloat);
    EXPECT_EQ(target.bytesPerFrame, 24);
    EXPECT_EQ(target.containerBits, 32);
    EXPECT_EQ(target.validBits, 32);
    EXPECT_EQ(target.channelMask, 0x3F);
}

// --- A conversion judged by libsndfile ---

TEST(MetadataTransferJudges, ConvertedFileCarriesTheInputsMetadata)
{
    // libsndfile writes a 44100 Hz input; the output at 48000 Hz is read back by libsndfile.
    testsupport::TempFolder folder("metadata-transfer");
    const std::string inputPath = folder / "input.wav";
    // For writing, libsndfile needs the rate, channel count and format filled in. The same
    // structure is used again when the output is read.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* written = sf_open(inputPath.c_str(), SFM_WRITE, &info);
    ASSERT_NE(written, nullptr) << sf_strerror(nullptr);
    SF_CUES cues{};
    cues.cue_count = 2;
    // Position and sample offset both carry the frame, and both are expected to be scaled in the
    // output.
    cues.cue_points[0] = {1, 1000, 0x61746164, 0, 0, 1000, ""};
    cues.cue_points[1] = {2, 2500, 0x61746164, 0, 0, 2500, ""};
    ASSERT_EQ(sf_command(written, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    SF_INSTRUMENT instrument{};
    instrument.basenote = 64;
    instrument.loop_count = 1;
    // Mode, start, end and count. libsndfile counts the end as one past the loop's last frame, so
    // 3000 means that frame 2999 is the last one played.
    instrument.loops[0] = {SF_LOOP_FORWARD, 100, 3000, 2};
    ASSERT_EQ(sf_command(written, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    SF_BROADCAST_INFO broadcast{};
    std::strcpy(broadcast.description, "A recording");
    broadcast.time_reference_low = 44100;
    broadcast.version = 2;
    // Loudness values are signed, and the negative ones have to pass through our reader and writer
    // without losing their sign.
    broadcast.loudness_value = -2300;
    broadcast.loudness_range = 450;
    broadcast.max_true_peak_level = -100;
    broadcast.max_momentary_loudness = -1800;
    broadcast.max_shortterm_loudness = -2000;
    // Cues, instrument, broadcast record and strings are set before the first sample is written.
    // libsndfile refuses to add a broadcast record once there is audio.
    ASSERT_EQ(sf_command(written, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    ASSERT_EQ(sf_set_string(written, SF_STR_TITLE, "Song"), 0);
    ASSERT_EQ(sf_set_string(written, SF_STR_COPYRIGHT, "(c) Band"), 0);
    // The file is mono, so 4000 samples are 4000 frames. Both cues and the loop lie within them.
    std::vector<short> silence(4000, 0);
    ASSERT_EQ(sf_writef_short(written, silence.data(), 4000), 4000);
    // Closing completes the header and flushes the file, so it has to happen before our reader
    // opens it.
    sf_close(written);

    // The conversion job's order of calls.
    CWaveFile input;
    ASSERT_EQ(takeMessage(input.openFile(inputPath.c_str())), "");
    CWaveFile output;
    // copyFormat also copies the input's 44100 Hz, so the new rate has to be set after it and
    // before copyMetadata. With the rate set too early, or after the metadata, the ratio would be
    // 1 and the positions would stay at their old values.
    output.copyFormat(input);
    output.sampleRate = 48000;
    output.copyMetadata(input);
    output.copyTextFields(input);
    setOutputFormat(output, {1, 24, 0, 48000});
    const std::string outputPath = folder / "output.wav";
    ASSERT_EQ(takeMessage(output.createFile(outputPath.c_str())), "");
    // 4000 * 48000 / 44100 = 4353.7, so the output has 4354 frames. Its content does not matter
    // here and is silence.
    ASSERT_EQ(writeFrames(output, {std::vector<double>(4354, 0.0)}, 0, 4354), "");
    ASSERT_EQ(takeMessage(output.finishFile()), "");

    // sf_open fills the structure from the file it reads, so the rate and frame count checked next
    // are those of the output.
    SNDFILE* judged = sf_open(outputPath.c_str(), SFM_READ, &info);
    ASSERT_NE(judged, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.frames, 4354);
    EXPECT_STREQ(sf_get_string(judged, SF_STR_TITLE), "Song");
    EXPECT_STREQ(sf_get_string(judged, SF_STR_COPYRIGHT), "(c) Band");
    SF_CUES judgedCues{};
    ASSERT_EQ(sf_command(judged, SFC_GET_CUE, &judgedCues, sizeof judgedCues), SF_TRUE);
    ASSERT_EQ(judgedCues.cue_count, 2u);
    EXPECT_EQ(judgedCues.cue_points[0].position, 1088u); // 1088.4
    EXPECT_EQ(judgedCues.cue_points[0].sample_offset, 1088u);
    EXPECT_EQ(judgedCues.cue_points[1].position, 2721u); // 2721.1
    SF_INSTRUMENT judgedInstrument{};
    ASSERT_EQ(sf_command(judged, SFC_GET_INSTRUMENT, &judgedInstrument, sizeof judgedInstrument), SF_TRUE);
    EXPECT_EQ(judgedInstrument.basenote, 64);
    ASSERT_EQ(judgedInstrument.loop_count, 1);
    EXPECT_EQ(judgedInstrument.loops[0].start, 109u);    // 108.8
    EXPECT_EQ(judgedInstrument.loops[0].end, 3264u + 1); // the last loop frame 2999 becomes 3264.2
    EXPECT_EQ(judgedInstrument.loops[0].count, 2u);
    SF_BROADCAST_INFO judgedBroadcast{};
    ASSERT_EQ(sf_command(judged, SFC_GET_BROADCAST_INFO, &judgedBroadcast, sizeof judgedBroadcast), SF_TRUE);
    EXPECT_STREQ(judgedBroadcast.description, "A recording");
    // 44100 samples at the old rate and 48000 at the new one are both exactly one second, so the
    // recording keeps its time of day.
    EXPECT_EQ(judgedBroadcast.time_reference_low, 48000u);
    EXPECT_EQ(judgedBroadcast.version, 2);
    EXPECT_EQ(judgedBroadcast.loudness_value, -2300);
    EXPECT_EQ(judgedBroadcast.loudness_range, 450);
    EXPECT_EQ(judgedBroadcast.max_true_peak_level, -100);
    EXPECT_EQ(judgedBroadcast.max_momentary_loudness, -1800);
    EXPECT_EQ(judgedBroadcast.max_shortterm_loudness, -2000);
    sf_close(judged);

    // The sampler chunk agrees with the output's rate.
    CWaveFile reread;
    ASSERT_EQ(takeMessage(reread.openFile(outputPath.c_str())), "");
    ASSERT_NE(reread.samplerInfo, nullptr);
    EXPECT_EQ(reread.samplerInfo->samplePeriod, 20833);
}

} // namespace
} // namespace wavetest
