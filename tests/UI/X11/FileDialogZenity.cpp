// The file dialog service with the real zenity on an Xvfb of the test's own, driven by xdotool from
// another thread while the test's thread runs the dialog's loop: Return on the preselected file
// sends the result, Escape sends nothing. zenity is ended by its pid when it outlives the test.
#include "UI/Dialogs/FileDialogSupport.h"
#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dialogtest {
namespace {

// Runs a program to its end; its standard output.
std::string runTool(const std::vector<std::string>& arguments)
{
    // Close-on-exec: a dialog program started meanwhile by the other thread must not keep the pipe
    // open, or its end would never be read.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; !failed && (count = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(count));
    close(output[0]);
    if (!failed)
        waitpid(child, nullptr, 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class FileDialogZenity : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        saveVariable("DISPLAY");
        saveVariable("HOME");
        saveVariable("NO_AT_BRIDGE");
        saveVariable("GSETTINGS_BACKEND");
        setenv("DISPLAY", server.displayName().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1); // no accessibility bus to wait for
        setenv("GSETTINGS_BACKEND", "memory", 1); // no settings daemon to write to
    }
    void TearDown() override
    {
        for (const auto& [name, value] : savedVariables)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        server.stop();
        DialogFixture::TearDown();
    }
    void saveVariable(const char* name)
    {
        const char* value = std::getenv(name);
        savedVariables.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // Opens a dialog on the file, presses the key in it once it shows, and runs the loop until the
    // dialog has ended (or ends zenity by its pid after 30 s).
    void chooseWithKey(const std::string& file, const char* key)
    {
        CFileDialogRequest request;
        request.resultEvent = "on-result";
        request.folder = file.c_str();
        request.filters.findOrInsert("wav")->value = "Wave files";
        ASSERT_EQ(takeFirstLine(queue(request)), "");
        std::string window, pid;
        std::thread driver([&] {
            window = runTool({"xdotool", "search", "--sync", "--onlyvisible", "--class", "zenity"});
            if (window.find('\n') != std::string::npos)
                window = window.substr(0, window.find('\n'));
            pid = runTool({"xdotool", "getwindowpid", window});
            runTool({"xdotool", "windowfocus", "--sync", window});
            // The chooser loads its folder and selects the file after it shows.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            runTool({"xdotool", "key", "--clearmodifiers", key});
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        CWindowMessage message;
        bool isKilled = false;
        while (CFileDialog::getPendingCount() > 0) {
            if (!isKilled && std::chrono::steady_clock::now() > deadline && !pid.empty()) {
                ADD_FAILURE() << "zenity did not end: ended by its pid";
                kill(pid_t(std::atoi(pid.c_str())), SIGTERM);
                isKilled = true;
            }
            if (peekMessage(message))
                dispatchMessage(message);
            else
                usleep(2000);
        }
        driver.join();
        pump(); // the result event, bridged
        EXPECT_FALSE(window.empty()) << "zenity showed a window";
    }

    qlx::test::CXvfbServer server;
    testsupport::TempFolder home{"dialog-home"};
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables;
};

TEST_F(FileDialogZenity, ReturnOnThePreselectedFileSendsItAndEscapeNothing)
{
    const std::string file = home.makeFile("music/take 1.wav", "RIFF");
    chooseWithKey(file, "Return");
    ASSERT_EQ(CResultProbe::results.size(), 1u);
    EXPECT_EQ(CResultProbe::results[0], (Parameters{{"filename", "take 1.wav"}, {"path", home / "music/"}}));

    CResultProbe::results.clear();
    chooseWithKey(file, "Escape");
    EXPECT_TRUE(CResultProbe::results.empty());
}

} // namespace
} // namespace dialogtest
