// The crash report of a crashing child process and the error report, as the user reads them.
#include "ChildProcess.h"
#include "TargetPaths.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/CrashReport.h"
#include "Platform/Thread.h"

#include "support/StackOverflow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

using namespace qlx;
using namespace zentrova_test;

namespace {

// Exported (the test binary keeps its dynamic symbols) so that the report can name it.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void zentrovaTestCrashByNullWrite()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

// The report's lines after "Backtrace:" up to the end line, without their CR.
std::vector<std::string> backtraceLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::istringstream stream(report.substr(report.find("Backtrace:\r\n") + 12));
    for (std::string line; std::getline(stream, line) && line != "-----\r";) {
        EXPECT_EQ(line.back(), '\r');
        lines.push_back(line.substr(0, line.size() - 1));
    }
    return lines;
}

const std::regex kFrameLine("(\\d{3,}) ([0-9A-F]{16}) \\[\\+\\d{8,}\\] \\S.* [0-9A-F]{8}");

// Of internal linkage, so only the symbol table (not the dynamic one) names them.
struct CCrashProbe {
    static constexpr int kNullWriteLine = __LINE__ + 4;
    static __attribute__((noinline, no_sanitize("undefined"))) void writeThroughNull(int value)
    {
        volatile int* volatile target = nullptr;
        *target = value;
    }
};

using testsupport::overflowTheStack;

// The line where crashInChild calls the crash on the main thread.
constexpr int kCallLine = __LINE__ + 15;

// The crash filter installed, f run in a child process on the main thread or on a thread started by
// the platform layer; the child's result.
ChildResult crashInChild(void (*crash)(), bool onThread, const char* symbolProgram = nullptr)
{
    static void (*sCrash)();
    sCrash = crash;
    return runInChild(
        [&] {
            setCrashFilter(topLevelExceptionFilter);
            if (symbolProgram)
                prepareFrameSources(symbolProgram);
            if (!onThread) {
                static_assert(kCallLine == __LINE__ + 1);
                sCrash();
                return 3;
            }
            ThreadHandle handle;
            uint32_t threadId = 0;
            if (startThread([](void*) { sCrash(); }, nullptr, "crashing", false, handle, threadId) != 0)
                return 4;
            joinThread(handle);
            return 3;
        },
        kChildTimeout);
}

} // namespace

TEST(CrashReport, ACrashSignalShowsCodeAddressAndANumberedBacktraceThenEndsTheProcess)
{
    const struct {
        const char* name;
        int signalNumber;
        void (*crash)();
    } cases[] = {
        {"null write", SIGSEGV, zentrovaTestCrashByNullWrite},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"raised SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ChildResult result = runInChild(
            [&] {
                setCrashFilter(topLevelExceptionFilter);
                test.crash();
                return 3;
            },
            kChildTimeout);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.signalNumber, test.signalNumber) << "exit code " << result.exitCode;
        const std::string& report = result.errors;
        EXPECT_EQ(report.rfind(std::string("Application Message\n\n") + kCrashGeneralText + "\n\n", 0), 0u) << report;

        std::smatch header;
        ASSERT_TRUE(std::regex_search(report, header,
                                      std::regex("Exception code: ([0-9A-F]{8})\r\nException address: ([0-9A-F]{16})\r\n"
                                                 "Backtrace:\r\n")))
            << report;
        EXPECT_EQ(std::stoul(header[1], nullptr, 16), unsigned(test.signalNumber));
        EXPECT_TRUE(report.ends_with("-----\r\n"));

        const std::vector<std::string> lines = backtraceLines(report);
        ASSERT_GE(lines.size(), 3u) << report;
        for (size_t index = 0; index < lines.size(); ++index) {
            std::smatch frame;
            ASSERT_TRUE(std::regex_match(lines[index], frame, kFrameLine)) << lines[index];
            EXPECT_EQ(std::stoul(frame[1]), lines.size() - 1 - index);
        }
        if (test.signalNumber == SIGSEGV) {
            // The walk starts at the faulting instruction, in the function that faulted.
            EXPECT_EQ(lines[0].substr(4, 16), header[2].str());
            EXPECT_NE(lines[0].find("] zentrovaTestCrashByNullWrite "), std::string::npos) << lines[0];
        }
    }
}

TEST(CrashReport, AStackOverflowIsReportedOnTheMainThreadAndOnThreadsOfTheLayer)
{
    for (const bool onThread : {false, true}) {
        SCOPED_TRACE(onThread ? "thread" : "main thread");
        const ChildResult result = crashInChild([] { overflowTheStack(0); }, onThread, targetpaths::kSymbolProgram);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.signalNumber, SIGSEGV) << "exit code " << result.exitCode;
        EXPECT_NE(result.errors.find("Exception code: 0000000B\r\n"), std::string::npos) << result.errors;
        // The count of the frames beyond the innermost 128 of the recursion, then those 128.
        const std::vector<std::string> lines = backtraceLines(result.errors);
        ASSERT_EQ(lines.size(), 129u) << result.errors;
        EXPECT_EQ(lines[0].rfind("*** Unreported frames: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[1].find("] testsupport::overflowTheStack(int) "), std::string::npos) << lines[1];
    }
}

