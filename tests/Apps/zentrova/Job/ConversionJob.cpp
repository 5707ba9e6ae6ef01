// The conversion job end to end on WAV files in a temporary folder: inputs written and outputs
// judged by libsndfile; the job's events reach a window object on the test's thread, which plays
// the user-interface thread and pumps its message loop.
#include "Apps/zentrova/Job/CProcessor.h"
#include "Apps/zentrova/LocalSettings.h"
#include "Apps/zentrova/Tasks/CLeftOutFiles.h"
#include "Apps/zentrova/Tasks/CTaskListBuilder.h"
#include "Other/WaveFile/CWaveFile.h"

#include "support/EventTestSupport.h"
#include "support/FifoWatchdog.h"
#include "support/FakeClock.h"
#include "support/TempFolder.h"
#include "support/FakeFileSystem.h"
#include "support/UnprivilegedChild.h"
#include "support/WaveTestFiles.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

using namespace qlx;
using eventtest::pumpMessages;
using eventtest::text;
using testsupport::hasTemporaryFile;
using testsupport::readWholeFile;
using testsupport::TempFolder;
using apptest::LocalSettings;
namespace fs = std::filesystem;

// The window of the jobs: records the events that reach it and answers questions when told to.
class CJobWindow : public CObject {
public:
    struct Event {
        std::string name;
        std::int32_t processId;
        std::string inputFileName;
        std::string message;
    };
    static inline std::vector<Event> events;

    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CJobWindow::onQuestion>("process-question");
        table.addEvent<&CJobWindow::onFinished>("process-finished");
        table.addEvent<&CJobWindow::onCancelled>("process-cancelled");
    }

private:
    CErrorChain* record(const char* name, CAttrMap& parameters)
    {
        events.push_back({name, parameters.valueFor("process-id").getInt(),
                          text(parameters.valueFor("input-file-name").getText()),
                          text(parameters.valueFor("message").getText())});
        return nullptr;
    }
    CErrorChain* onQuestion(CAttrMap& parameters)
    {
        EXPECT_EQ(parameters.valueFor("is-error").getInt(), 1);
        EXPECT_FALSE(parameters.valueFor("title").getText().isEmpty());
        return record("process-question", parameters);
    }
    CErrorChain* onFinished(CAttrMap& parameters) { return record("process-finished", parameters); }
    CErrorChain* onCancelled(CAttrMap& parameters) { return record("process-cancelled", parameters); }
};

// A file of frameCount frames at rateHz: channel c holds a sine of 1000·(c + 1) Hz at half scale.
void writeSineFile(const std::string& path, int rateHz, int channelCount, sf_count_t frameCount, int subtype)
{
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<double> frames(std::size_t(frameCount * channelCount));
    for (sf_count_t frame = 0; frame < frameCount; ++frame)
        for (int channel = 0; channel < channelCount; ++channel)
            frames[std::size_t(frame * channelCount + channel)] =
                0.5 * std::sin(2 * M_PI * 1000.0 * (channel + 1) * double(frame) / rateHz);
    EXPECT_EQ(sf_writef_double(file, frames.data(), frameCount), frameCount);
    sf_close(file);
}

// Cue points in the data chunk at positions, numbered from 1, as libsndfile writes them.
SF_CUES cuePointsAt(std::initializer_list<std::uint32_t> positions)
{
    SF_CUES cues{};
    for (const std::uint32_t position : positions) {
        SF_CUE_POINT& point = cues.cue_points[cues.cue_count++];
        point.indx = std::int32_t(cues.cue_count);
        point.position = position;
        point.fcc_chunk = 0x61746164; // "data"
        point.sample_offset = position;
    }
    return cues;
}

// The cue points libsndfile finds in an open file.
SF_CUES cuePointsOf(SNDFILE* file)
{
    SF_CUES cues{};
    EXPECT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof(cues)), SF_TRUE);
    return cues;
}

struct Judged {
    SF_INFO info{};
    std::vector<double> frames;
};

// The file as libsndfile reads it; info.frames stays 0 when it cannot open it.
Judged judge(const std::string& path)
{
    Judged judged;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &judged.info);
    if (!file) {
        ADD_FAILURE() << "libsndfile rejects " << path << ": " << sf_strerror(nullptr);
        return judged;
    }
    judged.frames.resize(std::size_t(judged.info.frames * judged.info.channels));
    EXPECT_EQ(sf_readf_double(file, judged.frames.data(), judged.info.frames), judged.info.frames);
    sf_close(file);
    return judged;
}

class ConversionJob : public eventtest::EventFixture {
protected:
    void SetUp() override
    {
        EventFixture::SetUp();
        CCreatorRegistry& registry = CCreatorRegistry::global();
        if (!registry.find("test:job-window")) {
            EXPECT_EQ(eventtest::takeFirstLine(registry.registerCreator(
                          "test:job-window", createObject<CJobWindow>, CJobWindow::registerHandlers)),
                      "");
        }
        CJobWindow::events.clear();
        window = add(ui, "process-manager", "test:job-window");
        input = folder / "in.wav";
        task.inputFile = CFlexString::fromUtf8(input.data(), int(input.size()));
        task.processId = 7;
        setSingleOutput();
        task.bitDepth = 0;
        task.bandwidth = 99;
        task.outSampleRate = 48000;
        task.resampleFreq = 48000;
    }
    void TearDown() override
    {
        job.reset();
        EventFixture::TearDown();
    }

    void setOutput(const std::string& writeFile, const std::string& outputFile)
    {
        task.writeFile = CFlexString::fromUtf8(writeFile.data(), int(writeFile.size()));
        task.outputFile = CFlexString::fromUtf8(outputFile.data(), int(outputFile.size()));
    }
    // The single-file form: a temporary name, moved to out.wav at the end replacing a file there.
    void setSingleOutput()
    {
        setOutput(folder / "out.wav.temporary_00000000", folder / "out.wav");
        task.canReplaceOutput = true;
    }
    // The batch form: the same, but the move never replaces a file.
    void setBatchOutput()
    {
        setOutput(folder / "out.wav.temporary_0a1b2c3d", folder / "out.wav");
        task.canReplaceOutput = false;
    }

