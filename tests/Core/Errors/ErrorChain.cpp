/*
 * Builds error chains by hand and through the macros, then checks their lines, the ways of taking
 * them and what reaches the debug log. A chain starts with a message line and a location line, and
 * each level that passes it on appends a location, with a message before it if one is given.
 * Reading or logging a chain leaves it with the caller, while the take and discard functions end
 * its use, so each test finishes a chain exactly once. The log tests share one process-wide log
 * path, which they clear again before they end.
 */
#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/DebugLog.h"

#include "support/DebugLogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qlx;

namespace {

// The part from "@" to the first blank is an identifier and never reaches the text; only what
// follows it is formatted.
const char* const kReadStringMessage =
    "@qlxstr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().";

// Borrows the chain, so the caller must still discard it. Wide lines are reduced to the low byte
// of each unit, which is enough for the plain texts compared here.
std::vector<std::string> linesOf(const CErrorChain* chain)
{
    std::vector<std::string> lines;
    for (const CFlexString* line : chain->lines())
        lines.push_back(line->toLowBytes());
    return lines;
}

// Creates the folder if needed but not the file, so a test can also start with no file there.
std::filesystem::path testFile(const char* name)
{
    const char* folder = std::getenv("ZENTROVA_TEST_TMP");
    const std::filesystem::path path = folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(path);
    return path / name;
}

// Binary mode keeps "\r\n" as written, so the tests can compare line ends exactly.
std::string fileContent(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ErrorChainMessage, TextsAndPlaceholders)
{
    // Placeholders count only after an "@" identifier and a blank; other texts stay as they are,
    // "%1" included. With five arguments, "%7" and "%6" yield nothing, so "a %7 b" becomes "a  b"
    // with both blanks. "%%" gives one percent sign, while "%x" and a lone "%" at the end vanish.
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {kReadStringMessage, "String length 70000 too long in readString()."},
        {"Plain text %1 kept whole", "Plain text 70000 kept whole"},
        {"@NoBlankSoKeptWhole", "@NoBlankSoKeptWhole"},
        {"@qlxstr_Only_Identifier ", ""},
        {"@id a %7 b", "a  b"},
        {"@id 100%% done", "100% done"},
        {"@id %1|%2|%3|%4|%5|%6", "70000|two|3|-4|5|"},
        {"@id %x gone, trailing %", " gone, trailing "},
    };
    for (const auto& c : cases) {
        CErrorChain* chain = makeError(nullptr, "Core/CInputStream", 45, getEmptyString(), c.message, "70000",
                                       "two", 3, -4, 5u);
        EXPECT_EQ(linesOf(chain), (std::vector<std::string>{c.expected, "Core/CInputStream( 45 )"}))
            << c.message;
        EXPECT_TRUE(discardError(chain));
    }
}

TEST(ErrorChainMessage, ArgumentsOfEveryKind)
{
    const CFlexString wide(u"\u00E9t\u00E9 \u263A");
    // The smallest int and long long have no positive counterpart, so a conversion that merely
    // negated them before writing digits would overflow. 4294967295 would turn into -1 if it were
    // read as signed.
    CErrorChain* chain = makeError(nullptr, "Core/X", 1, getEmptyString(), "@id %1 %2 %3 %4 %5",
                                   std::numeric_limits<int>::min(), 4294967295u,
                                   std::numeric_limits<long long>::min(), 9000000000L, wide);
    const CFlexString& line = *chain->lines()[0];
    EXPECT_TRUE(line.isWide()); // a UTF-16 argument widens the line
    EXPECT_EQ(line, CFlexString(u"-2147483648 4294967295 -9223372036854775808 9000000000 \u00E9t\u00E9 \u263A"));
    // One wide line is enough to widen the joined text, while the location line beside it stays
    // narrow.
    EXPECT_TRUE(chain->getText().isWide());
    EXPECT_FALSE(chain->lines()[1]->isWide());
    EXPECT_TRUE(discardError(chain));
}

