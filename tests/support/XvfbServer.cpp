// Starts and stops the Xvfb of a test.
#include "XvfbServer.h"

#include "StopChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Xvfb as a child process and learns its display number through a pipe. start spawns the
// server, reads digits up to a newline or until the deadline, and turns them into the display
// name. stop ends the child and clears the name, so a name is present only after a successful
// start. mPid is -1 while there is no child.
extern char** environ;

namespace qlx::test {

namespace {

constexpr int kStartTimeoutMs = 20000;

} // namespace

std::string CXvfbServer::start()
{
    stop();
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of other children; the dup2 of the write end onto itself
    // below lifts that for Xvfb alone.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const std::string writeEnd = std::to_string(pipeEnds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", writeEnd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server writes the display number into the pipe: its end must survive the exec.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawnError = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would not see the end of the pipe if the server
    // died early.
    close(pipeEnds[1]);
    if (spawnError) {
        close(pipeEnds[0]);
        mPid = -1;
        return std::string("Xvfb could not be started: ") + std::strerror(spawnError);
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        // Recomputed each round, so that several short reads together still keep to the one
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0)
            break;
        char buffer[16];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, size_t(count));
        // A read may bring only part of the number: "1" and then "2\n" make 12, so reading goes on
        // to the newline.
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(pipeEnds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    // Covers a timeout, an early end of the server and text that is not a number; the child may
    // still be running, hence the stop.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stop();
        return "Xvfb did not report a display";
    }
    mDisplayName = ":" + number;
    return {};
}

void CXvfbServer::stop()
{
    stopChild(mPid);
    mDisplayName.clear();
}

} // namespace qlx::test
