// The message loop of the layer: posted messages and their order, handles that are gone, the quit
// message, system timers (priority below posted messages, coalescing, kill) and the input seam.
#include "Platform/MessageLoop.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qlx {
namespace {

constexpr uint32_t kTestMessage = WM_USER + 1;
constexpr uint32_t kQuitRequest = WM_USER + 2; // the procedure posts the quit message

// What a handle's procedure saw, kept in the handle's user-data slot.
struct Received {
    // Both vectors grow by one entry for each message, so equal indexes belong to the same
    // message.
    std::vector<intptr_t> lParams;
    std::vector<uint32_t> messages;
};

// The result is lParam + 1 so that a test can tell that dispatchMessage hands it back. The user
// data must point to a Received before the first dispatch, as it is used without a null check.
intptr_t recordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto* received = static_cast<Received*>(getWindowUserData(window));
    received->messages.push_back(message);
    received->lParams.push_back(lParam);
    if (message == kQuitRequest)
        postQuitMessage(static_cast<int>(wParam));
    return lParam + 1;
}

// A handle of the calling thread that records into received, destroyed with the fixture.
class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(createMessageWindow(recordingProc, window), 0);
        // Set before drain, which may already dispatch to this procedure.
        setWindowUserData(window, &received);
        drain();
    }
    void TearDown() override
    {
        // Destroyed first, so that what still waits for this handle is dropped by the drain
        // without reaching received, and the next test finds an empty queue.
        destroyWindow(window);
        drain();
    }

    // Takes and dispatches whatever is there without waiting; the messages taken.
    std::vector<CWindowMessage> drain()
    {
        std::vector<CWindowMessage> taken;
        CWindowMessage message;
        // Asks again after each dispatch, so messages that a procedure or callback posts meanwhile
        // are taken too.
        while (peekMessage(message)) {
            taken.push_back(message);
            dispatchMessage(message);
        }
        return taken;
    }

    // Runs the loop until the quit message; its exit code.
    int runUntilQuit()
    {
        CWindowMessage message;
        int result;
        // A positive result is a message and 0 is the quit message. A negative one also ends the
        // loop, and the check below reports it. The exit code travels in the quit message's
        // wParam.
        while ((result = getMessage(message)) > 0)
            dispatchMessage(message);
        EXPECT_EQ(result, 0);
        return static_cast<int>(message.wParam);
    }

    WindowHandle window = WindowHandle::none;
    Received received;
};

TEST_F(MessageLoop, PostedMessagesRunInOrderOnlyWhenDispatched)
{
    // A negative and a large value show that lParam arrives with its sign and size intact.
    for (intptr_t value : {7, -3, 1 << 30})
        ASSERT_EQ(postMessage(window, kTestMessage, 0, value), 0);
    EXPECT_TRUE(received.lParams.empty()) << "posting never runs the procedure";

    CWindowMessage message;
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, kTestMessage);
    // The first value posted was 7, and the procedure returns 7 + 1. The peek has removed that
    // message, so drain finds the other two.
    EXPECT_EQ(dispatchMessage(message), 8) << "dispatch returns the procedure's result";
    drain();
    EXPECT_EQ(received.lParams, (std::vector<intptr_t>{7, -3, 1 << 30}));
    EXPECT_FALSE(peekMessage(message));
}

TEST_F(MessageLoop, DestroyedHandleRefusesPostsAndDropsWhatWaits)
{
    WindowHandle other = WindowHandle::none;
    ASSERT_EQ(createMessageWindow(recordingProc, other), 0);
    EXPECT_NE(other, window);
    Received otherReceived;
    // Gives the procedure a place to record, so that a wrongly delivered message would be seen in
    // otherReceived.
    setWindowUserData(other, &otherReceived);
    ASSERT_EQ(postMessage(other, kTestMessage, 0, 1), 0);
    destroyWindow(other);

    EXPECT_EQ(postMessage(other, kTestMessage, 0, 2), EBADF);
    EXPECT_EQ(postMessage(WindowHandle::none, kTestMessage, 0, 3), EBADF);
    EXPECT_EQ(getWindowUserData(other), nullptr);
    const std::vector<CWindowMessage> taken = drain();
    EXPECT_EQ(taken.size(), 1u) << "the message posted before the destruction still comes up";
    EXPECT_TRUE(otherReceived.lParams.empty()) << "but reaches no procedure";

    WindowHandle newer = WindowHandle::none;
    // Created after other is gone, when a reused value would be most likely to appear. A stale
    // handle must not come to address a newer window.
    ASSERT_EQ(createMessageWindow(recordingProc, newer), 0);
    EXPECT_NE(newer, other) << "handle values are never reused";
    destroyWindow(newer);
}