    void start(bool isPaused = false)
    {
        job = std::make_unique<CProcessor>(task, window);
        job->setPaused(isPaused);
        ASSERT_EQ(eventtest::takeFirstLine(job->runThread(false)), "");
    }
    // Pumps the loop until condition holds; fails after 20 s.
    template <class Condition>
    void waitUntil(Condition condition, const char* what)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            pumpMessages();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "timed out waiting for " << what;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool hasEvent(const char* name) const
    {
        for (const CJobWindow::Event& event : CJobWindow::events)
            if (event.name == name)
                return true;
        return false;
    }
    // Runs the job to its final event, answering a question when one comes; the events' names.
    std::vector<std::string> runToEnd()
    {
        waitUntil([&] { return hasEvent("process-finished") || hasEvent("process-cancelled") ||
                               hasEvent("process-question"); },
                  "an event");
        if (hasEvent("process-question"))
            job->answerQuestion(false);
        waitUntil([&] { return hasEvent("process-finished") || hasEvent("process-cancelled"); }, "the final event");
        std::vector<std::string> names;
        for (const CJobWindow::Event& event : CJobWindow::events) {
            names.push_back(event.name);
            EXPECT_EQ(event.processId, 7);
        }
        return names;
    }
    // Converts an input of these bytes to out.wav; the cue points libsndfile finds there, and in
    // info the output's format.
    SF_CUES convertAndReadCues(const wavetest::Bytes& inputBytes, SF_INFO& info)
    {
        folder.makeFile("in.wav", std::string(inputBytes.begin(), inputBytes.end()));
        start();
        EXPECT_EQ(runToEnd(), std::vector<std::string>{"process-finished"}) << questionMessage();
        job.reset();
        SNDFILE* file = sf_open((folder / "out.wav").c_str(), SFM_READ, &info);
        if (!file) {
            ADD_FAILURE() << sf_strerror(nullptr);
            return {};
        }
        const SF_CUES cues = cuePointsOf(file);
        sf_close(file);
        return cues;
    }
    std::string questionMessage() const
    {
        for (const CJobWindow::Event& event : CJobWindow::events)
            if (event.name == "process-question")
                return event.message;
        return {};
    }

    TempFolder folder{"conversion-job", testsupport::EFolderUsers::anyUser};
    std::string input;
    CProcessorParams task;
    CObject* window = nullptr;
    std::unique_ptr<CProcessor> job;
};

using Names = std::vector<std::string>;

TEST_F(ConversionJob, WritesTheExpectedFramesInTheChosenFormat)
{
    const struct {
        const char* name;
        int inRateHz, outRateHz, channels;
        sf_count_t frames;
        int inSubtype, bitDepth, expectedSubtype;
        sf_count_t expectedFrames;
    } cases[] = {
        {"pcm16 keeps its depth", 44100, 48000, 2, 44100, SF_FORMAT_PCM_16, 0, SF_FORMAT_PCM_16, 48000},
        {"pcm24 to float", 44100, 48000, 2, 1000, SF_FORMAT_PCM_24, 32, SF_FORMAT_FLOAT, 1088},
        {"pcm32 kept is float", 48000, 44100, 1, 4800, SF_FORMAT_PCM_32, 0, SF_FORMAT_FLOAT, 4410},
        {"equal rates to double", 44100, 44100, 3, 5000, SF_FORMAT_PCM_16, 64, SF_FORMAT_DOUBLE, 5000},
        {"pcm16 to 24 bits", 96000, 44100, 1, 9600, SF_FORMAT_PCM_16, 24, SF_FORMAT_PCM_24, 4410},
        {"fewer than 100 frames", 44100, 48000, 1, 50, SF_FORMAT_PCM_16, 0, SF_FORMAT_PCM_16, 54},
        {"1024 times up", 8000, 8192000, 2, 100, SF_FORMAT_PCM_16, 32, SF_FORMAT_FLOAT, 102400},
        {"no frames", 44100, 48000, 1, 0, SF_FORMAT_PCM_16, 0, SF_FORMAT_PCM_16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CJobWindow::events.clear();
        writeSineFile(input, c.inRateHz, c.channels, c.frames, c.inSubtype);
        task.bitDepth = c.bitDepth;
        task.outSampleRate = c.outRateHz;
        task.resampleFreq = c.outRateHz;
        start();
        EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
        EXPECT_EQ(CJobWindow::events.back().inputFileName, input);
        if (c.expectedFrames > 0) {
            EXPECT_EQ(job->getProgress(), 100);
        }
        job.reset();

        const Judged output = judge(folder / "out.wav");
        EXPECT_EQ(output.info.frames, c.expectedFrames);
        EXPECT_EQ(output.info.samplerate, c.outRateHz);
        EXPECT_EQ(output.info.channels, c.channels);
        EXPECT_EQ(output.info.format & SF_FORMAT_SUBMASK, c.expectedSubtype);
        EXPECT_EQ(readWholeFile(input).size() > 0, true);
        // Each channel carries its own sine at the new rate, away from the ends (a file of a few
        // hundred frames is all ends).
        if (c.frames < 1000) {
            fs::remove(folder / "out.wav");
            continue;
        }
        double worst = 0;
        for (sf_count_t frame = c.expectedFrames / 4; frame < c.expectedFrames * 3 / 4; ++frame)
            for (int channel = 0; channel < c.channels; ++channel) {
                const double expected = 0.5 * std::sin(2 * M_PI * 1000.0 * (channel + 1) * double(frame) / c.outRateHz);
                worst = std::max(worst, std::abs(output.frames[std::size_t(frame * c.channels + channel)] - expected));
            }
        EXPECT_LT(worst, 1e-3);
        fs::remove(folder / "out.wav");
    }
}

TEST_F(ConversionJob, MarkersAndTextsArriveAtConvertedPositions)
{
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        SF_CUES cues = cuePointsAt({7, 100, 44100});
        ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof(cues)), SF_TRUE);
        ASSERT_EQ(sf_set_string(file, SF_STR_TITLE, "Converted title"), 0);
        std::vector<double> silence(88200);
        ASSERT_EQ(sf_writef_double(file, silence.data(), sf_count_t(silence.size())), sf_count_t(silence.size()));
        sf_close(file);
    }
    start();
    EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
    job.reset();

    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 96000);
    const SF_CUES cues = cuePointsOf(file);
    ASSERT_EQ(cues.cue_count, 3u);
    const std::int32_t expected[] = {8, 109, 48000};
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(cues.cue_points[index].sample_offset, expected[index]) << "cue " << index;
    const char* title = sf_get_string(file, SF_STR_TITLE);
    EXPECT_STREQ(title ? title : "", "Converted title");
    sf_close(file);
}

