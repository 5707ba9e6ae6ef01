// The job scheduler on fake jobs: real threads through CProcessorBase whose conversion waits until
// the test ends it, and a window object on the test's thread (playing the user-interface thread)
// that hands the jobs' events to the scheduler and records what the scheduler asks of it.
#include "Apps/zentrova/Scheduler/CJobScheduler.h"
#include "Apps/zentrova/Scheduler/CJobSchedulerHost.h"
#include "Apps/zentrova/Scheduler/TotalProgress.h"
#include "Core/System/ProcessValues.h"

#include "Apps/zentrova/FakeJobs.h"

#include "support/EventTestSupport.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace qlx;
using eventtest::pumpMessages;
using eventtest::takeFirstLine;
using testsupport::takeAllLines;
using eventtest::text;
using apptest::CFakeJob;
using apptest::FakeJobControl;

// One question popup as the scheduler asked for it. The texts are copied into strings of the
// test's own, so a record stays comparable after the question it came from is answered and gone.
struct Popup {
    std::string tagAttribute;
    std::int32_t processId;
    std::string title;
    std::string message;
};

// The process-manager window's side, without a view.
class CSchedulerWindow : public CObject, public CJobSchedulerHost {
public:
    // The three events a job sends to its window. Handlers run only when the test thread pumps its
    // queue, so nothing a job reports reaches the scheduler between two pumps.
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CSchedulerWindow::onFinished>("process-finished");
        table.addEvent<&CSchedulerWindow::onCancelled>("process-cancelled");
        table.addEvent<&CSchedulerWindow::onQuestion>("process-question");
    }

    // The jobs were created with this window as the receiver of their events, so they are stopped
    // while it still exists and the base release comes last. A window that never got a scheduler
    // has nothing to stop.
    void release() override
    {
        if (scheduler)
            scheduler->stopJobs();
        CObject::release();
    }

    // A null result plays the failed allocation that the scheduler has to turn into an error of
    // its own.
    CProcessorBase* createProcessor(const CProcessorParams& task) override
    {
        return isOutOfMemory ? nullptr : new CFakeJob(task, this);
    }
    CErrorChain* closeWindow() override
    {
        // Counted rather than flagged, so that a test comparing with 1 also notices a second
        // request to close.
        ++closeCount;
        return nullptr;
    }
    CErrorChain* showPauseTitle(const char* title) override
    {
        pauseTitle = title;
        return nullptr;
    }
    CErrorChain* openQuestionPopup(const char* tagAttribute, const CProcessQuestion& question) override
    {
        // Fails before anything is recorded, so popups holds just the questions that were really
        // shown. The tag takes the place of %1 in the message, which is how a test can tell which
        // popup was tried.
        if (isPopupBroken)
            return QLX_ERROR("@qlxstr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.", tagAttribute);
        popups.push_back({tagAttribute, question.processId, text(question.title), text(question.message)});
        return nullptr;
    }
    void showError(CErrorChain* error) override { shownErrors.push_back(takeFirstLine(error)); }

    // Empty until makeScheduler builds it, because it needs the finished window as its host. The
    // event handlers and runningIds use it without a check, so no job may exist before that.
    std::optional<CJobScheduler> scheduler;
    bool isOutOfMemory = false;
    bool isPopupBroken = false;
    int closeCount = 0;
    std::string pauseTitle;
    std::vector<Popup> popups;
    std::vector<std::string> shownErrors;
    std::vector<std::string> reports; // "finished:3", "cancelled:2" as they arrive

private:
    CErrorChain* onFinished(CAttrMap& parameters) { return onEnded(parameters, true); }
    CErrorChain* onCancelled(CAttrMap& parameters) { return onEnded(parameters, false); }
    // Writes the report down before passing it on. A report the scheduler ignores, such as one
    // from a job already stopped, therefore still shows up in reports.
    CErrorChain* onEnded(CAttrMap& parameters, bool isFinished)
    {
        const std::int32_t processId = parameters.valueFor("process-id").getInt();
        reports.push_back((isFinished ? "finished:" : "cancelled:") + std::to_string(processId));
        return scheduler->onJobEnded(processId, isFinished);
    }
    // Hands over the process id with the question, since the scheduler finds the asking job by
    // that id and drops the question if no such job runs.
    CErrorChain* onQuestion(CAttrMap& parameters)
    {
        return scheduler->onQuestion(parameters.valueFor("process-id").getInt(),
                                     parameters.valueFor("is-error").getBool(), parameters.valueFor("title").getText(),
                                     parameters.valueFor("message").getText());
    }
};