TEST_F(MessageLoop, QuitComesAfterThePostedMessagesAndBeforeTimers)
{
    const uintptr_t timer = setSystemTimer(1, [](uintptr_t) {});
    ASSERT_NE(timer, 0u);
    // Ten periods of the timer pass, so its tick is due before anything is posted, and yet it must
    // come up last.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(postMessage(window, kTestMessage, 0, 1), 0);
    postQuitMessage(42);
    // Posted after the quit request but still delivered before it: quitting waits until the posted
    // messages are used up.
    ASSERT_EQ(postMessage(window, kTestMessage, 0, 2), 0);

    CWindowMessage message;
    ASSERT_EQ(getMessage(message), 1);
    EXPECT_EQ(message.lParam, 1);
    ASSERT_EQ(getMessage(message), 1);
    EXPECT_EQ(message.lParam, 2);
    ASSERT_EQ(getMessage(message), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 42u);
    ASSERT_EQ(getMessage(message), 1) << "the quit message is taken once";
    EXPECT_EQ(message.message, WM_TIMER);
    // Timers outlive the test body unless killed, and a leftover tick would turn up in a later
    // test's queue.
    EXPECT_TRUE(killSystemTimer(timer));
}

// A job thread posts while the loop of the test's thread waits; each message arrives once, in
// the order posted, and the last one ends the loop.
TEST_F(MessageLoop, MessagesOfAnotherThreadWakeTheWaitingLoop)
{
    constexpr int kCount = 1000;
    std::thread poster([this] {
        for (int index = 0; index < kCount; ++index) {
            if (index % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // let the loop fall asleep
            ASSERT_EQ(postMessage(window, kTestMessage, 0, index), 0);
        }
        // Continues the count, so the values run from 0 to 1000, 1001 in all. The 5 in wParam
        // becomes the loop's exit code.
        ASSERT_EQ(postMessage(window, kQuitRequest, 5, kCount), 0);
    });
    // The loop must run before the join, on this thread, since the window was created here.
    EXPECT_EQ(runUntilQuit(), 5);
    poster.join();
    ASSERT_EQ(received.lParams.size(), size_t(kCount + 1));
    for (int index = 0; index <= kCount; ++index)
        ASSERT_EQ(received.lParams[index], index);
}

// The timer callbacks capture nothing, so their count lives outside the tests. Each test that uses
// it resets it first.
int gTicks = 0;

TEST_F(MessageLoop, SystemTimerTicksRepeatedlyUntilKilled)
{
    gTicks = 0;
    // Static so that the callback can read it without a capture. It is assigned in a separate
    // statement because a static's initializer would run only once, even if the test is repeated
    // in one process.
    static uintptr_t timer;
    timer = setSystemTimer(5, [](uintptr_t timerId) {
        EXPECT_EQ(timerId, timer);
        if (++gTicks == 3) {
            EXPECT_TRUE(killSystemTimer(timerId)) << "a callback may kill its own timer";
            postQuitMessage(0);
        }
    });
    ASSERT_NE(timer, 0u);
    const auto start = std::chrono::steady_clock::now();
    runUntilQuit();
    EXPECT_EQ(gTicks, 3);
    // Three periods of 5 ms make 15; one less is asked because start is read only after the timer
    // was set.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(14)) << "one period between ticks";
    EXPECT_FALSE(killSystemTimer(timer));
    // Time for three more periods, so a timer that survived its kill would leave a tick for drain
    // to find.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_TRUE(drain().empty());
}

TEST_F(MessageLoop, TimerWaitsBehindPostedMessagesAndLateTicksCoalesce)
{
    gTicks = 0;
    const uintptr_t timer = setSystemTimer(50, [](uintptr_t) { ++gTicks; });
    std::this_thread::sleep_for(std::chrono::milliseconds(220)); // four periods missed
    for (intptr_t value = 0; value < 3; ++value)
        ASSERT_EQ(postMessage(window, kTestMessage, 0, value), 0);

    const std::vector<CWindowMessage> taken = drain();
    ASSERT_EQ(taken.size(), 4u) << "a late timer comes up once, not once per missed period";
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(taken[index].message, kTestMessage);
    EXPECT_EQ(taken[3].message, WM_TIMER);
    // A tick belongs to no window; its wParam holds the timer's id, and dispatching it runs the
    // callback, which is why gTicks is 1 after the drain.
    EXPECT_EQ(taken[3].window, WindowHandle::none);
    EXPECT_EQ(taken[3].wParam, timer);
    EXPECT_EQ(gTicks, 1);
    EXPECT_TRUE(killSystemTimer(timer));
}

TEST_F(MessageLoop, KilledTimerDoesNotRunATickAlreadyTaken)
{
    gTicks = 0;
    const uintptr_t timer = setSystemTimer(1, [](uintptr_t) { ++gTicks; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CWindowMessage message;
    ASSERT_TRUE(peekMessage(message));
    ASSERT_EQ(message.message, WM_TIMER);
    // Killed between taking and dispatching: the message is already out of the queue, so it is the
    // dispatch that must notice that the timer is gone.
    EXPECT_TRUE(killSystemTimer(timer));
    dispatchMessage(message);
    EXPECT_EQ(gTicks, 0);
}

// The seam for a display connection: readable input wakes the loop, whose procedure turns it into
// a posted message.
TEST_F(MessageLoop, InputSourceWakesTheLoopAndPostsItsMessages)
{
    int pipeEnds[2];
    // Non-blocking, so that the callback's read loop ends once the pipe is empty instead of
    // hanging the message loop.
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
    struct Source {
        int descriptor;
        WindowHandle window;
    } source{pipeEnds[0], window};
    setLoopInputSource(
        pipeEnds[0],
        [](void* context) {
            auto* input = static_cast<Source*>(context);
            char byte;
            // Reads until nothing is left and posts one message for each byte, with the byte as
            // lParam and 9 as the later exit code.
            while (::read(input->descriptor, &byte, 1) == 1)
                EXPECT_EQ(postMessage(input->window, kQuitRequest, 9, byte), 0);
        },
        &source);
    std::thread writer([&] {
        // Gives the loop time to go to sleep first, so that the input has to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    });
    EXPECT_EQ(runUntilQuit(), 9);
    writer.join();
    EXPECT_EQ(received.lParams, (std::vector<intptr_t>{'x'}));
    // Unregistered before the descriptors close and source goes out of scope, as the loop would
    // otherwise keep using both.
    setLoopInputSource(-1, nullptr, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// The requests to end, in a child of their own (the signal actions are the process's): a signal
// taken by another thread, or the display's request, runs the procedure from the watching thread's
// loop, which here ends it with the request in its exit code.
TEST(EndRequests, ASignalOrTheDisplaysRequestRunsTheProcedureFromTheWatchingLoop)
{
    // Static because the procedure captures nothing. After the fork the child changes its own
    // copies, so its exit code is the only result that the parent gets.
    static pthread_t watchingThread;
    static bool isOnWatchingThread = false;
    for (const int request : {SIGTERM, SIGINT, SIGHUP, 0}) {
        SCOPED_TRACE(request);
        int ready[2];
        // Lets the child report that its procedure is in place. A signal sent earlier could meet
        // the default action and kill it.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            watchingThread = pthread_self();
            const int watched = watchEndRequests([](int signalNumber) {
                isOnWatchingThread = pthread_equal(pthread_self(), watchingThread);
                // SIGTERM (15) gives 55, SIGINT (2) 42, SIGHUP (1) 41 and the display's request
                // (0) 40. None of them equals 1, the code for a procedure that never ran or ran on
                // the wrong thread.
                postQuitMessage(40 + signalNumber);
            });
            // The signal goes to the other thread, whose handler only notes it.
            sigset_t ending;
            sigemptyset(&ending);
            for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
                sigaddset(&ending, signalNumber);
            // Blocked before the thread starts, which inherits the mask and then unblocks the
            // signals for itself. A signal that comes in between stays pending and isn't lost.
            pthread_sigmask(SIG_BLOCK, &ending, nullptr);
            std::thread other([request, ending] {
                pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
                if (request == 0)
                    requestProgramEnd(0);
                // The thread must stay alive to take a signal that may come at any time; _exit
                // ends it with the child.
                for (;;)
                    ::pause();
            });
            other.detach();
            [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
            CWindowMessage message;
            // Skipped if the watch could not be set up; the child then exits with 1.
            while (watched == 0 && getMessage(message) == 1)
                dispatchMessage(message);
            ::_exit(isOnWatchingThread ? int(message.wParam) : 1);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and fails the test instead of waiting forever.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // For request 0 the child's other thread makes the request itself; kill with signal 0
        // would send nothing.
        if (request != 0) {
            ASSERT_EQ(::kill(child, request), 0);
        }
        int status = 0;
        bool isReaped = false;
        // Polls for at most 500 steps of 20 ms, about 10 seconds, so that a child stuck in its
        // loop can't hang the whole run. After that it is killed and reaped, and the next request
        // is still tried.
        for (int step = 0; step < 500 && !(isReaped = ::waitpid(child, &status, WNOHANG) == child); ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!isReaped) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the child did not end";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 40 + request);
    }
}

} // namespace
} // namespace qlx
