// Runs a program or a function in a child process with a deadline, collecting its standard output
// and standard error and how it ended.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zentrova_test {

// How long a child that runs the program or its start-up may take: far longer than any should.
constexpr std::chrono::seconds kChildTimeout{20};

struct ChildResult {
    bool timedOut = false;
    int exitCode = -1;     // when it exited
    int signalNumber = 0;  // when a signal ended it
    std::string output;    // standard output
    std::string errors;    // standard error
};

// Ends the child, or, when it leads a process group of its own (runInChild's do), the child and
// every program it started.
inline void killChild(pid_t child)
{
    if (child > 0)
        kill(getpgid(child) == child ? -child : child, SIGKILL);
}

// Reads both pipes until they close or the deadline passes (then the child is killed), and reaps it.
// The programs a child of runInChild started and left running end with it, pass or fail.
inline ChildResult collectChild(pid_t child, int outputPipe, int errorPipe, std::chrono::seconds timeout)
{
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd pipes[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
    std::string* texts[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            killChild(child);
            break;
        }
        if (poll(pipes, 2, int(left.count())) < 0)
            continue;
        for (int index = 0; index < 2; ++index) {
            if (pipes[index].fd < 0 || !(pipes[index].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t count = read(pipes[index].fd, buffer, sizeof(buffer));
            if (count > 0) {
                texts[index]->append(buffer, size_t(count));
            } else {
                close(pipes[index].fd);
                pipes[index].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& pipe : pipes) {
        if (pipe.fd >= 0)
            close(pipe.fd);
    }
    // Ended but not reaped, its id still names its own group alone: what it left running ends.
    siginfo_t ended{};
    while (waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (child > 0 && getpgid(child) == child)
        kill(-child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signalNumber = WTERMSIG(status);
    return result;
}

// A started program whose standard output and standard error are read through the two pipes.
struct RunningChild {
    pid_t pid = -1; // -1: it did not start
    int outputPipe = -1;
    int errorPipe = -1;
};

// Starts the program arguments[0]; environment null: this process's.
inline RunningChild startProgram(const std::vector<std::string>& arguments, char* const* environment = nullptr)
{
    int outputPipe[2], errorPipe[2];
    if (pipe(outputPipe) != 0 || pipe(errorPipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outputPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed =
        posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment ? environment : environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outputPipe[1]);
    close(errorPipe[1]);
    if (failed) {
        close(outputPipe[0]);
        close(errorPipe[0]);
        return {};
    }
    return {child, outputPipe[0], errorPipe[0]};
}

inline ChildResult runProgram(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                              char* const* environment = nullptr)
{
    const RunningChild child = startProgram(arguments, environment);
    if (child.pid < 0)
        return {};
    return collectChild(child.pid, child.outputPipe, child.errorPipe, timeout);
}

// Runs body in a forked child, whose exit code is body's result. The child leads a process group
// of its own, so that what it starts ends with it.
inline ChildResult runInChild(const std::function<int()>& body, std::chrono::seconds timeout)
{
    int outputPipe[2], errorPipe[2];
    if (pipe(outputPipe) != 0 || pipe(errorPipe) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        for (const int descriptor : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            close(descriptor);
        return {};
    }
    // Both sides set it: neither may start or kill anything before the group exists.
    setpgid(child, child);
    if (child == 0) {
        dup2(outputPipe[1], STDOUT_FILENO);
        dup2(errorPipe[1], STDERR_FILENO);
        // Only standard output and error hold the pipes: a program the child starts with others
        // does not keep its result waiting.
        for (const int descriptor : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            close(descriptor);
        const int exitCode = body();
        std::fflush(nullptr);
        _exit(exitCode);
    }
    close(outputPipe[1]);
    close(errorPipe[1]);
    return collectChild(child, outputPipe[0], errorPipe[0], timeout);
}

} // namespace zentrova_test
