// The dialog program on Linux: posix_spawnp with an argument vector (never a shell), pipes for
// standard input and output, one thread per run that feeds and reads them and reaps the child.
#include "Platform/DialogProgram.h"
#include "Platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qlx {

namespace {

std::atomic<bool> gIsDisplayUnreachable{false};

// One started program. The pid stays the child's until reaped is set: the reader thread only
// reaps under the lock, so endProgram never signals a pid that was given to another process.
struct CRunningProgram {
    pid_t pid = -1;
    int inputDescriptor = -1;
    int outputDescriptor = -1;
    std::string input;
    CDialogOutcome outcome;
    std::mutex lock;
    bool isReaped = false;
    std::thread reader;
};

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// Feeds the input and collects the output until the program closes its output. A program that
// stops reading early gives EPIPE here, not a SIGPIPE for the process: the signal stays blocked on
// this thread.
void exchangeData(CRunningProgram& program)
{
    size_t inputOffset = 0;
    if (program.input.empty())
        closeDescriptor(program.inputDescriptor);
    while (program.outputDescriptor >= 0) {
        pollfd descriptors[2] = {{program.outputDescriptor, POLLIN, 0}, {program.inputDescriptor, POLLOUT, 0}};
        const nfds_t count = program.inputDescriptor >= 0 ? 2 : 1;
        if (poll(descriptors, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (count == 2 && descriptors[1].revents) {
            const ssize_t written = write(program.inputDescriptor, program.input.data() + inputOffset,
                                          program.input.size() - inputOffset);
            if (written > 0)
                inputOffset += size_t(written);
            if ((written < 0 && errno != EINTR && errno != EAGAIN) || inputOffset == program.input.size())
                closeDescriptor(program.inputDescriptor);
        }
        if (descriptors[0].revents) {
            char buffer[4096];
            const ssize_t got = read(program.outputDescriptor, buffer, sizeof buffer);
            if (got > 0)
                program.outcome.output.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                closeDescriptor(program.outputDescriptor);
        }
    }
    closeDescriptor(program.inputDescriptor);
    closeDescriptor(program.outputDescriptor);
}

void reap(CRunningProgram& program)
{
    // Waits without reaping, so that the pid stays taken until the lock is held.
    siginfo_t info = {};
    while (waitid(P_PID, id_t(program.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard guard(program.lock);
    int status = 0;
    while (waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
    }
    program.outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    program.isReaped = true;
}

void readProgram(CRunningProgram* program, WindowHandle notifyWindow, uint32_t notifyMessage, uint64_t process)
{
    const CThreadCrashStack crashStack;
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    exchangeData(*program);
    // A SIGPIPE raised by a write above stays pending on this thread; it is taken here.
    const timespec noWait = {0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
    }
    reap(*program);
    if (notifyWindow != WindowHandle::none)
        [[maybe_unused]] const int ignored = postMessage(notifyWindow, notifyMessage, 0, intptr_t(process));
}

// Pipes whose ends are closed in the child by exec; the child's standard descriptors are copies.
int spawnProgram(const CDialogCommand& command, CRunningProgram& program)
{
    int outputPipe[2];
    if (pipe2(outputPipe, O_CLOEXEC) != 0)
        return errno;
    int inputPipe[2] = {-1, -1};
    if (!command.input.empty() && pipe2(inputPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        close(outputPipe[0]);
        close(outputPipe[1]);
        return error;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPipe[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    // The child starts with no signal blocked and the default SIGPIPE, whatever the caller's thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = posix_spawnp(&program.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(outputPipe[1]);
    if (inputPipe[0] >= 0)
        close(inputPipe[0]);
    if (error) {
        close(outputPipe[0]);
        if (inputPipe[1] >= 0)
            close(inputPipe[1]);
        return error;
    }
    program.outputDescriptor = outputPipe[0];
    program.inputDescriptor = inputPipe[1];
    // Written as far as the pipe takes, so that reading the output goes on meanwhile.
    if (inputPipe[1] >= 0)
        fcntl(inputPipe[1], F_SETFL, fcntl(inputPipe[1], F_GETFL) | O_NONBLOCK);
    program.input = command.input;
    return 0;
}

class CDialogProgramsPosix final : public IDialogPrograms {
public:
    EDialogProgram findDialogProgram() override
    {
        std::string path;
        if (!hasReachableDisplay())
            return EDialogProgram::none;
        if (findProgramOnPath("zenity", path))
            return EDialogProgram::zenity;
        if (findProgramOnPath("kdialog", path))
            return EDialogProgram::kdialog;
        return EDialogProgram::none;
    }

    int startProgram(const CDialogCommand& command, uint64_t& process) override
    {
        process = 0;
        if (command.arguments.empty() || command.arguments[0].empty())
            return EINVAL;
        auto program = std::make_unique<CRunningProgram>();
        if (const int error = spawnProgram(command, *program))
            return error;
        std::lock_guard guard(mLock);
        process = ++mLastProcess;
        CRunningProgram* running = program.get();
        running->reader = std::thread(readProgram, running, command.notifyWindow, command.notifyMessage, process);
        mPrograms.emplace(process, std::move(program));
        return 0;
    }

    void finishProgram(uint64_t process, CDialogOutcome& outcome) override
    {
        std::unique_ptr<CRunningProgram> program;
        {
            std::lock_guard guard(mLock);
            const auto found = mPrograms.find(process);
            if (found == mPrograms.end()) {
                outcome = CDialogOutcome{};
                return;
            }
            program = std::move(found->second);
            mPrograms.erase(found);
        }
        program->reader.join();
        outcome = std::move(program->outcome);
    }

    void endProgram(uint64_t process) override
    {
        std::lock_guard guard(mLock);
        const auto found = mPrograms.find(process);
        if (found == mPrograms.end())
            return;
        CRunningProgram& program = *found->second;
        std::lock_guard programGuard(program.lock);
        if (!program.isReaped)
            kill(program.pid, SIGTERM);
    }

private:
    std::mutex mLock;
    uint64_t mLastProcess = 0;
    std::map<uint64_t, std::unique_ptr<CRunningProgram>> mPrograms;
};

} // namespace

const char* dialogProgramName(EDialogProgram program)
{
    switch (program) {
    case EDialogProgram::zenity:
        return "zenity";
    case EDialogProgram::kdialog:
        return "kdialog";
    case EDialogProgram::none:
        break;
    }
    return "";
}

void setDisplayUnreachable(bool isUnreachable)
{
    gIsDisplayUnreachable.store(isUnreachable);
}

bool isDisplayUnreachable()
{
    return gIsDisplayUnreachable.load();
}

bool hasReachableDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display && !isDisplayUnreachable();
}

bool findProgramOnPath(const char* name, std::string& path)
{
    const auto isProgram = [](const std::string& candidate) {
        struct stat status = {};
        return stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0;
    };
    if (name && std::strchr(name, '/')) {
        if (!isProgram(name))
            return false;
        path = name;
        return true;
    }
    const char* folders = std::getenv("PATH");
    if (!folders || !name || !*name)
        return false;
    for (const char* start = folders;; ++start) {
        const char* end = start;
        while (*end && *end != ':')
            ++end;
        // An empty entry is the current folder, as for the shell.
        std::string candidate = end == start ? std::string(".") : std::string(start, end);
        candidate += '/';
        candidate += name;
        if (isProgram(candidate)) {
            path = candidate;
            return true;
        }
        if (!*end)
            return false;
        start = end;
    }
}

template <>
IDialogPrograms& CServiceSlot<IDialogPrograms>::realBackend() noexcept
{
    static CDialogProgramsPosix programs;
    return programs;
}

} // namespace qlx
