// The scheduler of the process-manager window: the tasks not started yet, the running jobs and the
// questions they ask. It starts at most a limit of jobs at once (the processor count), taking the
// last task first, pauses, resumes and cancels them, holds new starts back while a question is
// shown or waits, and has the window closed when no task and no job is left. It talks to a job
// only through CProcessorBase; the jobs report through events that the window hands on. Owns the
// tasks, the jobs and the questions. UI thread only.
#pragma once

#include "Apps/zentrova/Job/CProcessorParams.h"
#include "Apps/zentrova/Scheduler/CProcessJob.h"
#include "Apps/zentrova/Scheduler/CProcessQuestion.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>

namespace qlx {

class CErrorChain;
class CJobSchedulerHost;

class CJobScheduler {
public:
    // jobLimit: jobs running at once, at least 1 (the processor count in the program).
    CJobScheduler(CJobSchedulerHost& host, std::int32_t jobLimit);
    ~CJobScheduler();
    CJobScheduler(const CJobScheduler&) = delete;
    CJobScheduler& operator=(const CJobScheduler&) = delete;

    // The task list, filled before the first pass; the last task starts first.
    COwnedArray<CProcessorParams>& getTasks() { return mTasks; }
    // Whether more than one task was built: an error then offers to continue with the others.
    void setSeveralTasks(bool hasSeveralTasks) { mHasSeveralTasks = hasSeveralTasks; }

    // Scheduling
    // Starts jobs while the limit, the tasks and the questions allow; closes the window when no
    // task and no job is left, else gives new jobs the pause state of the others.
    [[nodiscard]] CErrorChain* startProcesses();
    // The pause state of the jobs, inverted with toggle, written to all; the button shows it.
    [[nodiscard]] CErrorChain* setPaused(bool toggle);
    // Stops and frees every job (each joined); the tasks and questions stay.
    void stopJobs();
    // A job's last event: frees it and runs a pass. A process id of no running job is ignored.
    [[nodiscard]] CErrorChain* onJobEnded(std::int32_t processId, bool isFinished);

    // Questions
    // Queues the question of a running job and shows it when none is shown.
    [[nodiscard]] CErrorChain* onQuestion(std::int32_t processId, bool isError, const CFlexString& title,
                                          const CFlexString& message);
    // The answer from the popup; also for a job no longer running, which then gets nothing.
    [[nodiscard]] CErrorChain* onAnswer(std::int32_t processId, bool isConfirmed);

    // Progress
    const COwnedArray<CProcessJob>& getJobs() const { return mJobs; }
    // Tasks when scheduling began (0 before), and jobs that reported "process-finished".
    std::int32_t getTotalCount() const { return mTotalCount; }
    std::int32_t getFinishedCount() const { return mFinishedCount; }

private:
    [[nodiscard]] CErrorChain* showNextQuestion();
    CProcessJob* findJob(std::int32_t processId) const;
    int findJobIndex(std::int32_t processId) const;

    CJobSchedulerHost& mHost;
    const std::int32_t mJobLimit;
    COwnedArray<CProcessorParams> mTasks;
    COwnedArray<CProcessJob> mJobs; // oldest first
    COwnedArray<CProcessQuestion> mQuestions; // oldest first
    bool mIsQuestionShown = false;
    bool mHasSeveralTasks = false;
    // The state last written to the running jobs. Reading it back from them would lose a pause
    // when every paused job ends at once (their last blocks were under way): the next files would
    // run while the button says "Resume".
    bool mIsPaused = false;
    std::int32_t mTotalCount = 0;
    std::int32_t mFinishedCount = 0;
};

} // namespace qlx
