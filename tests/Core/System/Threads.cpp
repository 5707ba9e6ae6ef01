// CThread and the worker pool: starting and stopping, names, the floating-point control word of
// new threads, how a body's error is reported, reuse of persistent threads across passes, and how
// job errors come back.
#include "Core/Errors/CErrorChain.h"
#include "Core/System/CThread.h"
#include "Core/System/CWorkerThread.h"
#include "Core/System/CWorkerThreadPool.h"
#include "Core/Errors/CrashReport.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/FloatControl.h"

#include "support/DebugLogRecorder.h"
#include "support/FakeDialogPrograms.h"
#include "support/StreamTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qlx {
namespace {

using streamtest::takeLines;
using streamtest::takeMessage;

// Runs until stopped, counting its wake-ups; records what its thread started with.
class CWaitingThread : public CThread {
public:
    explicit CWaitingThread(const char* name, CErrorChain* errorToReturn = nullptr)
        : CThread(name), mErrorToReturn(errorToReturn)
    {
    }
    ~CWaitingThread() override
    {
        stopThread();
        discardError(mErrorToReturn);
    }

    std::atomic<int> startCount{0};
    std::atomic<std::uint32_t> controlWord{0};

private:
    CErrorChain* run() override
    {
        controlWord = getFloatControlWord();
        ++startCount;
        while (!isStopRequested())
            getWakeUpEvent().wait();
        return std::exchange(mErrorToReturn, nullptr);
    }

    CErrorChain* mErrorToReturn;
};

TEST(Threads, StartTwiceFailsStopThenStartsAnew)
{
    CWaitingThread thread("twice");
    thread.stopThread(); // never started: nothing
    ASSERT_EQ(takeMessage(thread.runThread()), "");
    EXPECT_EQ(takeMessage(thread.runThread()), "Thread is already running.");
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(CThread::findThreadName(thread.getThreadId()).toUtf8(), "twice");

    const std::uint32_t firstId = thread.getThreadId();
    thread.stopThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.startCount, 1);
    EXPECT_TRUE(CThread::findThreadName(firstId).isEmpty());

    // The stop flag is cleared for the new run, so the body waits again instead of ending.
    ASSERT_EQ(takeMessage(thread.runThread()), "");
    thread.stopThread();
    EXPECT_EQ(thread.startCount, 2);
}

TEST(Threads, StartWithTheDefaultControlWordWhateverTheCreatorRuns)
{
    const std::uint32_t saved = getFloatControlWord();
    enableFlushDenormals();
    CWaitingThread thread("ftz-creator");
    ASSERT_EQ(takeMessage(thread.runThread()), "");
    thread.stopThread();
    setFloatControlWord(saved);
    EXPECT_EQ(thread.controlWord, kDefaultFloatControlWord);
}

TEST(Threads, AnErrorOfTheBodyIsLoggedAndShownInTheErrorWindow)
{
    testsupport::DebugLogRecorder log;
    test::CFakeDialogPrograms dialogs;
    CScopedService<IDialogPrograms> scoped(dialogs);
    {
        CWaitingThread thread("failing", QLX_ERROR("@qlxstr_Test_body_Failed Body failed %1.", 7));
        ASSERT_EQ(takeMessage(thread.runThread()), "");
    }
    const std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Body failed 7.");
    ASSERT_EQ(dialogs.commands.size(), 1u);
    EXPECT_EQ(dialogs.commands[0].input.rfind(std::string(kErrorReportGeneralText) + "\n\nBody failed 7.\r\n", 0), 0u)
        << dialogs.commands[0].input;
}

// A job that records the thread it ran on, may wait for a gate to open, and may fail.
class CProbeJob : public CWorkerThread {
public:
    struct Options {
        std::atomic<std::uint32_t>* ranOn = nullptr;
        std::atomic<int>* doneCount = nullptr;
        const std::atomic<bool>* gate = nullptr;
        const char* failure = nullptr;
    };
    explicit CProbeJob(Options options) : mOptions(options) {}

