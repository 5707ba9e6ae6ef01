// Outputs beyond 4 GB: the switch to RF64 at the largest RIFF size, and files beyond 4 GB as
// libsndfile and ffmpeg read them. Files are sparse where their samples are silent, so the test
// takes little disk; ZENTROVA_LARGE_FILE_TESTS=1 adds a fully written file of dithered samples.
#include "Core/Streams/CFileWriter.h"
#include "Other/WaveFile/CWaveFile.h"

#include "support/TempFolder.h"
#include "support/WaveTestFiles.h"
#include "WaveWriterSupport.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wavetest {
namespace {

// Exactly the 4294967296 bytes that 2^29 silent doubles take, so the sparse file must end up
// larger than this.
constexpr std::int64_t fourGigabytes = std::int64_t(1) << 32;

TEST(WaveRF64, SwitchBeyondTheLargestRiffSize)
{
    // Two frames of mono 16-bit, flushed far out in the stream: the file then ends 4 bytes behind
    // where the flush began, and its RIFF size is 4 bytes less than that position.
    const struct {
        // Size of the whole file less the 8 bytes of the form's tag and size field. The two values
        // are neighbours: 4294967294 still goes into the 32-bit field, whereas 4294967295 equals
        // 0xFFFFFFFF, the value that refers an RF64 reader to "ds64".
        std::int64_t riffSize;
        // The 28-byte "junk" body is as long as the "ds64" body, so the switch can reuse that room
        // and the samples start at byte 12 + 36 + 24 + 8 = 80 either way.
        Bytes header;
    } cases[] = {
        {4294967294,
         ByteWriter().tag("RIFF").u32(4294967294u).tag("WAVE").tag("junk").u32(28).fill(28)
             .tag("fmt ").u32(16).u16(1).u16(1).u32(44100).u32(88200).u16(2).u16(16).tag("data").u32(4).bytes},
        {4294967295,
         ByteWriter().tag("RF64").u32(0xFFFFFFFF).tag("WAVE").tag("ds64").u32(28).u64(4294967295u).u64(4).u64(2).u32(0)
             .tag("fmt ").u32(16).u16(1).u16(1).u32(44100).u32(88200).u16(2).u16(16).tag("data").u32(0xFFFFFFFF).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.riffSize);
        MemoryWave wave({1, 16});
        ASSERT_EQ(writeFrames(wave.file, {{0.25, -0.25}}, 0, 2), "");
        // Must come between writing and finishing: the two frames are still buffered, and
        // finishFile puts them out from here. For 4294967294 the position is 4294967298, and the
        // file ends 4 bytes later at 4294967302. The data size stays 4, as it counts what was
        // written and not positions.
        wave.stream.position = c.riffSize + 8 - 4;
        ASSERT_EQ(takeMessage(wave.file.finishFile()), "");
        EXPECT_EQ(wave.stream.size, c.riffSize + 8);
        EXPECT_EQ(wave.stream.read(0, 80), c.header);
    }
}

// A file whose blocks of zero bytes become gaps that the file system need not store.
class SparseFileOutput : public qlx::CPosOutputStream {
public:
    // A failed open is reported as non-fatal, since gtest's ASSERT macros return from the function
    // and cannot stand in a constructor.
    explicit SparseFileOutput(const std::string& path) { EXPECT_EQ(takeMessage(file.open(path.c_str())), ""); }

