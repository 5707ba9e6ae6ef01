// The file streams against the real file system: open errors with the system's codes, truncation
// and appending, short reads at the end, positions beyond 4 GB, a full device, standard streams.
#include "Core/Streams/CFileReader.h"
#include "Core/Streams/CFileWriter.h"

#include "support/FifoWatchdog.h"
#include "support/StreamTestHelpers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace qlx {
namespace {

using streamtest::takeLines;
using streamtest::takeMessage;
using testsupport::readWholeFile;
using testsupport::TempFolder;

void writeFile(const std::string& path, const std::string& content, bool appending = false)
{
    CFileWriter writer;
    ASSERT_EQ(takeMessage(writer.open(path.c_str(), appending)), "");
    ASSERT_EQ(takeMessage(writer.write(content.data(), std::int32_t(content.size()))), "");
    ASSERT_EQ(takeMessage(writer.close()), "");
}

TEST(FileStreams, OpenFailuresNameThePathAndTheSystemCode)
{
    TempFolder folder("files-open");
    const std::string missing = folder / "missing.wav";
    const std::string inMissingFolder = folder / "no-such-folder/out.wav";
    const std::string aFolder = folder.path().string();
    const struct {
        const char* what;
        bool isWriter;
        bool flag; // writable for the reader, appending for the writer
        std::string path;
        std::string message;
    } cases[] = {
        {"missing file", false, false, missing, "Unable to open file '" + missing + "' for reading (error 2: No such file or directory)."},
        {"a folder", false, false, aFolder, "Unable to open file '" + aFolder + "' for reading (error 21: Is a directory)."},
        {"writable in a missing folder", false, true, inMissingFolder,
         "Unable to open file '" + inMissingFolder + "' for reading (error 2: No such file or directory)."},
        {"rewriting in a missing folder", true, false, inMissingFolder,
         "Unable to open file '" + inMissingFolder + "' for rewriting (error 2: No such file or directory)."},
        {"appending in a missing folder", true, true, inMissingFolder,
         "Unable to open file '" + inMissingFolder + "' for appending (error 2: No such file or directory)."},
        {"rewriting a folder", true, false, aFolder, "Unable to open file '" + aFolder + "' for rewriting (error 21: Is a directory)."},
        // Names that once meant the standard streams are ordinary (relative) paths.
        {"a reader named *", false, false, "*", "Unable to open file '*' for reading (error 2: No such file or directory)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFileReader reader;
        CFileWriter writer;
        CFileBase& stream = c.isWriter ? static_cast<CFileBase&>(writer) : reader;
        const std::vector<std::string> lines = takeLines(c.isWriter ? writer.open(c.path.c_str(), c.flag)
                                                                    : reader.open(c.path.c_str(), c.flag));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.message);
        EXPECT_NE(lines[1].find(c.isWriter ? "Core/Streams/CFileWriter( " : "Core/Streams/CFileReader( "), std::string::npos) << lines[1];
        EXPECT_FALSE(stream.isOpen());
        EXPECT_EQ(stream.getFileName().toUtf8(), c.path);
        EXPECT_EQ(takeMessage(stream.close()), ""); // closing a failed stream reports nothing
        EXPECT_TRUE(stream.getFileName().isEmpty());
    }
}

TEST(FileStreams, RewritingTruncatesAndAppendingKeepsButCanPatchTheHead)
{
    TempFolder folder("files-modes");
    const std::string path = folder / "data.bin";
    writeFile(path, "0123456789");
    writeFile(path, "abc");
    EXPECT_EQ(readWholeFile(path), "abc");

    // Appending starts at the end once; a seek back then writes in place (no append mode that
    // would send every write to the end, as a header patch needs).
    CFileWriter writer;
    ASSERT_EQ(takeMessage(writer.open(path.c_str(), true)), "");
    std::int64_t position = -1;
    ASSERT_EQ(takeMessage(writer.getPosition(position)), "");
    EXPECT_EQ(position, 3);
    ASSERT_EQ(takeMessage(writer.write("def", 3)), "");
    ASSERT_EQ(takeMessage(writer.setPosition(0)), "");
    ASSERT_EQ(takeMessage(writer.write("A", 1)), "");
    ASSERT_EQ(takeMessage(writer.close()), "");
    EXPECT_EQ(readWholeFile(path), "Abcdef");

    // A writable reader creates a missing file and keeps an existing one.
    const std::string created = folder / "created.bin";
    CFileReader reader;
    ASSERT_EQ(takeMessage(reader.open(created.c_str(), true)), "");
    ASSERT_EQ(takeMessage(reader.open(path.c_str(), true)), "");
    std::int64_t size = -1;
    ASSERT_EQ(takeMessage(reader.getSize(size)), "");
    EXPECT_EQ(size, 6);
    EXPECT_TRUE(std::filesystem::exists(created));
}

// Reading a FIFO would wait for a writer, perhaps for ever, and a device may never end: neither is
// opened for reading, and neither makes the open wait.
TEST(FileStreams, ReadersRefuseWhatIsNotARegularFileAtOnce)
{
    TempFolder folder("files-fifo");
    testsupport::FifoWatchdog fifo(folder / "input.wav");
    ASSERT_TRUE(fifo.isMade());
    for (const std::string& path : {fifo.path(), std::string("/dev/zero")})
        for (const bool isWritable : {false, true}) {
            SCOPED_TRACE(path);
            CFileReader reader;
            const auto start = std::chrono::steady_clock::now();
            const std::vector<std::string> lines = takeLines(reader.open(path.c_str(), isWritable));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "Unable to open file '" + path + "' for reading: '" + path + "' is not a regular file.");
            EXPECT_FALSE(reader.isOpen());
        }
    // Writing to a device still works (the messages of a full disk are tested on /dev/full).
    CFileWriter writer;
    EXPECT_EQ(takeMessage(writer.open("/dev/null")), "");
}

