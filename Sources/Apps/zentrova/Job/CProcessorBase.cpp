/*
 * Runs one conversion on its own thread and reports its outcome to the window as posted events.
 * The body calls the derived class's process, turns an error into a question it waits on, deletes
 * the listed files if the job is cancelled, and posts the final event last. The window's side and
 * the job meet in shared flags, which the job polls between short sleeps.
 */
#include "Apps/zentrova/Job/CProcessorBase.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Core/Rounding.h"
#include "Core/System/CSystem.h"
#include "Core/Text/NumberText.h"
#include "Platform/SystemClock.h"

#include <cmath>

namespace qlx {

namespace {

constexpr std::uint32_t kPollStepMs = 50;

CFlexString makeThreadName(std::int32_t processId)
{
    CFlexString name("CProcessor_");
    name.append(formatInt(processId));
    return name;
}

} // namespace

CProcessorBase::CProcessorBase(const CProcessorParams& task, CObject* window)
    : CThread(makeThreadName(task.processId)), mInputPath(task.inputFile), mProcessId(task.processId),
      mWindow(window), mTitle(task.inputFile)
{
}

CProcessorBase::~CProcessorBase()
{
    // The derived part is already gone here, so a class whose process uses its own members must
    // stop the thread in its own destructor.
    stopThread();
}

void CProcessorBase::cancel()
{
    // Set before the stop, so that a body ended by it finds the job cancelled.
    setCancelled(true);
    stopThread();
}

void CProcessorBase::answerQuestion(bool isConfirmed)
{
    setAnswer(isConfirmed);
    setAnswered(true);
}

void CProcessorBase::setProgress(double fraction)
{
    // 0.125 gives 12.5, which rounds to 13.
    const double percent = fraction * 100.0;
    setProgressPercent(std::int32_t(roundHalfAway(percent)));
}

void CProcessorBase::addToDeleteList(const CFlexString& path)
{
    mDeleteList.addCopy(path);
}

void CProcessorBase::removeFromDeleteList(const CFlexString& path)
{
    for (int index = mDeleteList.indexOf(path); index >= 0; index = mDeleteList.indexOf(path))
        mDeleteList.removeAt(index);
}

void CProcessorBase::sleepPollStep()
{
    sleepMs(kPollStepMs);
}

CErrorChain* CProcessorBase::run()
{
    if (CErrorChain* error = process())
        askAfterFailure(error);
    // Read once, so that the cleanup and the final event agree even when a cancel arrives between
    // them.
    const bool isCancelledNow = isCancelled();
    if (isCancelledNow)
        for (const CFlexString* path : mDeleteList)
            CSystem::deleteFile(*path);
    postFinalEvent(isCancelledNow);
    return nullptr;
}

void CProcessorBase::askAfterFailure(CErrorChain* error)
{
    const CFlexString message = takeErrorText(error);
    setCancelled(true);
    // Cleared before the question is posted; afterwards it could wipe out a quick answer.
    setAnswered(false);
    CAttrMap parameters;
    parameters.valueFor("is-error").setInt(1);
    parameters.valueFor("process-id").setInt(mProcessId);
    parameters.valueFor("title").setText(mTitle);
    parameters.valueFor("message").setText(message);
    mWindow->postEvent(getEmptyString(), "process-question", parameters);
    // The answer changes nothing: a failed job ends cancelled either way.
    while (!isStopRequested() && !isAnswered())
        sleepPollStep();
}

void CProcessorBase::postFinalEvent(bool isCancelledNow)
{
    CAttrMap parameters;
    parameters.valueFor("input-file-name").setText(mInputPath);
    parameters.valueFor("process-id").setInt(mProcessId);
    mWindow->postEvent(getEmptyString(), isCancelledNow ? "process-cancelled" : "process-finished", parameters);
}

} // namespace qlx
