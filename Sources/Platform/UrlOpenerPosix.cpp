// The URL opener on Linux: posix_spawnp of xdg-open with an argument vector (never a shell) and
// standard input from /dev/null. xdg-open may wait for the browser to end, so a detached thread
// of its own reaps each child and the caller never waits.
#include "Platform/UrlOpener.h"

#include "Platform/CrashSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qlx {

namespace {

class CXdgUrlOpener final : public IUrlOpener {
public:
    int openUrl(const std::string& address) override
    {
        if (address.empty() || address[0] == '-')
            return EINVAL;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The child starts with no signal blocked, whatever the calling thread has.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t noSignals;
        sigemptyset(&noSignals);
        posix_spawnattr_setsigmask(&attributes, &noSignals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        char program[] = "xdg-open";
        char* argv[] = {program, const_cast<char*>(address.c_str()), nullptr};
        pid_t pid = -1;
        const int error = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            return error;
        std::thread([pid] {
            const CThreadCrashStack crashStack;
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
};

} // namespace

template <>
IUrlOpener& CServiceSlot<IUrlOpener>::realBackend() noexcept
{
    static CXdgUrlOpener opener;
    return opener;
}

} // namespace qlx
