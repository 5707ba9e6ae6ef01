// Stops a process a test started (a display server, a window manager) by its pid and waits for
// it; the pid becomes -1. Nothing for a pid of 0 or less.
#pragma once

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace qlx::test {

inline void stopChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

} // namespace qlx::test