    CErrorChain* run() override
    {
        if (mOptions.ranOn)
            *mOptions.ranOn = currentThreadId();
        while (mOptions.gate && !*mOptions.gate)
            std::this_thread::yield();
        if (mOptions.doneCount)
            mOptions.doneCount->fetch_add(1);
        return mOptions.failure ? QLX_ERROR("@qlxstr_Test_job_Failed Job %1 failed.", mOptions.failure) : nullptr;
    }

private:
    Options mOptions;
};

TEST(WorkerThreadPool, PersistentThreadsAreMadeOnceAndReusedLastReturnedFirst)
{
    CWorkerThreadPool::destroyFreeThreads();
    ASSERT_EQ(CWorkerThreadPool::countFreeThreads(), 0);

    std::atomic<std::uint32_t> first{0}, second{0};
    {
        CWorkerThreadPool pool;
        ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.ranOn = &first}))), "");
        ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.ranOn = &second}))), "");
        pool.startJobs();
        ASSERT_EQ(takeMessage(pool.waitJobs(true)), "");
        EXPECT_NE(first, second);
        EXPECT_EQ(CThread::findThreadName(first).toUtf8(), "worker-thread");
        EXPECT_EQ(CThread::findThreadName(second).toUtf8(), "worker-thread");
        pool.releaseThreads();
        EXPECT_EQ(pool.getThreadCount(), 0);
    }
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 2);

    std::atomic<std::uint32_t> reused{0};
    {
        CWorkerThreadPool pool;
        ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.ranOn = &reused}))), "");
        EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 1); // none made
        pool.startJobs();
        ASSERT_EQ(takeMessage(pool.waitJobs(true)), "");
        // The pool's destructor gives the thread back.
    }
    EXPECT_EQ(reused, second);
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 2);

    CWorkerThreadPool::destroyFreeThreads();
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), 0);
    EXPECT_TRUE(CThread::findThreadName(second).isEmpty()); // stopped and joined
}

TEST(WorkerThreadPool, TheFirstErrorInJobOrderIsReturnedAtOnceAndTheRestLoggedOnce)
{
    testsupport::DebugLogRecorder log;
    std::atomic<bool> gate{false};
    CWorkerThreadPool pool;
    ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({}))), "");
    ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.failure = "one"}))), "");
    ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.gate = &gate, .failure = "two"}))), "");
    pool.startJobs();
    // "two" is still running: the wait returns "one" without waiting for it.
    const std::vector<std::string> returned = takeLines(pool.waitJobs(true));
    gate = true;
    ASSERT_EQ(returned.size(), 3u);
    EXPECT_EQ(returned[0], "Job one failed.");
    EXPECT_NE(returned[2].find("Core/System/CWorkerThreadPool( "), std::string::npos);

    // Releasing waits for "two" and logs its error; "one" was taken and is not logged again.
    pool.releaseThreads();
    const std::vector<std::string> logged = log.take();
    ASSERT_EQ(logged.size(), 2u) << (logged.empty() ? "" : logged[0]);
    EXPECT_EQ(logged[0], "Job two failed.");
}

TEST(WorkerThreadPool, ManyShortPassesLoseNoWakeUp)
{
    // The waiting pass sleeps on the pool event; a lost signal would hang here.
    std::atomic<int> doneCount{0};
    constexpr int kPassCount = 300;
    constexpr int kJobCount = 4;
    for (int pass = 0; pass < kPassCount; ++pass) {
        CWorkerThreadPool pool;
        for (int job = 0; job < kJobCount; ++job)
            ASSERT_EQ(takeMessage(pool.addJob(new CProbeJob({.doneCount = &doneCount}))), "");
        pool.startJobs();
        ASSERT_EQ(takeMessage(pool.waitJobs(true)), "");
        ASSERT_EQ(doneCount, (pass + 1) * kJobCount);
        pool.releaseThreads();
    }
    EXPECT_EQ(CWorkerThreadPool::countFreeThreads(), kJobCount);
}

} // namespace
} // namespace qlx