// Clicks in the input at the cue points and the loop's ends: in the output, as libsndfile reads
// it, each cue point and loop end stands on its click, whatever rate the header names; the
// broadcast time reference, a time of day, follows the header's rate.
TEST_F(ConversionJob, MarkersAndLoopsStayOnTheirAudioWhenTheHeaderNamesAnotherRate)
{
    const struct {
        int inRateHz, resampleHz, headerHz;
    } cases[] = {
        {44100, 48000, 44100}, {44100, 48000, 48000}, {44100, 22050, 22050}, {48000, 44100, 96000}, {44100, 44100, 48000},
    };
    const std::uint32_t cuePositions[] = {1000, 22050, 100000};
    const std::uint32_t loopStart = 22050, loopEnd = 88200;
    const std::uint64_t timeReference = 441000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRateHz << " -> " << c.resampleHz << " Hz, header " << c.headerHz);
        CJobWindow::events.clear();
        {
            SF_INFO info{};
            info.samplerate = c.inRateHz;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
            SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
            SF_CUES cues = cuePointsAt({cuePositions[0], cuePositions[1], cuePositions[2]});
            ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof(cues)), SF_TRUE);
            SF_INSTRUMENT instrument{};
            instrument.basenote = 60;
            instrument.loop_count = 1;
            instrument.loops[0] = {SF_LOOP_FORWARD, loopStart, loopEnd, 0};
            ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof(instrument)), SF_TRUE);
            SF_BROADCAST_INFO broadcast{};
            broadcast.time_reference_low = std::uint32_t(timeReference);
            ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, sizeof(broadcast)), SF_TRUE);
            std::vector<double> clicks(std::size_t(3 * c.inRateHz));
            for (const std::uint32_t position : {cuePositions[0], cuePositions[1], cuePositions[2], loopEnd})
                clicks[position] = 0.5;
            ASSERT_EQ(sf_writef_double(file, clicks.data(), sf_count_t(clicks.size())), sf_count_t(clicks.size()));
            sf_close(file);
        }
        task.outSampleRate = c.headerHz;
        task.resampleFreq = c.resampleHz;
        start();
        EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
        job.reset();

        const std::string output = folder / "out.wav";
        const Judged audio = judge(output);
        ASSERT_EQ(audio.info.frames, sf_count_t(3 * c.resampleHz));
        EXPECT_EQ(audio.info.samplerate, c.headerHz);
        // The loudest frame within 500 of a marker: its click, however far a marker lands off it.
        const auto clickNear = [&](std::int64_t frame) {
            std::int64_t loudest = frame;
            for (std::int64_t at = std::max<std::int64_t>(0, frame - 500); at < std::min<std::int64_t>(audio.info.frames, frame + 500); ++at)
                if (std::abs(audio.frames[std::size_t(at)]) > std::abs(audio.frames[std::size_t(loudest)]))
                    loudest = at;
            return loudest;
        };
        SF_INFO info{};
        SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        const SF_CUES cues = cuePointsOf(file);
        ASSERT_EQ(cues.cue_count, 3u);
        for (int index = 0; index < 3; ++index) {
            const std::int64_t position = cues.cue_points[index].sample_offset;
            EXPECT_NEAR(double(position), double(clickNear(position)), 1.0) << "cue " << index;
        }
        SF_INSTRUMENT instrument{};
        ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof(instrument)), SF_TRUE);
        ASSERT_EQ(instrument.loop_count, 1);
        EXPECT_NEAR(double(instrument.loops[0].start), double(clickNear(instrument.loops[0].start)), 1.0);
        EXPECT_NEAR(double(instrument.loops[0].end), double(clickNear(instrument.loops[0].end)), 1.0);
        SF_BROADCAST_INFO broadcast{};
        ASSERT_EQ(sf_command(file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof(broadcast)), SF_TRUE);
        EXPECT_EQ(broadcast.time_reference_low, std::uint32_t(timeReference * c.headerHz / c.inRateHz));
        sf_close(file);
        fs::remove(output);
    }
}

TEST_F(ConversionJob, CueLabelsAndARegionReachOtherReaders)
{
    // Three labelled cue points, the second the start of a region: libsndfile and ffprobe must find
    // every label in the output, region or not.
    using wavetest::ByteWriter;
    using wavetest::riffChunk;
    const char* const labels[] = {"Intro", "Verse", "Outro"};
    const std::uint32_t positions[] = {441, 22050, 66150};
    ByteWriter cuePoints, items;
    cuePoints.u32(3);
    for (std::uint32_t index = 0; index < 3; ++index) {
        cuePoints.u32(index + 1).u32(positions[index]).tag("data").u32(0).u32(0).u32(positions[index]);
        items.append(riffChunk("labl", ByteWriter().u32(index + 1).append(
                                           wavetest::Bytes(labels[index], labels[index] + 6)).bytes));
    }
    items.append(riffChunk("ltxt", ByteWriter().u32(2).u32(22050).tag("rgn ").fill(8).bytes));
    const wavetest::Bytes bytes = wavetest::riffFile({riffChunk("fmt ", wavetest::plainFormat(1, 1, 2, 16)),
                                                      riffChunk("data", wavetest::Bytes(88200 * 2)),
                                                      riffChunk("cue ", cuePoints.bytes),
                                                      riffChunk("LIST", ByteWriter().tag("adtl").append(items.bytes).bytes)});
    SF_INFO info{};
    const SF_CUES cues = convertAndReadCues(bytes, info);
    ASSERT_EQ(cues.cue_count, 3u);
    for (int index = 0; index < 3; ++index)
        EXPECT_STREQ(cues.cue_points[index].name, labels[index]) << "cue " << index;
    const std::string output = folder / "out.wav";

    // ffmpeg makes a chapter of each cue point, titled by its label.
    const std::string probe = output + ".chapters";
    ASSERT_EQ(std::system(("ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 '" + output + "' > '" +
                           probe + "'").c_str()),
              0);
    EXPECT_EQ(readWholeFile(probe), "Intro\nVerse\nOutro\n");
}

