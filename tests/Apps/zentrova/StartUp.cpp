// The program's life as a whole: the built program run as a child process, and the start-up
// functions run in forked children (they fill process-wide registries that only exist once).
#include "BuildPaths.h"
#include "ChildProcess.h"

#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/System/CCommandLine.h"
#include "Core/Objects/CObject.h"
#include "Platform/CrashSignals.h"
#include "Platform/FloatControl.h"
#include "support/DialogStub.h"
#include "support/UnreachableDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qlx;
using namespace zentrova_test;

namespace {

// Checks how the program starts and ends by what a child process leaves behind: its exit code, its
// signal and its standard error text. One test runs the built binary with a hand-made environment;
// the others call runApplication in a forked child with a setup or an application main of their
// own. What such a child sees in memory is lost to the parent, so it folds its own checks into the
// value it returns, with 3 for a failed one. Each test makes sure the child did not time out
// before it judges the rest.
const std::string kProgram = buildpaths::binaryPath("/bin/zentrova");

} // namespace

// No display named, or one that cannot be reached: the report goes to standard error alone, and
// no dialog program is started for it (one would only fail to open the display too).
TEST(StartUp, WithoutADisplayTheProgramSaysSoOnStandardErrorAndExitsWithOne)
{
    const struct {
        const char* name;
        std::string display; // empty: none named
    } cases[] = {{"no display", ""}, {"a display that cannot be reached", testsupport::unreachableDisplay()}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::DialogStub stub("zenity");
        // Whatever display the tests run beside, the program gets none (its window opens in the x11
        // tests, on a display of their own).
        std::vector<std::string> entries;
        // Comparing eight characters takes in the equals sign, so a variable whose name only
        // begins the same way, such as DISPLAY_X=1, is kept.
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
                entries.push_back(*entry);
        // The inherited entry was dropped above, so there is at most one DISPLAY. For the empty
        // case the variable is absent, not set to an empty value.
        if (!test.display.empty())
            entries.push_back("DISPLAY=" + test.display);
        std::vector<char*> environment;
        // The pointers are taken only once entries is complete: a later push_back could move the
        // strings and leave them dangling. entries must also outlive the run.
        for (std::string& entry : entries)
            environment.push_back(entry.data());
        // An environment block ends at a null pointer, the same mark that stops the loop over
        // environ.
        environment.push_back(nullptr);
        const ChildResult result = runProgram({kProgram, "input.wav"}, kChildTimeout, environment.data());
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        // rfind from position 0 can match only at the very start, so this also proves that nothing
        // is printed before the report.
        EXPECT_EQ(result.errors.rfind("Application Message\n\nAn issue has happened when executing the vendor's", 0), 0u);
        EXPECT_NE(result.errors.find("Unable to open the display (XOpenDisplay, error "), std::string::npos) << result.errors;
        // The match stops at the bracket, so whatever follows the source path may change without
        // breaking the test.
        EXPECT_NE(result.errors.find("Apps/zentrova/NativeClasses( "), std::string::npos);
        EXPECT_EQ(stub.runCount(), 0);
    }
}

TEST(StartUp, ApplicationMainRunsFlushingDenormalsAndCrashFilterIsRestoredAfterwards)
{
    // Two stages in one child: application main records what exists while it runs, then the code
    // after runApplication checks that it is gone again and crashes on purpose.
    const ChildResult result = runInChild(
        [] {
            // The table is passed without a length; the entry with an empty name and null
            // functions closes it.
            static const CCreatorEntry table[] = {{"test:start-up", CObject::create, CObject::registerHandlers},
                                                  {"", nullptr, nullptr}};
            static const CCreatorEntry* const tables[] = {table};
            const char* const arguments[] = {"zentrova", "first.wav", "second.wav"};
            // Being static, it can be written by a lambda with an empty capture list.
            static bool sawEverything = false;
            // The count of 3 includes the program name, which CCommandLine leaves out: it reports
            // 2 arguments, and number 0 is "first.wav".
            const int exitCode = runApplication(3, arguments, CApplicationSetup{tables, ""}, [](CCommandLine& commandLine) {
                // Comparing with the whole mask demands that every bit of it is set; a plain
                // non-zero test would pass with one.
                sawEverything = (getFloatControlWord() & kFlushDenormalsBits) == kFlushDenormalsBits &&
                                commandLine.getArgumentCount() == 2 && commandLine.getArgument(0) == "first.wav" &&
                                getApplication() && CObject::getSharedObject() &&
                                CCreatorRegistry::global().find("test:start-up");
                // The cast makes the lambda's return type CErrorChain*; a bare nullptr would give
                // std::nullptr_t. Null stands for no error and leads to exit code 0.
                return static_cast<CErrorChain*>(nullptr);
            });
            if (exitCode != 0 || !sawEverything || getApplication() || CObject::getSharedObject())
                return 3;
            // With the filter given back, a crash ends the process without a report.
            raise(SIGSEGV);
            // Reached only if raise returns, which means the signal was ignored or handled and
            // survived. 4 is none of the outcomes accepted below.
            return 4;
        },
        kChildTimeout);
    ASSERT_FALSE(result.timedOut);
    // Whatever handled SIGSEGV before handles it again: the default action, or a sanitizer's handler,
    // which exits with 1 or aborts (abort_on_error).
    EXPECT_TRUE(result.signalNumber == SIGSEGV || result.signalNumber == SIGABRT || result.exitCode == 1)
        << "exit code " << result.exitCode << ", signal " << result.signalNumber;
    // A sanitizer may print text of its own, so only this phrase of the crash report has to be
    // absent, not all output.
    EXPECT_EQ(result.errors.find("Exception code: "), std::string::npos) << result.errors;
}

