/*
 * Keeps up to mJobLimit conversions running by moving entries from the task list to the job list.
 * startProcesses is the pass that does this: onJobEnded repeats it after each job, until both
 * lists are empty and the host closes the window. Questions go through a queue that shows one
 * popup at a time, and while one is shown or queued no further job starts. Events name their job
 * by processId, which is looked up again each time because the job may have gone meanwhile.
 */
#include "Apps/zentrova/Scheduler/CJobScheduler.h"

#include "Apps/zentrova/Scheduler/CJobSchedulerHost.h"
#include "Core/Errors/CErrorChain.h"

#include <algorithm>

namespace qlx {

// A limit of 0 or less would keep the start loop from ever running while tasks still wait, so it
// is raised to 1.
CJobScheduler::CJobScheduler(CJobSchedulerHost& host, std::int32_t jobLimit)
    : mHost(host), mJobLimit(std::max<std::int32_t>(jobLimit, 1))
{
}

CJobScheduler::~CJobScheduler()
{
    // Must come before the members go: mJobs on its own would join threads that had not been told
    // to cancel.
    stopJobs();
}

CErrorChain* CJobScheduler::startProcesses()
{
    // Taken on the first pass only, since the list shrinks later: with 5 tasks and a limit of 2,
    // the total stays 5 while 3 tasks wait.
    if (mTotalCount == 0) {
        mTotalCount = mTasks.count();
        mFinishedCount = 0;
    }
    while (!mIsQuestionShown && mQuestions.isEmpty() && !mTasks.isEmpty() && mJobs.count() < mJobLimit) {
        const int last = mTasks.count() - 1;
        const CProcessorParams& task = *mTasks[last];
        CProcessorBase* processor = mHost.createProcessor(task);
        // The task stays listed; "cancel" or closing the window ends the run.
        if (!processor)
            return QLX_ERROR("@qlxstr_CJobScheduler_startProcesses_OutOfMemory Not enough memory to start the "
                             "conversion of '%1'.",
                             task.inputFile);
        // The job is listed before its thread starts, so that its events find it by processId.
        CProcessJob* job = mJobs.addNew();
        job->processId = task.processId;
        job->processor = processor;
        job->title = task.inputFile;
        // task refers into this entry, so everything needed from it has been copied by now.
        mTasks.removeAt(last);
        // A job whose thread did not start stays listed until "cancel" or the window's end.
        if (CErrorChain* error = processor->runThread(false))
            return QLX_PASS(error);
    }
    // Without toggle, setPaused only hands the stored state to the jobs, including those just
    // started.
    if (!mTasks.isEmpty() || !mJobs.isEmpty()) {
        if (CErrorChain* error = setPaused(false))
            return QLX_PASS(error);
        return nullptr;
    }
    if (CErrorChain* error = mHost.closeWindow())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CJobScheduler::setPaused(bool toggle)
{
    // With no job running there is nothing to hold: the state shows as running.
    bool isPaused = !mJobs.isEmpty() && mIsPaused;
    if (toggle)
        isPaused = !isPaused;
    // A pass can come here without jobs while a question holds the tasks back; the stored pause
    // then survives for the next jobs.
    if (!mJobs.isEmpty())
        mIsPaused = isPaused;
    for (const CProcessJob* job : mJobs)
        job->processor->setPaused(isPaused);
    if (CErrorChain* error = mHost.showPauseTitle(isPaused ? "Resume" : "Pause"))
        return QLX_PASS(error);
    return nullptr;
}

void CJobScheduler::stopJobs()
{
    // All jobs are cancelled before clear joins the first, so they wind down together instead of
    // one after another.
    for (const CProcessJob* job : mJobs)
        job->processor->cancel();
    mJobs.clear();
}

CErrorChain* CJobScheduler::onJobEnded(std::int32_t processId, bool isFinished)
{
    const int index = findJobIndex(processId);
    if (index < 0)
        return nullptr;
    // Frees the job's place under the limit, so it has to precede the pass below.
    mJobs.removeAt(index);
    if (isFinished)
        ++mFinishedCount;
    if (CErrorChain* error = startProcesses())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CJobScheduler::onQuestion(std::int32_t processId, bool isError, const CFlexString& title,
                                       const CFlexString& message)
{
    if (!findJob(processId))
        return nullptr;
    CProcessQuestion* question = mQuestions.addNew();
    question->isError = isError;
    question->processId = processId;
    question->title = title;
    question->message = message;
    if (CErrorChain* error = showNextQuestion())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CJobScheduler::onAnswer(std::int32_t processId, bool isConfirmed)
{
    if (CProcessJob* job = findJob(processId))
        job->processor->answerQuestion(isConfirmed);
    // Cleared even when the asking job has gone; otherwise the queue and new starts would stay
    // blocked.
    mIsQuestionShown = false;
    if (CErrorChain* error = showNextQuestion())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CJobScheduler::showNextQuestion()
{
    while (!mIsQuestionShown && !mQuestions.isEmpty()) {
        // Set before the popup opens, so a question arriving during that call is only queued.
        mIsQuestionShown = true;
        // A copy, because removeAt frees the queued entry while the popup and the error path still
        // need it.
        const CProcessQuestion question = *mQuestions[0];
        mQuestions.removeAt(0);
        const char* tagAttribute = !question.isError ? "process-manager-question-tag"
            : mHasSeveralTasks                       ? "process-manager-error-tag"
                                                     : "process-manager-error-no-continue-tag";
        CErrorChain* error = mHost.openQuestionPopup(tagAttribute, question);
        if (!error)
            return nullptr;
        // Without its popup nobody would answer and the job would wait for ever: it is denied,
        // the user sees why, and the next question gets its turn.
        mIsQuestionShown = false;
        if (CProcessJob* job = findJob(question.processId))
            job->processor->answerQuestion(false);
        mHost.showError(QLX_PASS(error));
    }
    return nullptr;
}

CProcessJob* CJobScheduler::findJob(std::int32_t processId) const
{
    const int index = findJobIndex(processId);
    return index < 0 ? nullptr : mJobs[index];
}

int CJobScheduler::findJobIndex(std::int32_t processId) const
{
    for (int index = 0; index < mJobs.count(); ++index)
        if (mJobs[index]->processId == processId)
            return index;
    return -1;
}

} // namespace qlx