// Cues at the first and the last frame and past the end, and a region over the last frames: at
// every ratio, libsndfile's positions and sample offsets and ffmpeg's chapters lie inside the
// output's frames (rounding carried a cue of the last input frame one past the output's last).
TEST_F(ConversionJob, MarkersAtAndPastTheEndStayInsideTheOutput)
{
    using wavetest::ByteWriter;
    using wavetest::riffChunk;
    const struct {
        std::uint32_t inputRateHz, outputRateHz;
        double resampleFreqHz;
        std::uint32_t frameCount;
    } cases[] = {{44100, 22050, 22050, 132300}, {44100, 8000, 8000, 132300}, {8000, 192000, 192000, 24000},
                 {44100, 48000, 48000.5, 132300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputRateHz << " -> " << c.resampleFreqHz << " Hz");
        CJobWindow::events.clear();
        const std::uint32_t last = c.frameCount - 1;
        const std::uint32_t positions[] = {0, last, c.frameCount, c.frameCount + 50000, c.frameCount - 1000};
        ByteWriter cuePoints, items;
        cuePoints.u32(5);
        for (std::uint32_t index = 0; index < 5; ++index)
            cuePoints.u32(index + 1).u32(positions[index]).tag("data").u32(0).u32(0).u32(positions[index]);
        items.append(riffChunk("ltxt", ByteWriter().u32(5).u32(5000).tag("rgn ").fill(8).bytes));
        const wavetest::Bytes bytes = wavetest::riffFile(
            {riffChunk("fmt ", wavetest::plainFormat(1, 1, 2, 16, c.inputRateHz)),
             riffChunk("data", wavetest::Bytes(std::size_t(c.frameCount) * 2)), riffChunk("cue ", cuePoints.bytes),
             riffChunk("LIST", ByteWriter().tag("adtl").append(items.bytes).bytes)});
        task.outSampleRate = std::int32_t(c.outputRateHz);
        task.resampleFreq = c.resampleFreqHz;
        SF_INFO info{};
        const SF_CUES cues = convertAndReadCues(bytes, info);
        const std::string output = folder / "out.wav";
        ASSERT_GT(info.frames, 0);
        ASSERT_EQ(cues.cue_count, 5u);
        for (std::uint32_t index = 0; index < 5; ++index) {
            EXPECT_LT(cues.cue_points[index].position, info.frames) << "cue " << index;
            EXPECT_LT(cues.cue_points[index].sample_offset, info.frames) << "cue " << index;
        }

        // ffmpeg's chapters in frames (its time base is one frame): each starts and ends inside.
        const std::string probe = output + ".chapters";
        ASSERT_EQ(std::system(("ffprobe -v error -show_entries chapter=start,end -of csv=p=0 '" + output + "' > '" +
                               probe + "'").c_str()),
                  0);
        std::istringstream chapters(readWholeFile(probe));
        int chapterCount = 0;
        for (std::string line; std::getline(chapters, line); ++chapterCount) {
            long long chapterStart = -1, chapterEnd = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lld", &chapterStart, &chapterEnd), 2) << line;
            EXPECT_GE(chapterStart, 0) << line;
            EXPECT_LT(chapterStart, info.frames) << line;
            EXPECT_LE(chapterEnd, info.frames) << line;
        }
        EXPECT_EQ(chapterCount, 5);

        // Neither judge reads region lengths: the region, as the file holds it, ends with the frames.
        CWaveFile reread;
        ASSERT_EQ(eventtest::takeFirstLine(reread.openFile(CFlexString::fromUtf8(output.data(), int(output.size())))), "");
        ASSERT_EQ(reread.markers.count(), 5);
        const CWaveMarker& region = *reread.markers[4];
        EXPECT_GT(region.length, 0);
        EXPECT_LE(region.position + region.length, info.frames);
    }
}

TEST_F(ConversionJob, BlockLengthFollowsTheRatioWithinItsBounds)
{
    const struct {
        double inputRateHz, resampleFreqHz;
        std::int32_t expected;
    } cases[] = {
        {44100, 44100, 2048}, {44100, 48000, 1882}, {48000, 8000, 12288}, {192000, 8000, 16384},
        {44100, 176400, 1024},
        // At extreme ratios the output of one block bounds it, so 256 channels stay small.
        {8000, 8192000, 16}, {1, 1024 * 16384.0 * 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProcessor::computeBlockLength(c.inputRateHz, c.resampleFreqHz), c.expected)
            << c.inputRateHz << " -> " << c.resampleFreqHz;
}

TEST_F(ConversionJob, BatchOutputMovesToItsFinalNameAndDeletesTheOriginalWhenAsked)
{
    for (const bool isDeleteOriginal : {false, true}) {
        SCOPED_TRACE(isDeleteOriginal ? "deleting the original" : "keeping the original");
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
        setBatchOutput();
        task.isDeleteOriginal = isDeleteOriginal;
        start();
        EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
        job.reset();
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
        EXPECT_EQ(judge(folder / "out.wav").info.frames, 3265);
        EXPECT_EQ(fs::exists(input), !isDeleteOriginal);
        fs::remove(folder / "out.wav");
    }
}

TEST_F(ConversionJob, BatchOutputNamedLikeTheInputReplacesItOnlyWhenDeleting)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    setOutput(folder / "in.wav.temporary_00000001", input);
    task.canReplaceOutput = false;
    task.isDeleteOriginal = true;
    start();
    EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
    job.reset();
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
    EXPECT_EQ(judge(input).info.samplerate, 48000);
}