TEST(StartUp, ClashingCreatorTablesAreAStartUpError)
{
    const ChildResult result = runInChild(
        [] {
            static const CCreatorEntry table[] = {{"test:clash", CObject::create, CObject::registerHandlers},
                                                  {"", nullptr, nullptr}};
            // The same table listed twice: its entry is registered the first time and clashes with
            // itself the second.
            static const CCreatorEntry* const tables[] = {table, table};
            static bool appMainRan = false;
            const char* const arguments[] = {"zentrova"};
            const int exitCode = runApplication(1, arguments, CApplicationSetup{tables, ""}, [](CCommandLine&) {
                appMainRan = true;
                return static_cast<CErrorChain*>(nullptr);
            });
            // An exit code of 1 in the parent therefore proves two things: runApplication returned
            // 1, and application main was never called.
            return appMainRan ? 3 : exitCode;
        },
        kChildTimeout);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("Application Message\n\nAn issue has happened when executing the vendor's"),
              std::string::npos);
    EXPECT_NE(result.errors.find("Creator for 'test:clash' has already been registered.\r\n"), std::string::npos);
    EXPECT_NE(result.errors.find("Core/App/CApplication( "), std::string::npos);
}

TEST(StartUp, AUserInterfaceSetUpErrorIsAStartUpError)
{
    const ChildResult result = runInChild(
        [] {
            static bool appMainRan = false;
            static bool hadCrashFilter = false;
            const char* const arguments[] = {"zentrova"};
            CApplicationSetup setup{{}, ""};
            setup.initUserInterface = [] {
                // The crash filter is in place, the application object is not made yet.
                const CrashFilter filter = setCrashFilter(nullptr);
                // Setting a filter returns the one it replaces, so looking at it means swapping
                // null in and putting the old one back at once.
                setCrashFilter(filter);
                hadCrashFilter = filter != nullptr && !getApplication();
                return QLX_ERROR("@qlxstr_Test_initUserInterface_Failed No display %1.", 7);
            };
            const int exitCode = runApplication(1, arguments, setup, [](CCommandLine&) {
                appMainRan = true;
                return static_cast<CErrorChain*>(nullptr);
            });
            // The condition covers both flags, as || binds tighter than ?:. If the set-up hook
            // were never called, hadCrashFilter would stay false and the child would return 3 as
            // well.
            return appMainRan || !hadCrashFilter ? 3 : exitCode;
        },
        kChildTimeout);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors.rfind("Application Message\n\n", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find("No display 7.\r\ntests/Apps/zentrova/StartUp( "), std::string::npos) << result.errors;
    // A second source location in the same report: the error chain names a place in Application
    // besides the one where the error was made.
    EXPECT_NE(result.errors.find("Core/App/Application( "), std::string::npos) << result.errors;
}

TEST(StartUp, AnApplicationMainErrorIsShownAndExitsWithOne)
{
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
    // The text follows the blank line directly, so the identifier that starts with @ is not shown,
    // and %1 has become 42.
    EXPECT_NE(result.errors.find("\n\nMain failed with 42.\r\ntests/Apps/zentrova/StartUp( "), std::string::npos);
}

TEST(StartUp, ABrokenSharedDataSetIsAStartUpError)
{
    // A name that is not embedded is read from the file of that name.
    const std::string folder = buildpaths::binaryPath("/test-tmp");
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        const char* contents; // null: no such file
        const char* message;
    } cases[] = {
        {"cut", "\x02", "Unable to read from file '"},
        {"garbage", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", "Malformed data set: "},
        {"missing", nullptr, "Unable to open file '"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = folder + "/start-up-" + test.name + "-" + std::to_string(getpid()) + ".xml";
        // The temporary stream closes the file at the end of the statement, before the child opens
        // it. Writing a const char* stops at the first zero byte, so contents cannot hold one.
        if (test.contents)
            std::ofstream(path, std::ios::binary) << test.contents;
        const ChildResult result = runInChild(
            [&] {
                // Initialised in the child alone, so each case starts from false although the line
                // is inside a loop.
                static bool appMainRan = false;
                const char* const arguments[] = {"zentrova"};
                const int exitCode = runApplication(1, arguments, CApplicationSetup{{}, path.c_str()}, [](CCommandLine&) {
                    appMainRan = true;
                    return static_cast<CErrorChain*>(nullptr);
                });
                return appMainRan ? 3 : exitCode;
            },
            kChildTimeout);
        // Removed before the assertions, because a failed ASSERT returns from the test and would
        // leave the file behind. For "missing" there is nothing to remove, which is not an error.
        std::filesystem::remove(path);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors.rfind("Application Message\n\n", 0), 0u);
        EXPECT_NE(result.errors.find(test.message), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("Core/App/CApplication( "), std::string::npos);
    }
}