TEST(CrashReport, TheSymbolProgramNamesFramesWithTheirSourceLines)
{
    // Each frame it answers carries the demangled name and "file( line )"; without an answer (a
    // program that says nothing) a frame keeps the dynamic linker's name and the error number.
    const struct {
        const char* name;
        const char* program;
        bool onThread;
        std::string innermostEnd;
    } cases[] = {
        {"main thread", targetpaths::kSymbolProgram, false,
         "] (anonymous namespace)::CCrashProbe::writeThroughNull(int) "},
        {"thread", targetpaths::kSymbolProgram, true, "] (anonymous namespace)::CCrashProbe::writeThroughNull(int) "},
        {"no answer", "/bin/true", false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ChildResult result = crashInChild([] { CCrashProbe::writeThroughNull(1); }, test.onThread, test.program);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.signalNumber, SIGSEGV);
        const std::vector<std::string> lines = backtraceLines(result.errors);
        ASSERT_GE(lines.size(), 3u) << result.errors;
        if (test.innermostEnd.empty()) {
            for (const std::string& line : lines)
                EXPECT_TRUE(std::regex_match(line, kFrameLine)) << line;
            continue;
        }
        const std::string where = "CrashReport.cpp( " + std::to_string(CCrashProbe::kNullWriteLine) + " )";
        EXPECT_NE(lines[0].find(test.innermostEnd), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(where)) << lines[0];
        // The frame that called it (the thread's entry calls it at its end: no frame of its own), by
        // the line of the call: a return address looked up as it is names the code after the call.
        const std::string caller = test.onThread ? "threadMain(void*)" : "crashInChild";
        const std::string callLine = test.onThread ? " )" : "CrashReport.cpp( " + std::to_string(kCallLine) + " )";
        bool isCallerNamed = false;
        for (const std::string& line : lines)
            isCallerNamed = isCallerNamed || (line.find(caller) != std::string::npos && line.ends_with(callLine));
        EXPECT_TRUE(isCallerNamed) << "caller by " << callLine << "\n" << result.errors;
    }
}

TEST(CrashReport, BacktraceKeepsTheInnermost128FramesAndCountsTheRest)
{
    const struct {
        int frameCount;
        const char* unreportedLine;
        size_t recordedCount;
    } cases[] = {{0, nullptr, 0}, {128, nullptr, 128}, {129, "*** Unreported frames: 1", 128}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.frameCount);
        std::vector<uint64_t> frames(size_t(test.frameCount));
        for (size_t index = 0; index < frames.size(); ++index)
            frames[index] = 0x1000 + index; // no module covers these
        CFlexString text;
        appendBacktraceLines(frames.data(), test.frameCount, text);
        std::vector<std::string> lines;
        std::istringstream stream(text.toUtf8());
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "-----\r");
        lines.pop_back();
        if (test.unreportedLine) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), std::string(test.unreportedLine) + "\r");
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), test.recordedCount);
        if (!lines.empty()) {
            EXPECT_EQ(lines.front().substr(0, 34), "127 0000000000001000 [+00000000] ?");
            EXPECT_EQ(lines.back().substr(0, 20), "000 000000000000107F");
        }
    }
}

TEST(CrashReport, ErrorReportShowsEveryLineOfTheChainOrNoDetails)
{
    const struct {
        const char* name;
        CErrorChain* (*makeChain)();
        const char* report;
    } cases[] = {
        {"three lines",
         [] { return QLX_PASS(QLX_ERROR("@qlxstr_Test_report_Failed Reading '%1' failed.", "a.wav")); },
         "Reading 'a.wav' failed.\r\ntests/Apps/zentrova/CrashReport( 1 )\r\ntests/Apps/zentrova/CrashReport( 1 )\r\n"},
        {"none", [] { return static_cast<CErrorChain*>(nullptr); }, "<no details>\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ChildResult result = runInChild(
            [&] {
                showErrorReport(test.makeChain());
                return 0;
            },
            kChildTimeout);
        ASSERT_EQ(result.exitCode, 0);
        const std::string expected = std::string("Application Message\n\n") + kErrorReportGeneralText + "\n\n" + test.report;
        // Line numbers of this file vary; compare them as one.
        EXPECT_EQ(std::regex_replace(result.errors, std::regex("\\( \\d+ \\)"), "( 1 )"), expected);
    }
}