TEST_F(ConversionJob, AnExistingFileAtTheFinalNameIsLeftAndReported)
{
    for (const bool isDeleteOriginal : {false, true}) {
        SCOPED_TRACE(isDeleteOriginal ? "deleting the original" : "keeping the original");
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
        const std::string inputBytes = readWholeFile(input);
        folder.makeFile("out.wav", "the user's own file");
        setBatchOutput();
        task.isDeleteOriginal = isDeleteOriginal;
        start();
        EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
        job.reset();
        EXPECT_NE(questionMessage().find("The output file \"" + folder / "out.wav" + "\" already exists.\n"),
                  std::string::npos)
            << questionMessage();
        EXPECT_EQ(readWholeFile(folder / "out.wav"), "the user's own file");
        EXPECT_EQ(readWholeFile(input), inputBytes);
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
    }
}

TEST_F(ConversionJob, InputNamedAgainAsOutputIsRefusedAndStaysIntact)
{
    writeSineFile(input, 44100, 2, 3000, SF_FORMAT_PCM_16);
    const std::string inputBytes = readWholeFile(input);
    fs::create_directories(folder.path() / "sub");
    fs::create_symlink(input, folder / "symlink.wav");
    fs::create_hard_link(input, folder / "hardlink.wav");
    const std::string spellings[] = {input, folder.path().string() + "/./in.wav",
                                     folder.path().string() + "/sub/../in.wav", folder / "symlink.wav",
                                     folder / "hardlink.wav"};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // As the file written, and as the final name that a replacing move would take.
        for (const bool isWriteTarget : {true, false}) {
            CJobWindow::events.clear();
            if (isWriteTarget)
                setOutput(spelling, folder / "out.wav");
            else
                setOutput(folder / "out.wav.temporary_00000000", spelling);
            task.canReplaceOutput = true;
            start();
            EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
            job.reset();
            EXPECT_NE(questionMessage().find("is the same as output filename"), std::string::npos) << questionMessage();
            EXPECT_EQ(readWholeFile(input), inputBytes);
            EXPECT_FALSE(hasTemporaryFile(folder.path()));
        }
    }
}

TEST_F(ConversionJob, AnUnsupportedBitDepthIsRefusedBeforeAnyFileIsTouched)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    const std::string target = folder.makeFile("out.wav", "not the job's");
    for (const std::int32_t bitDepth : {-1, 7, 12, 20, 48, 65}) {
        SCOPED_TRACE(bitDepth);
        CJobWindow::events.clear();
        task.bitDepth = bitDepth;
        start();
        EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
        job.reset();
        EXPECT_NE(questionMessage().find("Output bit depth " + std::to_string(bitDepth) + " is not supported"),
                  std::string::npos)
            << questionMessage();
        EXPECT_EQ(readWholeFile(target), "not the job's");
    }
}

TEST_F(ConversionJob, RatesWithoutAPlanAreRefusedBeforeTheOutputIsCreated)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    const struct {
        double resampleFreq;
        std::int32_t outSampleRate;
    } cases[] = {{0, 48000}, {-48000, 48000}, {44100.0 * 1024 + 1, 48000}, {44100.0 / 1024 - 1, 48000}, {48000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resampleFreq);
        CJobWindow::events.clear();
        task.resampleFreq = c.resampleFreq;
        task.outSampleRate = c.outSampleRate;
        start();
        EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
        job.reset();
        EXPECT_NE(questionMessage().find("Cannot convert 44100 Hz to"), std::string::npos) << questionMessage();
        EXPECT_FALSE(fs::exists(folder / "out.wav"));
    }
}

// The file the job writes is always one it makes: a file or a symbolic link already under the
// temporary name is never opened, and the job takes another name.
TEST_F(ConversionJob, ATakenTemporaryNameIsNeverOpenedAndAnotherIsTaken)
{
    const std::string victim = folder.makeFile("victim.txt", "not the job's");
    for (const bool isLink : {false, true}) {
        SCOPED_TRACE(isLink ? "symbolic link" : "file");
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
        const std::string taken = folder / "out.wav.temporary_00000000";
        if (isLink)
            fs::create_symlink(victim, taken);
        else
            folder.makeFile("out.wav.temporary_00000000", "not the job's");
        start();
        EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
        job.reset();
        EXPECT_EQ(judge(folder / "out.wav").info.frames, 3265);
        EXPECT_EQ(readWholeFile(taken), "not the job's");
        EXPECT_EQ(readWholeFile(victim), "not the job's");
        fs::remove(taken);
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
        fs::remove(folder / "out.wav");
    }
}

TEST_F(ConversionJob, PauseHoldsTheJobAndResumeFinishesIt)
{
    writeSineFile(input, 44100, 2, 44100, SF_FORMAT_PCM_16);
    start(true);
    waitUntil([&] { return hasTemporaryFile(folder.path()); }, "the output's creation");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pumpMessages();
    EXPECT_TRUE(CJobWindow::events.empty());
    EXPECT_EQ(job->getProgress(), 0);
    job->setPaused(false);
    EXPECT_EQ(runToEnd(), Names{"process-finished"});
    EXPECT_EQ(job->getProgress(), 100);
    job.reset();
    EXPECT_EQ(judge(folder / "out.wav").info.frames, 48000);
}

TEST_F(ConversionJob, APausedJobWaitsOnTheClockService)
{
    CFakeClock clock;
    const CScopedService<ISystemClock> useClock(clock);
    writeSineFile(input, 44100, 1, 4410, SF_FORMAT_PCM_16);
    start(true);
    // Sleeping on the fake clock returns at once and moves it: ten poll steps pass in no time.
    waitUntil([&] { return clock.readNanoseconds() >= 500'000'000; }, "the paused job's waits on the clock");
    EXPECT_EQ(job->getProgress(), 0);
    job->setPaused(false);
    EXPECT_EQ(runToEnd(), Names{"process-finished"});
}

TEST_F(ConversionJob, CancelWhilePausedEndsTheJobAndLeavesNoOutput)
{
    writeSineFile(input, 44100, 2, 44100, SF_FORMAT_PCM_16);
    const std::string inputBytes = readWholeFile(input);
    setBatchOutput();
    start(true);
    waitUntil([&] { return hasTemporaryFile(folder.path()); }, "the output's creation");
    // A paused job that never looked at its cancel flag would keep cancel() waiting for good; the
    // bound is generous so that a loaded machine does not fail it.
    const auto before = std::chrono::steady_clock::now();
    job->cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
    EXPECT_EQ(runToEnd(), Names{"process-cancelled"});
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
    EXPECT_EQ(readWholeFile(input), inputBytes);
}