    // Moves the position instead of writing when a block is entirely zero. The gap reads as zeros
    // once something is written behind it, so the output has to end in a block that is really
    // stored, and a skipped block must not cover bytes written earlier.
    qlx::CErrorChain* write(const void* buffer, std::int32_t byteCount) override
    {
        static const Bytes zeros(1 << 22);
        // Small counts leave first, so a negative one never reaches the conversion to size_t, and
        // the upper bound keeps memcmp within the 4194304 zero bytes.
        if (byteCount < 4096 || std::size_t(byteCount) > zeros.size() || std::memcmp(buffer, zeros.data(), std::size_t(byteCount)) != 0)
            return file.write(buffer, byteCount);
        std::int64_t position = 0;
        if (qlx::CErrorChain* error = file.getPosition(position))
            return error;
        return file.setPosition(position + byteCount);
    }
    qlx::CErrorChain* getPosition(std::int64_t& position) override { return file.getPosition(position); }
    qlx::CErrorChain* setPosition(std::int64_t position) override { return file.setPosition(position); }
    qlx::CErrorChain* getSize(std::int64_t& byteCount) override { return file.getSize(byteCount); }
    qlx::CErrorChain* close() { return file.close(); }

private:
    qlx::CFileWriter file;
};

// ffprobe's count of the samples of the first stream, or -1.
std::int64_t probeSampleCount(const std::string& path)
{
    // std::system gives back a status but no text, so ffprobe's output goes through a file beside
    // the audio file.
    const std::string out = path + ".probe";
    const std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 '" +
        path + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return -1;
    const std::string text = testsupport::readWholeFile(out);
    return text.empty() ? -1 : std::stoll(text);
}

TEST(WaveRF64, ReadersFollowTheSwitch)
{
    // Mono 64-bit float at 8 kHz: 2^29 silent frames (4 GB), then a ramp of 1000 frames that
    // the readers must find at the end, bit for bit.
    testsupport::TempFolder folder("wave-rf64");
    const std::string path = folder / "beyond4g.wav";
    constexpr std::int64_t silentFrames = std::int64_t(1) << 29;
    constexpr int rampFrames = 1000;
    constexpr std::int64_t frameCount = silentFrames + rampFrames;
    std::vector<double> ramp(rampFrames);
    // Multiples of 1/1024 are exact in binary, so equality can be demanded; none is 0, which keeps
    // the ramp distinct from the silence.
    for (int index = 0; index < rampFrames; ++index)
        ramp[std::size_t(index)] = (index + 1) / 1024.0;
    {
        // Declared ahead of the CWaveFile and so destroyed after it, which keeps the stream alive
        // as long as its writer.
        SparseFileOutput output(path);
        qlx::CWaveFile file;
        setOutputFormat(file, {1, 64, 0, 8000});
        ASSERT_EQ(takeMessage(file.createStream(output)), "");
        const std::vector<double> silence(qlx::CWaveFile::blockFrameCapacity, 0.0);
        const double* silent[] = {silence.data()};
        // Adds whole blocks, so it stops at exactly 2^29 frames only if the block capacity divides
        // that number; otherwise the frame counts checked below would not match.
        for (std::int64_t done = 0; done < silentFrames; done += qlx::CWaveFile::blockFrameCapacity)
            ASSERT_EQ(takeMessage(file.writeSamples(silent, qlx::CWaveFile::blockFrameCapacity)), "");
        const double* ramped[] = {ramp.data()};
        ASSERT_EQ(takeMessage(file.writeSamples(ramped, rampFrames)), "");
        ASSERT_EQ(takeMessage(file.finishFile()), "");
        ASSERT_EQ(takeMessage(output.close()), "");
    }
    ASSERT_GT(std::int64_t(std::filesystem::file_size(path)), fourGigabytes);

    SF_INFO info{};
    SNDFILE* judged = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(judged, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE);
    EXPECT_EQ(info.frames, frameCount);
    // Prefilled with 1.0, which occurs neither in the silence nor in the ramp, so entries left
    // unread cannot pass.
    std::vector<double> tail(rampFrames + 10, 1.0);
    ASSERT_EQ(sf_seek(judged, frameCount - rampFrames - 10, SEEK_SET), frameCount - rampFrames - 10);
    ASSERT_EQ(sf_readf_double(judged, tail.data(), sf_count_t(tail.size())), sf_count_t(tail.size()));
    sf_close(judged);
    EXPECT_EQ(std::vector<double>(tail.begin(), tail.begin() + 10), std::vector<double>(10, 0.0));
    EXPECT_EQ(std::vector<double>(tail.begin() + 10, tail.end()), ramp);

    EXPECT_EQ(probeSampleCount(path), frameCount);
    // Decoding starts at second 536870912 / 8000 - 1 = 67107, which leaves about 16000 frames
    // instead of 4 GB. Just the last 8000 bytes are compared, so the exact frame where ffmpeg
    // begins makes no difference.
    const Bytes decoded = decodeWithFfmpeg(path, "f64le", "-ss " + std::to_string(silentFrames / 8000 - 1));
    ASSERT_GE(decoded.size(), std::size_t(rampFrames) * 8);
    Bytes expected(std::size_t(rampFrames) * 8);
    std::memcpy(expected.data(), ramp.data(), expected.size());
    EXPECT_TRUE(Bytes(decoded.end() - std::ptrdiff_t(expected.size()), decoded.end()) == expected);
}

TEST(WaveRF64, FullyWrittenFileBeyondFourGigabytes)
{
    const char* wanted = std::getenv("ZENTROVA_LARGE_FILE_TESTS");
    if (!wanted || std::string(wanted) != "1")
        GTEST_SKIP() << "set ZENTROVA_LARGE_FILE_TESTS=1 to write a 4 GB file";
    // Stereo 16-bit noise, one block of it repeated: 2^30 + 12345 frames of dithered samples.
    testsupport::TempFolder folder("wave-rf64-full");
    const std::string path = folder / "full.wav";
    constexpr int blockFrames = qlx::CWaveFile::blockFrameCapacity;
    // At 4 bytes a frame this makes 4295016676 bytes of samples, 49380 beyond 2^32.
    constexpr std::int64_t frameCount = (std::int64_t(1) << 30) + 12345;
    const Channels block = noiseSignal(2, blockFrames, 51);
    {
        qlx::CWaveFile file;
        setOutputFormat(file, {2, 16, 3, 48000});
        ASSERT_EQ(takeMessage(file.createFile(path.c_str())), "");
        const double* channels[] = {block[0].data(), block[1].data()};
        // The last pass is cut to the frames still missing. Frame n of the file comes from frame n
        // modulo blockFrames of the block.
        for (std::int64_t done = 0; done < frameCount; done += blockFrames)
            ASSERT_EQ(takeMessage(file.writeSamples(channels, std::int32_t(std::min<std::int64_t>(blockFrames, frameCount - done)))), "");
        ASSERT_EQ(takeMessage(file.finishFile()), "");
    }

    SF_INFO info{};
    SNDFILE* judged = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(judged, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, frameCount);
    // Integer division rounds down to a block border, so frame i of the tail corresponds to frame
    // i of the source block.
    const std::int64_t lastBlockStart = frameCount / blockFrames * blockFrames;
    std::vector<double> tail(std::size_t(frameCount - lastBlockStart) * 2);
    ASSERT_EQ(sf_seek(judged, lastBlockStart, SEEK_SET), lastBlockStart);
    ASSERT_EQ(sf_readf_double(judged, tail.data(), frameCount - lastBlockStart), frameCount - lastBlockStart);
    sf_close(judged);
    double worst = 0;
    for (std::size_t frame = 0; frame < tail.size() / 2; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            worst = std::max(worst, std::fabs(tail[frame * 2 + std::size_t(channel)] - block[std::size_t(channel)][frame]));
    // One and a half 16-bit steps on libsndfile's scale, since dither can move a sample further
    // than the half step of plain rounding.
    EXPECT_LT(worst, 1.5 / 32768);
    EXPECT_EQ(probeSampleCount(path), frameCount);
}

} // namespace
} // namespace wavetest