TEST(FileStreams, ReadsAtTheEndFailOrDeliverWhatIsLeft)
{
    TempFolder folder("files-end");
    const std::string path = folder / "14.bin";
    writeFile(path, "0123456789ABCD");
    CFileReader reader;
    ASSERT_EQ(takeMessage(reader.open(path.c_str())), "");
    char buffer[16] = {};
    std::int64_t position = -1;

    ASSERT_EQ(takeMessage(reader.read(buffer, 10)), "");
    EXPECT_EQ(takeMessage(reader.read(buffer, 10)),
              "Unable to read from file '" + path + "' (required 10 bytes, read 4 bytes).");
    EXPECT_EQ(std::string(buffer, 4), "ABCD"); // what was there arrived
    ASSERT_EQ(takeMessage(reader.getPosition(position)), "");
    EXPECT_EQ(position, 14);

    std::int32_t byteCount = 5;
    ASSERT_EQ(takeMessage(reader.readStreamed(buffer, byteCount)), "");
    EXPECT_EQ(byteCount, 0);

    ASSERT_EQ(takeMessage(reader.setPosition(8)), "");
    byteCount = 10;
    ASSERT_EQ(takeMessage(reader.readStreamed(buffer, byteCount)), "");
    EXPECT_EQ(byteCount, 6);

    ASSERT_EQ(takeMessage(reader.skip(100)), "");
    EXPECT_EQ(takeMessage(reader.read(buffer, 1)), "Unable to read from file '" + path + "' (required 1 bytes, read 0 bytes).");
    ASSERT_EQ(takeMessage(reader.skip(-110)), "");
    ASSERT_EQ(takeMessage(reader.read(buffer, 2)), "");
    EXPECT_EQ(std::string(buffer, 2), "45");

    EXPECT_EQ(takeMessage(reader.setPosition(-1)),
              "Unable to set file's '" + path + "' position to -1 (error 22: Invalid argument).");
}

TEST(FileStreams, PositionsAndSizesBeyond4GB)
{
    TempFolder folder("files-large");
    const std::string path = folder / "sparse.bin";
    // Positions whose low 32 bits are all ones must not read as failures.
    const std::int64_t positions[] = {0xFFFFFFFFll, 0x1FFFFFFFFll, 0x100000000ll + 12345};
    {
        CFileWriter writer;
        ASSERT_EQ(takeMessage(writer.open(path.c_str())), "");
        for (const std::int64_t at : positions) {
            ASSERT_EQ(takeMessage(writer.setPosition(at)), "");
            ASSERT_EQ(takeMessage(writer.write(&at, 8)), "");
            std::int64_t reached = 0;
            ASSERT_EQ(takeMessage(writer.getPosition(reached)), "");
            EXPECT_EQ(reached, at + 8);
        }
        ASSERT_EQ(takeMessage(writer.close()), "");
    }
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(0x1FFFFFFFFll + 8));

    CFileReader reader;
    ASSERT_EQ(takeMessage(reader.open(path.c_str())), "");
    std::int64_t size = 0;
    ASSERT_EQ(takeMessage(reader.getSize(size)), "");
    EXPECT_EQ(size, 0x1FFFFFFFFll + 8);
    for (const std::int64_t at : positions) {
        ASSERT_EQ(takeMessage(reader.setPosition(at)), "");
        std::int64_t stored = 0;
        ASSERT_EQ(takeMessage(reader.read(&stored, 8)), "");
        EXPECT_EQ(stored, at);
    }
}