TEST_F(ConversionJob, DeletingARunningJobNeverGivesAPartialOutputItsFinalName)
{
    writeSineFile(input, 44100, 2, 44100, SF_FORMAT_PCM_16);
    setBatchOutput();
    start(true);
    waitUntil([&] { return hasTemporaryFile(folder.path()); }, "the output's creation");
    job.reset(); // joins the thread, which sees its stop flag without a cancel
    pumpMessages();
    EXPECT_EQ(runToEnd(), Names{"process-cancelled"});
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

TEST_F(ConversionJob, ReadErrorAsksAndCleansUpOnCancel)
{
    writeSineFile(input, 44100, 2, 100000, SF_FORMAT_PCM_16);
    setBatchOutput();
    start(true);
    waitUntil([&] { return hasTemporaryFile(folder.path()); }, "the output's creation");
    fs::resize_file(input, 1000); // the header promises far more data than is left
    job->setPaused(false);
    waitUntil([&] { return hasEvent("process-question"); }, "the question");
    EXPECT_FALSE(questionMessage().empty());
    EXPECT_TRUE(job->isCancelled());
    EXPECT_TRUE(hasTemporaryFile(folder.path())) << "nothing is deleted before the answer";
    EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
    job.reset();
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

TEST_F(ConversionJob, ABandwidthOutsideTheResamplersDesignIsRefusedBeforeTheOutputIsCreated)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    // 0 is what a stored empty text gives; 42.8 leaves a transition band of 57.2 %.
    for (const double bandwidth : {0.0, 42.8, 100.0, 101.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(bandwidth);
        CJobWindow::events.clear();
        task.bandwidth = bandwidth;
        start();
        EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
        job.reset();
        EXPECT_NE(questionMessage().find("is not supported (the transition band, 100 minus the bandwidth, must lie "
                                         "between 0 and 57.14285714 %, both excluded)."),
                  std::string::npos)
            << questionMessage();
        EXPECT_FALSE(fs::exists(folder / "out.wav"));
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
    }
}

TEST_F(ConversionJob, AWriteTargetThatIsTheFinalNameIsRefusedBeforeAnyFileIsTouched)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    const std::string existing = folder.makeFile("out.wav", "the user's own file");
    for (const bool canReplace : {true, false}) {
        SCOPED_TRACE(canReplace);
        CJobWindow::events.clear();
        setOutput(existing, existing);
        task.canReplaceOutput = canReplace;
        start();
        EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
        job.reset();
        EXPECT_NE(questionMessage().find("Cannot write the output file '" + existing + "' in place"), std::string::npos)
            << questionMessage();
        EXPECT_EQ(readWholeFile(existing), "the user's own file");
    }
}

TEST_F(ConversionJob, ASingleFileReplacesAnExistingOutputWhereABatchLeavesIt)
{
    for (const bool isBatch : {false, true}) {
        SCOPED_TRACE(isBatch ? "batch" : "single file");
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
        folder.makeFile("out.wav", "the user's own file");
        isBatch ? setBatchOutput() : setSingleOutput();
        start();
        const Names expected = isBatch ? Names{"process-question", "process-cancelled"} : Names{"process-finished"};
        EXPECT_EQ(runToEnd(), expected);
        job.reset();
        if (isBatch) {
            EXPECT_EQ(readWholeFile(folder / "out.wav"), "the user's own file");
        } else {
            EXPECT_EQ(judge(folder / "out.wav").info.frames, 3265);
        }
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
    }
}

// The final move fails after the early check found the name free: a file appears there first, or
// the system refuses the move. Neither the input nor the file at the final name is lost.
TEST_F(ConversionJob, AFailedFinalMoveKeepsTheInputAndTheFileAtTheFinalName)
{
    for (const bool isDeleteOriginal : {false, true})
        for (const bool isRefused : {false, true}) {
            SCOPED_TRACE(std::string(isDeleteOriginal ? "deleting" : "keeping") + (isRefused ? ", refused" : ", taken"));
            CJobWindow::events.clear();
            writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
            const std::string inputBytes = readWholeFile(input);
            setBatchOutput();
            task.isDeleteOriginal = isDeleteOriginal;
            testsupport::FakeFileSystem files;
            files.hook = [&](const std::string& operation, const std::string&, const std::string&) {
                if (operation != "moveFileNoReplace")
                    return 0;
                if (isRefused)
                    return 5; // EIO
                folder.makeFile("out.wav", "saved meanwhile");
                return 0;
            };
            start();
            EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
            job.reset();
            // A name taken meanwhile (another program was first) is said as such; the work file
            // is never named.
            const std::string expected = isRefused ? "Unable to give the converted file its name \"" + folder / "out.wav" +
                                                         "\" (error 5: Input/output error)."
                                                   : "The output file \"" + folder / "out.wav" +
                                                         "\" already exists; the converted file was not moved.";
            EXPECT_NE(questionMessage().find(expected), std::string::npos) << questionMessage();
            EXPECT_EQ(questionMessage().find(".temporary_"), std::string::npos) << questionMessage();
            EXPECT_EQ(readWholeFile(input), inputBytes);
            if (!isRefused) {
                EXPECT_EQ(readWholeFile(folder / "out.wav"), "saved meanwhile");
            }
            EXPECT_FALSE(hasTemporaryFile(folder.path()));
            fs::remove(folder / "out.wav");
        }
}

TEST_F(ConversionJob, TheOutputAndItsNameReachTheDiskBeforeTheOriginalGoes)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    setBatchOutput();
    task.isDeleteOriginal = true;
    std::vector<std::string> calls;
    std::mutex callsLock;
    testsupport::FakeFileSystem files;
    files.hook = [&](const std::string& operation, const std::string& path, const std::string&) {
        if (operation != "readFileIdentity" && operation != "isFolder") {
            std::lock_guard<std::mutex> guard(callsLock);
            calls.push_back(operation + " " + path);
        }
        return 0;
    };
    start();
    EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
    job.reset();
    const std::vector<std::string> expected = {"syncFileData " + folder / "out.wav.temporary_0a1b2c3d",
                                               "moveFileNoReplace " + folder / "out.wav.temporary_0a1b2c3d",
                                               "syncFolder " + folder.path().string(), "deleteFile " + input};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(fs::exists(input));
}

