// The dialog-program backend with ordinary programs in its place: input and output both ways at
// once, exit codes, a program that stops reading, ending a program by its pid, the notification,
// and the search on PATH.
#include "Platform/DialogProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qlx {
namespace {

// Runs one program from start to end: the value that startProgram stores in process is what
// finishProgram needs to fill the outcome. A failed start is reported as a test failure but
// doesn't stop the helper.
CDialogOutcome run(const CDialogCommand& command)
{
    IDialogPrograms& programs = CServiceSlot<IDialogPrograms>::realBackend();
    uint64_t process = 0;
    EXPECT_EQ(programs.startProgram(command, process), 0);
    CDialogOutcome outcome;
    programs.finishProgram(process, outcome);
    return outcome;
}

TEST(DialogPrograms, InputOutputAndExitCodes)
{
    // More than a pipe holds, so that feeding and reading must go on together.
    std::string big(3 << 20, 'x');
    // Marks that differ from their neighbours (a at 0, j at 997, s at 1994) make a lost or swapped
    // piece show up in the comparison, which a run of equal letters would hide.
    for (size_t index = 0; index < big.size(); index += 997)
        big[index] = char('a' + index % 26);
    // Arguments go to the program as a list without a shell between, so $HOME and ;ls come back
    // literally. An exit code of -1 stands for a program that a signal ended.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string output;
    } cases[] = {
        {"echoed through cat", {"cat"}, big, 0, big},
        {"no input: /dev/null", {"cat"}, "", 0, ""},
        {"an exit code", {"sh", "-c", "printf 'a b'; exit 3"}, "", 3, "a b"},
        {"arguments reach the program unchanged", {"printf", "%s|", "$HOME", "a b", "'\"", ";ls"}, "", 0,
         "$HOME|a b|'\"|;ls|"},
        {"a program that reads nothing of a large input", {"true"}, big, 0, ""},
        {"ended by a signal", {"sh", "-c", "kill -TERM $$"}, "", -1, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CDialogCommand command;
        command.arguments = test.arguments;
        command.input = test.input;
        const CDialogOutcome outcome = run(command);
        EXPECT_EQ(outcome.exitCode, test.exitCode);
        // Compared inside EXPECT_TRUE, so that a failure prints the size and not 3 MiB of text.
        EXPECT_TRUE(outcome.output == test.output) << outcome.output.size() << " bytes";
    }
}

TEST(DialogPrograms, AMissingProgramIsAnErrorAndNothingRuns)
{
    // Starts nonzero so that the check for 0 below proves that a failed start resets it.
    uint64_t process = 7;
    CDialogCommand command;
    command.arguments = {"zentrova-no-such-program"};
    EXPECT_EQ(CServiceSlot<IDialogPrograms>::realBackend().startProgram(command, process), ENOENT);
    EXPECT_EQ(process, 0u);
    // With no arguments there is not even a program name to look for, hence EINVAL and not ENOENT.
    command.arguments.clear();
    EXPECT_EQ(CServiceSlot<IDialogPrograms>::realBackend().startProgram(command, process), EINVAL);
}

TEST(DialogPrograms, ARunningProgramIsEndedByItsPidAndItsEndIsPosted)
{
    IDialogPrograms& programs = CServiceSlot<IDialogPrograms>::realBackend();
    WindowHandle window = WindowHandle::none;
    ASSERT_EQ(createMessageWindow(defaultWindowProc, window), 0);
    CDialogCommand command;
    command.arguments = {"sleep", "60"};
    command.notifyWindow = window;
    command.notifyMessage = WM_USER + 9;
    uint64_t process = 0;
    ASSERT_EQ(programs.startProgram(command, process), 0);
    // Without this signal finishProgram would have a program of 60 seconds to wait for.
    programs.endProgram(process);
    CDialogOutcome outcome;
    programs.finishProgram(process, outcome);
    EXPECT_EQ(outcome.exitCode, -1) << "SIGTERM";
    programs.endProgram(process); // forgotten: nothing is signalled
    // The peek doesn't wait, so the notification must already be posted when finishProgram
    // returns.
    CWindowMessage message;
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, WM_USER + 9);
    // The notification carries the process value, which tells the receiver which program has
    // ended.
    EXPECT_EQ(uint64_t(message.lParam), process);
    destroyWindow(window);
}

TEST(DialogPrograms, ProgramsAreFoundOnPathAndOnlyWhereThereIsADisplay)
{
    std::string path;
    EXPECT_TRUE(findProgramOnPath("sh", path));
    EXPECT_TRUE(path.ends_with("/sh")) << path;
    EXPECT_FALSE(findProgramOnPath("zentrova-no-such-program", path));
    EXPECT_FALSE(findProgramOnPath("", path));
    // A name with a slash is the program itself, as for the shell.
    EXPECT_TRUE(findProgramOnPath("/bin/sh", path));
    EXPECT_EQ(path, "/bin/sh");
    EXPECT_FALSE(findProgramOnPath("/bin/zentrova-no-such-program", path));

    const char* display = std::getenv("DISPLAY");
    // A copy, because unsetenv may invalidate the pointer that getenv returned. The variable is
    // put back only if it was set, so later tests see the environment unchanged.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(CServiceSlot<IDialogPrograms>::realBackend().findDialogProgram(), EDialogProgram::none);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_STREQ(dialogProgramName(EDialogProgram::zenity), "zenity");
    EXPECT_STREQ(dialogProgramName(EDialogProgram::none), "");
}

} // namespace
} // namespace qlx