TEST(ErrorChainLocation, LineForms)
{
    // The location is the source path without its extension, then the line number between "( " and
    // " )", then " // " and the object's name if there is one. The number is printed as given,
    // even when zero or negative.
    const struct {
        const char* sourcePath;
        int32_t line;
        const char* objectFullName;
        const char* expected;
    } cases[] = {
        {"Core/CInputStream", 45, "", "Core/CInputStream( 45 )"},
        {"Core/CInputStream.cpp", 12, "ui.main-window", "Core/CInputStream( 12 ) // ui.main-window"},
        {"UI/CView.h", -3, "", "UI/CView( -3 )"},
        {"UI/CView", 0, "", "UI/CView( 0 )"},
        {"Apps/zentrova/CProcessor.cpp", std::numeric_limits<int32_t>::min(), "a.b",
         "Apps/zentrova/CProcessor( -2147483648 ) // a.b"},
        {"resampler.d/CStage", 7, "", "resampler.d/CStage( 7 )"}, // a dot in a folder is no extension
    };
    for (const auto& c : cases) {
        CErrorChain* chain = makeError(nullptr, c.sourcePath, c.line, c.objectFullName, "@id m");
        EXPECT_EQ(linesOf(chain), (std::vector<std::string>{"m", c.expected}));
        EXPECT_TRUE(discardError(chain));
        // Every form the chain can write here must be recognised again, down to line -2147483648.
        EXPECT_TRUE(isLocationLine(c.expected)) << c.expected;
    }
    // What the log holds besides: message lines, and texts that only look like a location.
    for (const char* line : {"m", "Value( 3 ) too large", "UI/CView( 3 )) ", "UI/CView( 03 )", "UI/CView( 3x )",
                             "( 3 )", "UI/CView.cpp( 3 )", "UI/CView( 3 ) // ", "UI/CView( 99999999999 )"})
        EXPECT_FALSE(isLocationLine(line)) << line;
}

TEST(ErrorChainLocation, MacrosNameThisSourceAndLine)
{
    // Each of these constants must stay directly above its macro call; a line put between them
    // would make the expected number one too small.
    const int raisedAt = __LINE__ + 1;
    CErrorChain* chain = QLX_ERROR(kReadStringMessage, 70000);
    const int passedAt = __LINE__ + 1;
    // The macros return the chain to go on with, so the result has to be assigned back.
    chain = QLX_PASS_OBJ(chain, "ui.main-window");
    const int messageAt = __LINE__ + 1;
    chain = QLX_PASS_MSG(chain, "@id Conversion of '%1' failed.", "a.wav");
    const int plainAt = __LINE__ + 1;
    chain = QLX_PASS(chain);
    const std::string source = "tests/Core/Errors/ErrorChain";
    // Raising gives two lines, passing with an object one, passing with a message two and plain
    // passing one: six in all.
    EXPECT_EQ(linesOf(chain), (std::vector<std::string>{
                                  "String length 70000 too long in readString().",
                                  source + "( " + std::to_string(raisedAt) + " )",
                                  source + "( " + std::to_string(passedAt) + " ) // ui.main-window",
                                  "Conversion of 'a.wav' failed.",
                                  source + "( " + std::to_string(messageAt) + " )",
                                  source + "( " + std::to_string(plainAt) + " )",
                              }));
    EXPECT_TRUE(discardError(chain));

    const int objectAt = __LINE__ + 1;
    chain = QLX_ERROR_OBJ("ui.main-window", "@id Bad value %1.", -1);
    EXPECT_EQ(linesOf(chain), (std::vector<std::string>{
                                  "Bad value -1.", source + "( " + std::to_string(objectAt) + " ) // ui.main-window"}));
    EXPECT_TRUE(discardError(chain));
}

TEST(ErrorChainLocation, EmptyMessage)
{
    // A new chain keeps its message line even when the message is empty, so the first line is
    // still the message and not a location.
    CErrorChain* chain = makeError(nullptr, "Core/A", 1, getEmptyString(), getEmptyString());
    EXPECT_EQ(linesOf(chain), (std::vector<std::string>{"", "Core/A( 1 )"}));
    // Passing on adds the location only: the empty first line is not repeated.
    chain = makeError(chain, "Core/B", 2, "x", getEmptyString());
    EXPECT_EQ(linesOf(chain), (std::vector<std::string>{"", "Core/A( 1 )", "Core/B( 2 ) // x"}));
    EXPECT_TRUE(discardError(chain));
}

TEST(ErrorChainTaking, TextsAndLineEnds)
{
    // Makes a fresh chain for each use, because the take functions below consume the one they are
    // given.
    auto threeLines = [] {
        CErrorChain* chain = makeError(nullptr, "Core/CInputStream", 45, getEmptyString(), kReadStringMessage, "70000");
        return makeError(chain, "Core/CFile", 12, "ui.main-window", getEmptyString());
    };
    const std::string first = "String length 70000 too long in readString().";

    CErrorChain* chain = threeLines();
    // getText only reads, so the same chain can still be taken afterwards. Both end every line
    // with "\n", the last one included.
    EXPECT_EQ(chain->getText().toLowBytes(),
              first + "\nCore/CInputStream( 45 )\nCore/CFile( 12 ) // ui.main-window\n");
    EXPECT_EQ(takeErrorText(chain).toLowBytes(),
              first + "\nCore/CInputStream( 45 )\nCore/CFile( 12 ) // ui.main-window\n");

    // Starts out wide and filled to show that the old content is replaced and the width follows
    // the new text.
    CFlexString text(u"old \u263A");
    // With false only the message is returned, with true the locations too; either way the lines
    // end in "\r\n" here.
    EXPECT_TRUE(takeErrorMessage(threeLines(), text, false));
    EXPECT_EQ(text.toLowBytes(), first + "\r\n");
    EXPECT_FALSE(text.isWide());
    EXPECT_TRUE(takeErrorMessage(threeLines(), text, true));
    EXPECT_EQ(text.toLowBytes(), first + "\r\nCore/CInputStream( 45 )\r\nCore/CFile( 12 ) // ui.main-window\r\n");
}