// With no prefix and no suffix the output's name is the input's own: the output takes the input's
// place in one rename, after its data are on the disk, so that name never stands empty.
TEST_F(ConversionJob, AnOutputNamedLikeTheInputReplacesItInOneRename)
{
    writeSineFile(input, 44100, 1, 3000, SF_FORMAT_PCM_16);
    setOutput(folder / "in.wav.temporary_00000001", input);
    task.canReplaceOutput = false;
    task.isDeleteOriginal = true;
    std::vector<std::string> calls;
    std::mutex callsLock;
    testsupport::FakeFileSystem files;
    files.hook = [&](const std::string& operation, const std::string& path, const std::string& to) {
        if (operation != "readFileIdentity" && operation != "isFolder") {
            std::lock_guard<std::mutex> guard(callsLock);
            calls.push_back(operation + " " + path + (to.empty() ? "" : " -> " + to));
        }
        return 0;
    };
    start();
    EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
    job.reset();
    const std::vector<std::string> expected = {"syncFileData " + folder / "in.wav.temporary_00000001",
                                               "replaceFile " + folder / "in.wav.temporary_00000001" + " -> " + input,
                                               "syncFolder " + folder.path().string()};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(judge(input).info.samplerate, 48000);
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
}

// What may happen to the input while the job holds it open (it waits paused until then), or right
// before the original is deleted: only the file the job read is ever deleted, the output stays,
// and no temporary file is left.
TEST_F(ConversionJob, AnInputChangedDuringTheJobIsNeverLostNorMistakenForAnother)
{
    enum class Change { deleted, replaced, renamed, replacedAtTheMove };
    const struct {
        const char* name;
        Change change;
        bool isDeleteOriginal;
        bool isFinished;
    } cases[] = {
        {"deleted, kept", Change::deleted, false, true},
        {"deleted, deleting", Change::deleted, true, true},
        {"replaced, kept", Change::replaced, false, true},
        {"replaced, deleting", Change::replaced, true, false},
        {"renamed, kept", Change::renamed, false, true},
        {"renamed, deleting", Change::renamed, true, true},
        {"replaced at the move, deleting", Change::replacedAtTheMove, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 2, 44100, SF_FORMAT_PCM_16);
        const std::string inputBytes = readWholeFile(input);
        setBatchOutput();
        task.isDeleteOriginal = c.isDeleteOriginal;
        // Saved again under the input's name, as editors do: a new file renamed over the old name.
        const auto replaceInput = [&] {
            folder.makeFile("saved-again.tmp", "saved again");
            fs::rename(folder / "saved-again.tmp", input);
        };
        testsupport::FakeFileSystem files;
        files.hook = [&](const std::string& operation, const std::string&, const std::string&) {
            if (operation == "moveFileNoReplace" && c.change == Change::replacedAtTheMove)
                replaceInput();
            return 0;
        };
        start(true);
        waitUntil([&] { return hasTemporaryFile(folder.path()); }, "the output's creation");
        if (c.change == Change::deleted)
            fs::remove(input);
        if (c.change == Change::replaced)
            replaceInput();
        if (c.change == Change::renamed)
            fs::rename(input, folder / "renamed.wav");
        job->setPaused(false);
        const Names expected = c.isFinished ? Names{"process-finished"} : Names{"process-question", "process-cancelled"};
        EXPECT_EQ(runToEnd(), expected) << questionMessage();
        job.reset();
        if (!c.isFinished) {
            EXPECT_NE(questionMessage().find("was replaced during the conversion"), std::string::npos) << questionMessage();
        }
        EXPECT_EQ(judge(folder / "out.wav").info.frames, 48000);
        if (c.change == Change::replaced || c.change == Change::replacedAtTheMove) {
            EXPECT_EQ(readWholeFile(input), "saved again");
        }
        if (c.change == Change::renamed) {
            EXPECT_EQ(readWholeFile(folder / "renamed.wav"), inputBytes);
        }
        if (c.change == Change::deleted) {
            EXPECT_FALSE(fs::exists(input));
        }
        EXPECT_FALSE(hasTemporaryFile(folder.path()));
        for (const char* name : {"out.wav", "renamed.wav", "in.wav"})
            fs::remove(folder / name);
    }
}

// Refusals of the system: a missing or read-only output folder, a disk that fills part-way, an
// input cut short before the job. The error is clear and names the files as the user chose them
// (never the work file), the input's bytes stay and nothing is left behind.
TEST_F(ConversionJob, AFailingFileSystemLeavesTheInputAndNoTemporaryFile)
{
    const std::string out = folder / "out";
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"missing folder", "The output folder '" + folder / "missing" + "' does not exist."},
        {"read-only folder", "Unable to create the output file '" + out + "/out.wav' in the folder '" + out +
                                 "' (error 13: Permission denied)."},
        {"disk full", "Unable to write to file '" + out + "/out.wav' (error 27: File too large)."},
        {"input truncated before", "Unable to read from file '" + input + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CJobWindow::events.clear();
        writeSineFile(input, 44100, 2, 44100, SF_FORMAT_PCM_16);
        const std::string name = c.name;
        if (name == "input truncated before")
            fs::resize_file(input, 1000);
        const std::string inputBytes = readWholeFile(input);
        fs::create_directories(folder.path() / "out");
        if (name == "missing folder")
            setOutput(folder / "missing/out.wav.temporary_0a1b2c3d", folder / "missing/out.wav");
        else
            setOutput(folder / "out/out.wav.temporary_0a1b2c3d", folder / "out/out.wav");
        testsupport::runUnprivileged(folder, [&] {
            if (name == "read-only folder")
                fs::permissions(folder.path() / "out", fs::perms::owner_read | fs::perms::owner_exec);
            if (name == "disk full") {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{64 * 1024, 64 * 1024};
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            start();
            EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
            job.reset();
            EXPECT_NE(questionMessage().find(c.expected), std::string::npos) << questionMessage();
            EXPECT_EQ(questionMessage().find(".temporary_"), std::string::npos) << questionMessage();
        });
        EXPECT_EQ(readWholeFile(input), inputBytes);
        EXPECT_TRUE(fs::is_empty(folder.path() / "out"));
        fs::permissions(folder.path() / "out", fs::perms::owner_all);
        fs::remove_all(folder.path() / "out");
    }
}

