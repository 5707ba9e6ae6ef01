// A display connection that no longer takes requests: the write that finds it gone fails inside
// Xlib, which takes it as the lost connection, and the process goes on to end as it asks instead
// of being ended by the broken pipe's signal. In a child of its own, whose connection alone is cut.
#include "Platform/DisplayConnection.h"
#include "XvfbServer.h"

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlx::test {
namespace {

TEST(LostDisplay, AWriteToADisplayGoneFailsWithoutEndingTheProcess)
{
    CXvfbServer server;
    ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60); // a child that hangs ends, and fails the test
        // The default action, unblocked, whatever the test runner set up.
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
        if (CDisplayConnection::open(server.displayName().c_str()).isFailure())
            ::_exit(2);
        CDisplayConnection* connection = CDisplayConnection::current();
        // The connection becomes a socket whose other end takes nothing more but stays open: no end
        // of input tells Xlib first (a server gone may be seen either way), only the next write
        // learns of it, and deterministically.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 || ::shutdown(ends[1], SHUT_RD) != 0 ||
            ::dup2(ends[0], ConnectionNumber(static_cast<Display*>(connection->nativeDisplay()))) < 0)
            ::_exit(3);
        connection->hasWindowManager(); // a round trip: its request is written at once
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace qlx::test
