// The crash window's process on Linux: _Fork and execve of a path and arguments prepared at
// start-up, the text through a pipe, waitpid; only async-signal-safe calls once prepared.
#include "Platform/CrashSignals.h"

#include "Platform/CrashChildPosix.h"
#include "Platform/DialogProgram.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qlx {

namespace {

// Made once and never freed: a crash during the static teardown still finds them.
struct CPreparedDialog {
    std::string path;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
};

std::atomic<CPreparedDialog*> gPrepared{nullptr};

void writeWhole(int descriptor, const char* bytes, size_t byteCount)
{
    while (byteCount > 0) {
        const ssize_t written = write(descriptor, bytes, byteCount);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        byteCount -= size_t(written);
    }
}

} // namespace

pid_t startCrashChild(const char* path, char* const argv[], int inputDescriptor, int outputDescriptor)
{
    const pid_t child = _Fork();
    if (child != 0)
        return child;
    // The handler's blocked signals would stay blocked across the exec.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    dup2(inputDescriptor, STDIN_FILENO);
    if (outputDescriptor >= 0) {
        dup2(outputDescriptor, STDOUT_FILENO);
        // The report goes to standard error: the program's complaints must not land in it.
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDERR_FILENO);
    }
    execve(path, argv, environ);
    _exit(127);
}

bool prepareCrashDialog(const std::vector<std::string>& arguments)
{
    std::string path;
    if (arguments.empty() || !findProgramOnPath(arguments[0].c_str(), path)) {
        gPrepared.store(nullptr);
        return false;
    }
    auto* prepared = new CPreparedDialog{path, arguments, {}};
    for (std::string& argument : prepared->arguments)
        prepared->argv.push_back(argument.data());
    prepared->argv.push_back(nullptr);
    // An earlier preparation stays allocated: a crashing thread may be reading it.
    gPrepared.store(prepared);
    return true;
}

void runCrashDialog(const char* text, size_t byteCount)
{
    // Prepared before the display was opened: one that could not be opened since shows nothing.
    const CPreparedDialog* prepared = gPrepared.load();
    if (!prepared || isDisplayUnreachable())
        return;
    int textPipe[2];
    // Both ends close in the child on exec: its standard input is a copy, and it sees the end.
    if (pipe2(textPipe, O_CLOEXEC) != 0)
        return;
    const pid_t child = startCrashChild(prepared->path.c_str(), prepared->argv.data(), textPipe[0], -1);
    close(textPipe[0]);
    if (child < 0) {
        close(textPipe[1]);
        return;
    }
    // A program that stops reading must not end this process with SIGPIPE before the crash signal.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    writeWhole(textPipe[1], text, byteCount);
    close(textPipe[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace qlx