// Names of any characters and of bytes that are not UTF-8 go through the settings store, a new run
// of the program and the task list to the job unchanged: the file converted is the file named, and
// the files the name would lose characters to are never touched.
TEST_F(ConversionJob, AnyNameIsStoredRestoredAndConvertedAsNamed)
{
    const struct {
        const char* what;
        const char* base;
        const char* stripped; // the name with the characters beyond 16 bits and the bytes left out
    } cases[] = {
        {"emoji", "a\xF0\x9F\x8E\xB5", "a"},
        {"CJK", "\xE9\x9F\xB3\xE6\xA5\xBD", "\xE9\x9F\xB3"},
        {"Latin-1 byte", "caf\xE9", "caf"},
        {"lone surrogate's bytes", "x\xED\xA0\x80", "x"},
    };
    LocalSettings settings;
    settings.set("out-sample-rate", "48000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJobWindow::events.clear();
        const std::string named = folder / (std::string(c.base) + ".wav");
        const std::string output = folder / (std::string(c.base) + "_ztv.wav");
        writeSineFile(named, 44100, 1, 3000, SF_FORMAT_PCM_16);
        const std::string otherInput = folder.makeFile(std::string(c.stripped) + ".wav", "another file");
        const std::string otherOutput = folder.makeFile(std::string(c.stripped) + "_ztv.wav", "an unrelated result");
        settings.set("input-file", named);
        settings.set("output-file", output);
        settings.restart();

        COwnedArray<CProcessorParams> tasks;
        CTaskListBuilder::addSingleTask(tasks, 48000);
        ASSERT_EQ(tasks.count(), 1);
        task.assign(*tasks[0]);
        task.processId = 7;
        EXPECT_EQ(task.inputFile.toUtf8(), named);
        EXPECT_EQ(task.outputFile.toUtf8(), output);
        start();
        EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
        job.reset();
        EXPECT_EQ(judge(output).info.frames, 3265);
        EXPECT_EQ(readWholeFile(otherInput), "another file");
        EXPECT_EQ(readWholeFile(otherOutput), "an unrelated result");
        fs::remove(otherInput);
        fs::remove(otherOutput);
    }

    // A batch folder of such a name is the folder scanned, not the one its name would lose to.
    const std::string musicFolder = folder / "music\xF0\x9F\x8E\xB5";
    folder.makeFile("music\xF0\x9F\x8E\xB5/a.wav");
    folder.makeFile("music/b.wav");
    settings.set("batch-input-dir", musicFolder);
    settings.restart();
    COwnedArray<CProcessorParams> tasks;
    CLeftOutFiles leftOut;
    ASSERT_EQ(eventtest::takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 48000, leftOut)), "");
    ASSERT_EQ(tasks.count(), 1);
    EXPECT_EQ(tasks[0]->inputFile.toUtf8(), musicFolder + "/a.wav");
}

// A FIFO as the input would hold the job in its open until some writer came.
TEST_F(ConversionJob, AnInputThatIsNotARegularFileIsRefusedAtOnce)
{
    const std::string fifoPath = folder / "fifo.wav";
    testsupport::FifoWatchdog fifo(fifoPath);
    ASSERT_TRUE(fifo.isMade());
    task.inputFile = CFlexString::fromUtf8(fifoPath.data(), int(fifoPath.size()));
    start();
    EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
    job.reset();
    EXPECT_NE(questionMessage().find("'" + fifoPath + "' is not a regular file."), std::string::npos) << questionMessage();
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
}

// Names near the file system's limit of 255 bytes: the temporary name gives way in its base and
// keeps its random part, and an output name that cannot exist is refused before any work.
TEST_F(ConversionJob, NamesNearTheNameLimitConvertOrAreRefusedBeforeConverting)
{
    LocalSettings settings;
    settings.set("batch-input-dir", folder.path().string() + "/long");
    const std::string fits(243, 'f');      // "_ztv.wav" makes 247 bytes; the temporary name 266
    const std::string tooLong(248, 't');   // "_ztv.wav" makes 256 bytes
    fs::create_directories(folder.path() / "long");
    writeSineFile(folder / ("long/" + fits + ".wav"), 44100, 1, 3000, SF_FORMAT_PCM_16);
    writeSineFile(folder / ("long/" + tooLong + ".wav"), 44100, 1, 3000, SF_FORMAT_PCM_16);
    COwnedArray<CProcessorParams> tasks;
    CLeftOutFiles leftOut;
    ASSERT_EQ(eventtest::takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 48000, leftOut)), "");
    ASSERT_EQ(tasks.count(), 2);
    for (const CProcessorParams* built : tasks) {
        const std::string name = fs::path(built->writeFile.toUtf8()).filename().string();
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(std::regex_search(name, std::regex("\\.temporary_[0-9a-f]{8}$"))) << name;
        CJobWindow::events.clear();
        task.assign(*built);
        task.processId = 7;
        start();
        const bool isTooLong = built->inputFile.toUtf8().find(tooLong) != std::string::npos;
        SCOPED_TRACE(isTooLong ? "too long" : "fits");
        if (isTooLong) {
            EXPECT_EQ(runToEnd(), (Names{"process-question", "process-cancelled"}));
            EXPECT_NE(questionMessage().find("is too long: 256 bytes, where its folder allows at most 255."),
                      std::string::npos)
                << questionMessage();
        } else {
            EXPECT_EQ(runToEnd(), Names{"process-finished"}) << questionMessage();
            EXPECT_EQ(judge(folder / ("long/" + fits + "_ztv.wav")).info.frames, 3265);
        }
        job.reset();
    }
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
}

} // namespace