TEST(FileStreams, AFullDeviceFailsTheWriteWithItsCode)
{
    CFileWriter writer;
    ASSERT_EQ(takeMessage(writer.open("/dev/full")), "");
    const char block[4096] = {};
    EXPECT_EQ(takeMessage(writer.write(block, sizeof block)), "Unable to write to file '/dev/full' (error 28: No space left on device).");
}

TEST(FileStreams, WritebackOnTheWayKeepsTheBytesAndIsIgnoredWhereFilesHaveNone)
{
    // A step of 3 bytes starts the writeback after most writes, also within a patched header;
    // devices and pipes have no writeback and must take the writes as before.
    TempFolder folder("files-writeback");
    const std::string path = folder / "out.bin";
    for (const std::string& target : {path, std::string("/dev/null")}) {
        CFileWriter writer;
        writer.setWritebackStep(3);
        ASSERT_EQ(takeMessage(writer.open(target.c_str())), "");
        for (const char* piece : {"head", "ab", "c", "defghij"})
            ASSERT_EQ(takeMessage(writer.write(piece, std::int32_t(std::strlen(piece)))), "");
        ASSERT_EQ(takeMessage(writer.setPosition(0)), "");
        ASSERT_EQ(takeMessage(writer.write("HEAD", 4)), "");
        ASSERT_EQ(takeMessage(writer.close()), "");
    }
    EXPECT_EQ(readWholeFile(path), "HEADabcdefghij");

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string pipePath = "/dev/fd/" + std::to_string(pipeEnds[1]);
    CFileWriter writer;
    writer.setWritebackStep(1);
    ASSERT_EQ(takeMessage(writer.open(pipePath.c_str())), "");
    ::close(pipeEnds[1]);
    EXPECT_EQ(takeMessage(writer.write("xy", 2)), "");
    ASSERT_EQ(takeMessage(writer.close()), "");
    char got[3] = {};
    EXPECT_EQ(::read(pipeEnds[0], got, sizeof got), 2);
    EXPECT_STREQ(got, "xy");
    ::close(pipeEnds[0]);
}

TEST(FileStreams, NamesAreKeptAsGiven)
{
    // "\" is an ordinary character in Linux names: it neither separates nor turns into "/".
    TempFolder folder("files-names");
    const std::string path = folder / "a\\b.dat";
    writeFile(path, "x");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "a\\b.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "a"));
    CFileReader reader;
    ASSERT_EQ(takeMessage(reader.open(path.c_str())), "");
    EXPECT_EQ(reader.getFileName().toUtf8(), path);

    // UTF-8 on disk from UTF-16 in the string.
    const CFlexString wideName = CFlexString::fromUtf8((folder / "\xE2\x82\xAC.dat").c_str(), -1);
    ASSERT_TRUE(wideName.isWide());
    CFileWriter writer;
    ASSERT_EQ(takeMessage(writer.open(wideName)), "");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "\xE2\x82\xAC.dat"));
}

TEST(FileStreams, StandardStreamsOpenOnlyOnRequestAndStayOpenAfterClose)
{
    for (int round = 0; round < 2; ++round) {
        CFileWriter writer;
        ASSERT_EQ(takeMessage(writer.openStandardError()), "");
        EXPECT_EQ(writer.getFileName().toUtf8(), "stderr");
        ASSERT_EQ(takeMessage(writer.write("", 0)), "");
        // Closing ours leaves the process's stream open for the next round.
        ASSERT_EQ(takeMessage(writer.close()), "");
    }
    CFileWriter output;
    ASSERT_EQ(takeMessage(output.openStandardOutput()), "");
    EXPECT_EQ(output.getFileName().toUtf8(), "stdout");
    CFileReader input;
    ASSERT_EQ(takeMessage(input.openStandardInput()), "");
    EXPECT_EQ(input.getFileName().toUtf8(), "stdin");
}

} // namespace
} // namespace qlx