TEST(ErrorChainTaking, NullChains)
{
    CFlexString text("left over");
    // A null chain means no error: the result is false, but the text is still emptied so that no
    // earlier message survives.
    EXPECT_FALSE(takeErrorMessage(nullptr, text, true));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(discardError(nullptr));
    EXPECT_TRUE(takeErrorText(nullptr).isEmpty());
    testsupport::DebugLogRecorder sink;
    logError(nullptr);
    EXPECT_TRUE(sink.take().empty());
}

TEST(DebugLog, LogErrorNarrowsAndCutsLines)
{
    testsupport::DebugLogRecorder sink;
    const std::string longArgument(2000, 'x');
    // Narrowing keeps the low byte of each unit: U+00E9 becomes E9, and U+263A becomes 3A, which
    // is a colon.
    CErrorChain* chain = makeError(nullptr, "Core/A", 3, getEmptyString(), "@id %1", CFlexString(u"caf\u00E9 \u263A"));
    chain = makeError(chain, "Core/B", 4, getEmptyString(), "@id %1", longArgument.c_str());
    logError(chain);
    EXPECT_EQ(chain->lines().count(), 4); // the chain stays with the caller
    EXPECT_TRUE(discardError(chain));
    // The 2000 letters are cut to 1023, and the location after them still gets a line of its own.
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"caf\xE9 :", "Core/A( 3 )", std::string(1023, 'x'), "Core/B( 4 )"}));
}

TEST(DebugLog, FileIsTruncatedFirstThenAppended)
{
    const std::filesystem::path path = testFile("debug-log-file.txt");
    {
        std::ofstream old(path, std::ios::binary);
        old << "from an earlier run\r\n";
    }
    // Setting a path makes the log start that file over, so the text of the earlier run is gone
    // from the result.
    setDebugLogPath(path.c_str());
    writeDebugLog("first", true);
    writeDebugLog("second", true);
    writeDebugLog("no line end", false);
    // The flag decides whether "\r\n" follows the text; the third write leaves it out.
    EXPECT_EQ(fileContent(path), "first\r\nsecond\r\nno line end");

    // A file that cannot be opened is skipped without harm; a new path starts its file afresh.
    setDebugLogPath((path.string() + ".missing-folder/log.txt").c_str());
    writeDebugLog("lost", true);
    // Naming the same path again starts the file over once more, which is why the three earlier
    // lines are missing from the final content.
    setDebugLogPath(path.c_str());
    writeDebugLog("again", true);
    // An empty path ends file output, so the next write leaves the file as it is.
    setDebugLogPath("");
    writeDebugLog("after the path is cleared", true);
    EXPECT_EQ(fileContent(path), "again\r\n");
    std::filesystem::remove(path);
}

TEST(DebugLog, ConcurrentLinesStayWhole)
{
    const std::filesystem::path path = testFile("debug-log-threads.txt");
    setDebugLogPath(path.c_str());
    constexpr int kThreadCount = 4;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreadCount; ++thread) {
        // The number is captured by value, since the loop variable changes while the threads run.
        // Each thread repeats its own letter 100 times, so mixed lines would show.
        threads.emplace_back([thread] {
            for (int line = 0; line < kLinesPerThread; ++line)
                writeDebugLog(("thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
                               std::string(100, char('a' + thread)))
                                  .c_str(),
                              true);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    setDebugLogPath("");

    const std::string content = fileContent(path);
    std::set<std::string> seen;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        seen.insert(content.substr(start, end - start));
    // The search stops after the last "\r\n"; if that is also the end of the file, no partial line
    // is left over.
    EXPECT_EQ(start, content.size());
    // Every line names its thread and number, so 4 threads with 200 lines each must give 800
    // different texts.
    EXPECT_EQ(seen.size(), std::size_t(kThreadCount * kLinesPerThread));
    for (int thread = 0; thread < kThreadCount; ++thread)
        EXPECT_EQ(seen.count("thread " + std::to_string(thread) + " line 7 " + std::string(100, char('a' + thread))), 1u);
    std::filesystem::remove(path);
}
