// The library's own threads carry an alternate signal stack: the program's crash handler still runs
// on one of them after its stack overflowed.
#include "resampler/CDSPSignalStack.h"

#include "support/StackOverflow.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ztv {
namespace {

using testsupport::overflowTheStack;

TEST(SignalStack, ACrashHandlerRunsAfterAStackOverflowOnAThreadWithOne)
{
    constexpr int handledExitCode = 42;
    for (const bool hasSignalStack : {false, true}) {
        SCOPED_TRACE(hasSignalStack ? "with a signal stack" : "without");
#if defined(__SANITIZE_ADDRESS__)
        if (!hasSignalStack)
            continue; // the address sanitizer gives every thread an alternate stack of its own
#endif
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sigaction action = {};
            action.sa_handler = [](int) { _exit(handledExitCode); };
            action.sa_flags = SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(SIGSEGV, &action, nullptr);
            std::thread([hasSignalStack] {
                if (hasSignalStack) {
                    const CDSPSignalStack signalStack;
                    overflowTheStack(0);
                } else {
                    overflowTheStack(0);
                }
            }).join();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (hasSignalStack) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), handledExitCode);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        }
    }
}

} // namespace
} // namespace ztv
