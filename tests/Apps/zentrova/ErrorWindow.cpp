// The "Application Message" window through the desktop's dialog program, with a stand-in program
// first on PATH: a start-up error, a crash, and a report while a window is open.
#include "ChildProcess.h"

#include "Core/App/Application.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/CrashReport.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/DisplayConnection.h"
#include "support/DebugLogRecorder.h"
#include "support/DialogStub.h"
#include "support/UnreachableDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>

using namespace qlx;
using namespace zentrova_test;

namespace {

// No test of this binary reaches a real dialog: the ones that want a dialog program set up a stub.
const bool kWithoutDisplay = [] { return unsetenv("DISPLAY") == 0; }();

const std::vector<std::string> kWindowArguments{"--text-info", "--title", "Application Message",
                                                "--width",     "600",     "--height",
                                                "600"};

extern "C" __attribute__((noinline, no_sanitize("undefined"))) void zentrovaTestErrorWindowCrash()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

TEST(ErrorWindow, AStartUpErrorIsShownWithTheTextAndTheReportOnStandardInput)
{
    testsupport::DialogStub stub("zenity");
    const ChildResult result = runInChild(
        [] {
            const char* const arguments[] = {"zentrova"};
            return runApplication(1, arguments, CApplicationSetup{{}, ""}, [](CCommandLine&) {
                return QLX_ERROR("@qlxstr_Test_appMain_Failed Main failed with %1.", 42);
            });
        },
        kChildTimeout);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(stub.runCount(), 1);
    EXPECT_EQ(stub.arguments(1), kWindowArguments);
    const std::string expectedStart = std::string(kErrorReportGeneralText) + "\n\nMain failed with 42.\r\n";
    EXPECT_EQ(stub.input(1).rfind(expectedStart, 0), 0u) << stub.input(1);
    EXPECT_NE(result.errors.find("\n\nMain failed with 42.\r\n"), std::string::npos) << "standard error as well";
}

TEST(ErrorWindow, ACrashIsShownByAProgramPreparedAtStartUpAndStillEndsByItsSignal)
{
    enum EDisplay { named, none, unreachable };
    const struct {
        const char* name;
        const char* program;
        EDisplay display;
        bool isShown;
    } cases[] = {
        {"zenity", "zenity", named, true},
        {"no display", "zenity", none, false},
        // Prepared at start-up, before the program's own display failed to open.
        {"a display that could not be opened", "zenity", unreachable, false},
        {"no dialog program", "neither", named, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::DialogStub stub(test.program);
        const std::string deadDisplay = testsupport::unreachableDisplay();
        const ChildResult result = runInChild(
            [&] {
                if (test.display == none)
                    unsetenv("DISPLAY");
                if (test.display == unreachable)
                    setenv("DISPLAY", deadDisplay.c_str(), 1);
                setCrashFilter(topLevelExceptionFilter);
                prepareCrashWindow();
                if (test.display == unreachable && !CDisplayConnection::open(nullptr).isFailure())
                    return 4;
                zentrovaTestErrorWindowCrash();
                return 3;
            },
            kChildTimeout);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.signalNumber, SIGSEGV) << "exit code " << result.exitCode;
        EXPECT_NE(result.errors.find("Exception code: 0000000B\r\n"), std::string::npos) << "standard error first";
        if (!test.isShown) {
            EXPECT_EQ(stub.runCount(), 0);
            continue;
        }
        ASSERT_EQ(stub.runCount(), 1);
        EXPECT_EQ(stub.arguments(1), kWindowArguments);
        const std::string input = stub.input(1);
        EXPECT_EQ(input.rfind(std::string(kCrashGeneralText) + "\n\nException code: 0000000B\r\nException address: ", 0),
                  0u)
            << input;
        EXPECT_NE(input.find("] zentrovaTestErrorWindowCrash "), std::string::npos);
        EXPECT_TRUE(input.ends_with("-----\r\n"));
    }
}

// Whether the process runs (has not ended, nor ended waiting to be reaped).
bool isRunning(pid_t process)
{
    const std::string stat = testsupport::readWholeFile("/proc/" + std::to_string(process) + "/stat");
    const std::size_t nameEnd = stat.rfind(") ");
    return nameEnd != std::string::npos && stat[nameEnd + 2] != 'Z';
}

// A window that a failing child leaves open does not outlive the test.
TEST(ErrorWindow, AWindowLeftOpenByTheChildEndsWithIt)
{
    testsupport::DialogStub stub("zenity");
    stub.hold(1);
    const std::string program = stub.folder() + "/zenity";
    const ChildResult result = runInChild(
        [&] {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
            char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
            pid_t window = -1;
            const int failed = posix_spawn(&window, program.c_str(), &actions, nullptr, arguments, environ);
            posix_spawn_file_actions_destroy(&actions);
            std::printf("%d", int(window));
            // Left open while the child ends, as a failing test's child may.
            while (!failed && stub.runCount() == 0)
                usleep(2000);
            return failed;
        },
        kChildTimeout);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const pid_t window = std::stoi(result.output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (isRunning(window) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(isRunning(window));
}

TEST(ErrorWindow, AReportWhileAWindowIsOpenGoesToStandardErrorAndTheDebugLogOnly)
{
    testsupport::DialogStub stub("zenity");
    stub.hold(1);
    const std::string countFile = stub.folder() + "/count";
    const ChildResult result = runInChild(
        [&] {
            testsupport::DebugLogRecorder log;
            std::thread first([] { showErrorReport(QLX_ERROR("@qlxstr_Test_run_First First report.")); });
            // The first window is open once the program has started.
            while (access(countFile.c_str(), F_OK) != 0)
                usleep(2000);
            showErrorReport(QLX_ERROR("@qlxstr_Test_run_Second Second report."));
            const std::vector<std::string> lines = log.take();
            stub.releaseHold(1);
            first.join();
            bool isLogged = false;
            for (size_t index = 0; index + 1 < lines.size(); ++index)
                isLogged = isLogged || (lines[index] == "Application Message not shown while another one is open:" &&
                                        lines[index + 1].starts_with("Second report.\r\n"));
            return isLogged ? 0 : 3;
        },
        kChildTimeout);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << "the debug log holds the second report";
    EXPECT_EQ(stub.runCount(), 1);
    EXPECT_NE(stub.input(1).find("First report."), std::string::npos);
    EXPECT_NE(result.errors.find("\n\nSecond report.\r\n"), std::string::npos);
    EXPECT_NE(result.errors.find("\n\nFirst report.\r\n"), std::string::npos);
}

} // namespace