// Ties the pieces of a test together: control decides when and how each fake job ends, the window
// receives the resulting events, and pumpUntil delivers them on the test thread. A test starts the
// scheduler, waits for the jobs it expects, ends them through control and pumps until the effect
// is seen.
class JobScheduler : public eventtest::EventFixture {
protected:
    void SetUp() override
    {
        EventFixture::SetUp();
        // The creator must be known under this name before add asks for it below. The cast there
        // is right only because this name builds a CSchedulerWindow.
        objecttest::ensureCreator("test:scheduler-window", createObject<CSchedulerWindow>,
                                  CSchedulerWindow::registerHandlers);
        // Fake jobs find their control through this static pointer, so it has to be set before the
        // first job is created.
        FakeJobControl::current = &control;
        window = static_cast<CSchedulerWindow*>(add(ui, "process-manager", "test:scheduler-window"));
    }
    void TearDown() override
    {
        EventFixture::TearDown();
        // Cleared after the base teardown, so that whatever still runs during it finds the
        // control, and before the fixture member it points to is destroyed.
        FakeJobControl::current = nullptr;
    }

    // taskCount tasks numbered 0 up, as a batch builds them, and a scheduler of jobLimit.
    CJobScheduler& makeScheduler(int taskCount, int jobLimit)
    {
        // The reference stays good until the next emplace or the end of the window, whichever
        // comes first.
        CJobScheduler& scheduler = window->scheduler.emplace(*window, jobLimit);
        for (int index = 0; index < taskCount; ++index) {
            CProcessorParams* task = scheduler.getTasks().addNew();
            task->processId = index;
            task->inputFile = ("/in/" + std::to_string(index) + ".wav").c_str();
        }
        // Decides whether an error popup offers to continue: with one task there is nothing to go
        // on to.
        scheduler.setSeveralTasks(taskCount > 1);
        return scheduler;
    }
    // Pumps the test thread's queue until done holds; fails after 10 s.
    template <class Condition>
    bool pumpUntil(Condition done)
    {
        // A steady clock keeps the limit at ten seconds even if the system time is changed
        // meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            pumpMessages();
            // Checked after the pump and before the deadline, so a condition met by the last
            // events still counts as success.
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits for the exact list, order included. If a job too many starts, the lists never match
    // again and the wait runs into its time limit.
    bool startedAre(const std::vector<std::int32_t>& expected)
    {
        return pumpUntil([&] { return control.started() == expected; });
    }
    // The ids in the order of the scheduler's job list: a job that ends leaves a gap that closes,
    // and a new one goes to the end, as {3, 2} becomes {2, 1}.
    std::vector<std::int32_t> runningIds() const
    {
        std::vector<std::int32_t> ids;
        for (const CProcessJob* job : window->scheduler->getJobs())
            ids.push_back(job->processId);
        return ids;
    }

    FakeJobControl control;
    CSchedulerWindow* window = nullptr;
};

TEST_F(JobScheduler, StartsTheLastTaskFirstAndNeverMoreThanTheLimit)
{
    CJobScheduler& scheduler = makeScheduler(4, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    EXPECT_EQ(runningIds(), (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(scheduler.getTotalCount(), 4);
    // The job list fills at once, but the threads begin in their own time. Waiting for both makes
    // sure the first job is ended while the second is running.
    ASSERT_TRUE(startedAre({3, 2}));
    control.end(3, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(startedAre({3, 2, 1}));
    EXPECT_EQ(runningIds(), (std::vector<std::int32_t>{2, 1}));
    // Job 0 has not started yet when its end is ordered. The control keeps the order, and the job
    // follows it once it runs.
    for (const std::int32_t id : {2, 1, 0})
        control.end(id, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(pumpUntil([&] { return window->closeCount == 1; }));
    EXPECT_EQ(control.started(), (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(control.peakRunning(), 2);
    EXPECT_EQ(scheduler.getFinishedCount(), 4);
    EXPECT_TRUE(scheduler.getJobs().isEmpty());
    EXPECT_EQ(window->pauseTitle, "Pause");
}

// In the program the limit is the processor count: under "taskset -c 0-1" it is 2.
TEST_F(JobScheduler, RunsAsManyJobsAsProcessorsAtMost)
{
    // Two tasks more than the limit leave work for a second round, so a scheduler that ignored the
    // limit would show a higher peak. With two processors that is four tasks, at most two of them
    // running.
    const int limit = processorCount();
    CJobScheduler& scheduler = makeScheduler(limit + 2, limit);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    EXPECT_EQ(scheduler.getJobs().count(), limit);
    // Ended before every thread of the first round runs, one job could finish before another began.
    ASSERT_TRUE(pumpUntil([&] { return control.started().size() == std::size_t(limit); }));
    for (int id = 0; id < limit + 2; ++id)
        control.end(id, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(pumpUntil([&] { return window->closeCount == 1; }));
    EXPECT_EQ(control.peakRunning(), limit);
    EXPECT_EQ(scheduler.getFinishedCount(), limit + 2);
}

TEST_F(JobScheduler, AnEmptyListClosesTheWindowAtOnce)
{
    CJobScheduler& scheduler = makeScheduler(0, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    // No event is pumped before this check: with neither tasks nor jobs, the starting pass itself
    // asks the window to close.
    EXPECT_EQ(window->closeCount, 1);
    EXPECT_TRUE(control.started().empty());
}

TEST_F(JobScheduler, PauseReachesEveryJobAndJobsStartedMeanwhile)
{
    // Three tasks for two places, so that one job is left to start during the pause.
    CJobScheduler& scheduler = makeScheduler(3, 2);
    // Before any job runs the button shows the toggle, and the first pass sets it back.
    ASSERT_EQ(takeAllLines(scheduler.setPaused(true)), "");
    EXPECT_EQ(window->pauseTitle, "Resume");
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    EXPECT_EQ(window->pauseTitle, "Pause");

    ASSERT_EQ(takeAllLines(scheduler.setPaused(true)), "");
    EXPECT_EQ(window->pauseTitle, "Resume");
    for (const CProcessJob* job : scheduler.getJobs())
        EXPECT_TRUE(job->processor->isPaused()) << job->processId;
    // Ending a job in the pause frees its place, and task 0 takes it: pausing holds the
    // conversions, not the scheduling.
    control.end(2, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(startedAre({2, 1, 0}));
    EXPECT_EQ(runningIds(), (std::vector<std::int32_t>{1, 0}));
    for (const CProcessJob* job : scheduler.getJobs())
        EXPECT_TRUE(job->processor->isPaused()) << "started while the others are paused: " << job->processId;
    EXPECT_EQ(window->pauseTitle, "Resume");

    // The same call with true now lifts the pause, because setPaused switches over when the jobs
    // are already paused.
    ASSERT_EQ(takeAllLines(scheduler.setPaused(true)), "");
    EXPECT_EQ(window->pauseTitle, "Pause");
    for (const CProcessJob* job : scheduler.getJobs())
        EXPECT_FALSE(job->processor->isPaused()) << job->processId;
}

// A paused job still finishes the blocks under way: when it was the only one running, the job
// started after it is held all the same.
TEST_F(JobScheduler, APauseOutlastsTheLastPausedJobEnding)
{
    // With one place there is a moment when no job is left to copy the paused state from, so the
    // scheduler has to remember it apart from its jobs.
    CJobScheduler& scheduler = makeScheduler(2, 1);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_EQ(takeAllLines(scheduler.setPaused(true)), "");
    control.end(1, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(startedAre({1, 0}));
    ASSERT_EQ(runningIds(), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(scheduler.getJobs()[0]->processor->isPaused());
    EXPECT_EQ(window->pauseTitle, "Resume");
}

TEST_F(JobScheduler, StoppingEndsEveryJobAndStartsNoOther)
{
    CJobScheduler& scheduler = makeScheduler(4, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({3, 2}));
    // The job list is empty as soon as this returns, although the threads' last events are still
    // on their way to the window.
    scheduler.stopJobs();
    EXPECT_TRUE(scheduler.getJobs().isEmpty());
    EXPECT_EQ(scheduler.getTasks().count(), 2) << "tasks not started stay with the window";
    // The stopped jobs' reports come afterwards and find nothing.
    ASSERT_TRUE(pumpUntil([&] { return window->reports.size() == 2; }));
    EXPECT_EQ(window->reports, (std::vector<std::string>{"cancelled:3", "cancelled:2"}));
    EXPECT_EQ(control.started(), (std::vector<std::int32_t>{3, 2}));
    // Neither late report counts as finished, starts one of the two waiting tasks or closes the
    // window.
    EXPECT_EQ(scheduler.getFinishedCount(), 0);
    EXPECT_EQ(window->closeCount, 0);
}

TEST_F(JobScheduler, AReportOfNoRunningJobChangesNothing)
{
    CJobScheduler& scheduler = makeScheduler(3, 1);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    // No task has the number 7. Were the report taken for the running job's, its place would be
    // freed, task 1 would start and one task instead of two would be left.
    ASSERT_EQ(takeAllLines(scheduler.onJobEnded(7, true)), "");
    EXPECT_EQ(runningIds(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(scheduler.getFinishedCount(), 0);
    EXPECT_EQ(scheduler.getTasks().count(), 2);
}

TEST_F(JobScheduler, FailuresAreAskedOneAtATimeAndHoldNewJobsBack)
{
    // Three tasks for two places: both running jobs can fail while task 0 still waits, which shows
    // whether open questions hold it back.
    CJobScheduler& scheduler = makeScheduler(3, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({2, 1}));
    control.end(2, FakeJobControl::Outcome::fail);
    ASSERT_TRUE(pumpUntil([&] { return window->popups.size() == 1; }));
    control.end(1, FakeJobControl::Outcome::fail);
    // The second question waits while the first is shown: wait till it arrived (its job is asking).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Delivers the second question if it has been posted by now. The scheduler must keep it
    // without opening a popup.
    pumpMessages();
    ASSERT_EQ(window->popups.size(), 1u);
    EXPECT_EQ(window->popups[0].tagAttribute, "process-manager-error-tag") << "several tasks: Continue is offered";
    EXPECT_EQ(window->popups[0].processId, 2);
    EXPECT_EQ(window->popups[0].title, "/in/2.wav");
    EXPECT_NE(window->popups[0].message.find("The input is damaged."), std::string::npos) << window->popups[0].message;

    // "Continue": the failed job ends cancelled; no job starts while the second question waits.
    ASSERT_EQ(takeAllLines(scheduler.onAnswer(2, true)), "");
    // The next popup opens within onAnswer, without another pump, so the user goes straight from
    // one question to the next.
    ASSERT_EQ(window->popups.size(), 2u);
    EXPECT_EQ(window->popups[1].processId, 1);
    ASSERT_TRUE(pumpUntil([&] { return window->reports.size() == 1; }));
    EXPECT_EQ(window->reports[0], "cancelled:2");
    // Job 2 has left a free place and task 0 is waiting, yet only the first two jobs have started,
    // since job 1's question is still open.
    EXPECT_EQ(control.started().size(), 2u);

    ASSERT_EQ(takeAllLines(scheduler.onAnswer(1, true)), "");
    // With the last question answered, the end of job 1 lets the waiting task start.
    ASSERT_TRUE(startedAre({2, 1, 0}));
    control.end(0, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(pumpUntil([&] { return window->closeCount == 1; }));
    EXPECT_EQ(scheduler.getFinishedCount(), 1) << "failed jobs are not counted";
}

TEST_F(JobScheduler, ThePopupFollowsTheTaskCountAndTheKindOfQuestion)
{
    CJobScheduler& scheduler = makeScheduler(1, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({0}));
    // A plain question of a running job, and one of a job that is not running (dropped).
    ASSERT_EQ(takeAllLines(scheduler.onQuestion(0, false, "title", "Overwrite?")), "");
    ASSERT_EQ(takeAllLines(scheduler.onQuestion(5, true, "title", "gone")), "");
    // Only the running job's question was shown. The one for job 5 must not wait in line either,
    // or it would come up after the next answer.
    ASSERT_EQ(window->popups.size(), 1u);
    EXPECT_EQ(window->popups[0].tagAttribute, "process-manager-question-tag");
    // An answer of no running job still lets the next question show.
    ASSERT_EQ(takeAllLines(scheduler.onAnswer(5, true)), "");
    // Job 0 fails while its first question was never answered under its own id. The answer for job
    // 5 has freed the popup all the same, so this one can open.
    control.end(0, FakeJobControl::Outcome::fail);
    ASSERT_TRUE(pumpUntil([&] { return window->popups.size() == 2; }));
    EXPECT_EQ(window->popups[1].tagAttribute, "process-manager-error-no-continue-tag") << "one task: Cancel alone";
    ASSERT_EQ(takeAllLines(scheduler.onAnswer(0, false)), "");
    ASSERT_TRUE(pumpUntil([&] { return window->closeCount == 1; }));
    EXPECT_EQ(window->reports, (std::vector<std::string>{"cancelled:0"}));
}

// A popup that fails to open would leave its job waiting for an answer for ever.
TEST_F(JobScheduler, AQuestionWhosePopupFailsIsDeniedAndItsErrorShown)
{
    CJobScheduler& scheduler = makeScheduler(2, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({1, 0}));
    window->isPopupBroken = true;
    control.end(1, FakeJobControl::Outcome::fail);
    // Nobody answers here: the scheduler itself denies the question, which lets the job end as
    // cancelled.
    ASSERT_TRUE(pumpUntil([&] { return window->reports.size() == 1; })) << "the job was never answered";
    EXPECT_EQ(window->reports[0], "cancelled:1");
    ASSERT_EQ(window->shownErrors.size(), 1u);
    EXPECT_EQ(window->shownErrors[0], "Run-time template 'process-manager-error-tag' does not exist.");
    // Questions are shown again once popups open.
    window->isPopupBroken = false;
    control.end(0, FakeJobControl::Outcome::fail);
    // One popup, not two, because the failed attempt was never recorded.
    ASSERT_TRUE(pumpUntil([&] { return window->popups.size() == 1; }));
    ASSERT_EQ(takeAllLines(scheduler.onAnswer(0, true)), "");
    ASSERT_TRUE(pumpUntil([&] { return window->closeCount == 1; }));
}

// No job object: the pass ends with the error and the task stays for a later pass.
TEST_F(JobScheduler, ANullJobEndsThePassAndKeepsTheTask)
{
    CJobScheduler& scheduler = makeScheduler(2, 2);
    window->isOutOfMemory = true;
    // The error names input 1, the last task, as that is the one a pass tries first.
    EXPECT_EQ(takeFirstLine(scheduler.startProcesses()),
              "Not enough memory to start the conversion of '/in/1.wav'.");
    EXPECT_EQ(scheduler.getTasks().count(), 2);
    EXPECT_TRUE(scheduler.getJobs().isEmpty());
    // No job is running, but the window must not close while tasks are still waiting.
    EXPECT_EQ(window->closeCount, 0);
    window->isOutOfMemory = false;
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({1, 0}));
    // The total is still 2 after the second pass: tasks kept from a failed pass are not counted
    // twice.
    EXPECT_EQ(scheduler.getTotalCount(), 2);
}

TEST_F(JobScheduler, ClosingTheWindowStopsTheJobs)
{
    CJobScheduler& scheduler = makeScheduler(2, 2);
    ASSERT_EQ(takeAllLines(scheduler.startProcesses()), "");
    ASSERT_TRUE(startedAre({1, 0}));
    // Reaches the window's release, which stops both jobs. The scheduler lives inside the window,
    // so its reference must not be used from here on.
    CObject::destroyObject(window);
    window = nullptr;
    // Lets events that the stopped jobs sent to the destroyed window come through, which must do
    // no harm.
    pumpMessages();
    EXPECT_EQ(control.peakRunning(), 2);
    EXPECT_EQ(control.started().size(), 2u);
}

// 2 of 3 is 66.67 and gives 67%, while 1 of 8 is exactly 12.5 and gives 13%, where rounding half
// to even would give 12%.
TEST(TotalProgress, PercentRoundsHalfAwayAndTheTitleCounts)
{
    const struct {
        // %1 stands for the finished count and %2 for the total. They may come in either order,
        // more than once or not at all.
        const char* titleTemplate;
        std::int32_t finished;
        std::int32_t total;
        const char* percent;
        const char* title;
    } cases[] = {
        {"%1 of %2 files processed", 1, 3, "33%", "1 of 3 files processed"},
        {"%1 of %2 files processed", 2, 3, "67%", "2 of 3 files processed"},
        {"%1 of %2 files processed", 1, 8, "13%", "1 of 8 files processed"},
        {"%1 of %2 files processed", 0, 2, "0%", "0 of 2 files processed"},
        {"%2: %1 %1", 8, 8, "100%", "8: 8 8"},
        {"Working", 1, 2, "50%", "Working"},
    };
    for (const auto& c : cases) {
        const CTotalProgress progress = makeTotalProgress(c.titleTemplate, c.finished, c.total);
        EXPECT_EQ(text(progress.percentText), c.percent) << c.finished << "/" << c.total;
        EXPECT_EQ(text(progress.title), c.title);
    }
}

} // namespace
