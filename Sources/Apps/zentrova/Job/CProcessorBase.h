// A conversion job's thread and its protocol with the window: the shared state, the thread body,
// progress, the question after a failure and the files to delete when the job does not finish.
// The window's thread creates, starts, pauses, answers, cancels and deletes a job; the body and
// process run on the job's own thread. Deleting a job joins its thread first.
#pragma once

#include "Apps/zentrova/Job/CProcessorParams.h"
#include "Apps/zentrova/Job/CProcessorState.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/System/CThread.h"

namespace qlx {

class CObject;

class CProcessorBase : public CThread, public CProcessorState {
public:
    // window receives the job's events ("process-question", "process-finished",
    // "process-cancelled"); not owned, and it outlives the job.
    CProcessorBase(const CProcessorParams& task, CObject* window);
    ~CProcessorBase() override;

    // The window's side
    // Sets cancelled and joins the thread; returns once the job has cleaned up and posted its
    // final event, also when it was paused or waiting for an answer.
    void cancel();
    // The answer to "process-question": true confirmed, false denied.
    void answerQuestion(bool isConfirmed);

    std::int32_t getProcessId() const { return mProcessId; }
    const CFlexString& getInputPath() const { return mInputPath; }
    const CFlexString& getTitle() const { return mTitle; }

protected:
    // The conversion, on the job's thread; null on success and also when cancelled.
    [[nodiscard]] virtual CErrorChain* process() = 0;

    // fraction of the output written, 0 to 1.
    void setProgress(double fraction);
    // Files that exist through the job; deleted when it ends cancelled or failed.
    void addToDeleteList(const CFlexString& path);
    // The job no longer answers for that file (it became the user's).
    void removeFromDeleteList(const CFlexString& path);
    // One step of the waits for resume and for an answer, which look at the stop flag between
    // steps, so that the window's cancel ends them.
    static void sleepPollStep();

private:
    [[nodiscard]] CErrorChain* run() final;
    void askAfterFailure(CErrorChain* error);
    void postFinalEvent(bool isCancelled);

    CFlexString mInputPath;
    std::int32_t mProcessId;
    CObject* mWindow;
    CFlexString mTitle;
    COwnedArray<CFlexString> mDeleteList;
};

} // namespace qlx
