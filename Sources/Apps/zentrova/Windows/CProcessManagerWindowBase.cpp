/*
 * Runs the window around the job scheduler: button, job and popup events go into the scheduler,
 * and the scheduler calls back through the host methods to change the pause title, open questions
 * or show errors. On each timer tick the progress views are brought in line with the scheduler's
 * jobs, so the views are never the source of truth. The parts must be looked up before any of
 * this, and the jobs must be stopped before the window is released.
 */
#include "Apps/zentrova/Windows/CProcessManagerWindowBase.h"

#include "Apps/zentrova/Scheduler/TotalProgress.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/System/ProcessValues.h"
#include "UI/Controls/CButton.h"
#include "UI/Windows/CUpdateTimer.h"

namespace qlx {

// The scheduler receives this window as its host while the window is still being constructed. Its
// constructor may keep the reference but must not call the host's virtual methods, since the
// derived class that makes the processors does not exist yet.
CProcessManagerWindowBase::CProcessManagerWindowBase() : mScheduler(*this, processorCount()) {}

CProcessManagerWindowBase::~CProcessManagerWindowBase() = default;

void CProcessManagerWindowBase::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    table.addEvent<&CProcessManagerWindowBase::onCancel>("cancel");
    table.addEvent<&CProcessManagerWindowBase::onPause>("pause");
    table.addEvent<&CProcessManagerWindowBase::onProcessCancelled>("process-cancelled");
    table.addEvent<&CProcessManagerWindowBase::onProcessFinished>("process-finished");
    table.addEvent<&CProcessManagerWindowBase::onProcessQuestion>("process-question");
    table.addEvent<&CProcessManagerWindowBase::onUpdateTimer>("update-timer");
    table.addEvent<&CProcessManagerWindowBase::onQuestionConfirmed>("question-confirmed");
    table.addEvent<&CProcessManagerWindowBase::onQuestionDenied>("question-denied");
}

CErrorChain* CProcessManagerWindowBase::initChilds()
{
    if (CErrorChain* error = CWinDrag::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // The timer's "tick" is linked to this window's own "update-timer" event, so refreshes arrive
    // through the handler table like the other events. The link is made here and not in
    // lookUpParts, because lookUpParts may run again and would add it twice.
    mUpdateTimer.init(*this, CFlexString(), CFlexString(), nullptr, "update-timer");
    mUpdateTimer.setRequired(true);
    mUpdateTimer.addEventLink("tick", "update-timer");
    if (CErrorChain* error = lookUpParts())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// All four parts are required: the first one missing ends the lookup with an error, and the
// members after it keep their earlier values.
CErrorChain* CProcessManagerWindowBase::lookUpParts()
{
    if (CErrorChain* error = findObjectByAttr(mCancelButton, "path-cancel-button", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mItemsContainer, "path-items", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mPauseButton, "path-pause-button", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mTotalProgress, "path-total-progress", true))
        return QLX_PASS_OBJ(error, getFullName());
    // showTotalProgress later writes the filled-in title to this same attribute. The template must
    // therefore be read before the total is first shown; a lookup after that would take the
    // finished text for the template.
    mProgressTitle = mTotalProgress->getAttrString("title");
    return nullptr;
}

void CProcessManagerWindowBase::release()
{
    // Jobs run on their own threads and refer to this window, so they have to end before the base
    // takes the window apart. After onCancel this is a second stop, which stopJobs has to bear.
    mScheduler.stopJobs();
    CWinDrag::release();
}

CErrorChain* CProcessManagerWindowBase::onCancel()
{
    mScheduler.stopJobs();
    if (CErrorChain* error = closeWindow())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onPause()
{
    // This passes true on every press and is not a toggle, so a second press asks for the paused
    // state again.
    if (CErrorChain* error = mScheduler.setPaused(true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onProcessCancelled(CAttrMap& parameters)
{
    // The flag tells the two endings apart: false for a cancelled job here, true for a finished
    // one in onProcessFinished. Both go through onJobEnded, which finds the job by its id.
    if (CErrorChain* error = mScheduler.onJobEnded(parameters.valueFor("process-id").getInt(), false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onProcessFinished(CAttrMap& parameters)
{
    if (CErrorChain* error = mScheduler.onJobEnded(parameters.valueFor("process-id").getInt(), true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onProcessQuestion(CAttrMap& parameters)
{
    if (CErrorChain* error = mScheduler.onQuestion(
            parameters.valueFor("process-id").getInt(), parameters.valueFor("is-error").getBool(),
            parameters.valueFor("title").getText(), parameters.valueFor("message").getText()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onQuestionConfirmed(CAttrMap& parameters)
{
    if (CErrorChain* error = mScheduler.onAnswer(parameters.valueFor("process-id").getInt(), true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::onQuestionDenied(CAttrMap& parameters)
{
    if (CErrorChain* error = mScheduler.onAnswer(parameters.valueFor("process-id").getInt(), false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::closeWindow()
{
    if (CErrorChain* error = runEvent("close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::showPauseTitle(const char* title)
{
    if (CErrorChain* error = mPauseButton->setAttrText("title", title, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::openQuestionPopup(const char* tagAttribute, const CProcessQuestion& question)
{
    CAttrMap parameters;
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    parameters.valueFor("popup-tag").setText(getAttrString(tagAttribute));
    // The id ties the answer to its job: onQuestionConfirmed and onQuestionDenied read
    // "process-id" from their parameters and pass it to onAnswer, so the popup has to send it back
    // unchanged.
    parameters.valueFor("process-id").setInt(question.processId);
    // A path and an error's lines: outside text, never expanded.
    parameters.valueFor("title").setLiteral(question.title);
    parameters.valueFor("title-message").setLiteral(question.message);
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CProcessManagerWindowBase::showError(CErrorChain* error)
{
    // The error is handed on exactly once, to the opener or to the log. The log serves when the
    // parent is missing or is not a view.
    if (CView* opener = dynamic_cast<CView*>(getParent()))
        opener->showErrorMessage(error, CFlexString(), true);
    else
        logError(error);
}

CErrorChain* CProcessManagerWindowBase::onUpdateTimer()
{
    // The items are synced first, for a single task too; the total is left alone unless the run
    // has more than one task.
    if (CErrorChain* error = syncItems())
        return QLX_PASS_OBJ(error, getFullName());
    if (mScheduler.getTotalCount() > 1)
        if (CErrorChain* error = showTotalProgress())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Makes the number of items equal to the number of jobs, then rewrites each item from the job at
// the same index. Items are interchangeable, so it does not matter which one is created or
// destroyed.
CErrorChain* CProcessManagerWindowBase::syncItems()
{
    const COwnedArray<CProcessJob>& jobs = mScheduler.getJobs();
    while (mItems.count() < jobs.count()) {
        CView* item = nullptr;
        if (CErrorChain* error = mItemsContainer->createChild(item, getAttrString("process-manager-item-tag"), "item",
                                                              true, nullptr, nullptr))
            return QLX_PASS(error);
        mItems.append(item);
    }
    while (mItems.count() > jobs.count()) {
        // The view is destroyed before its pointer leaves the array. With three items and two jobs
        // left, item 0 goes, the old items 1 and 2 move to 0 and 1, and the loop below gives them
        // the titles and percentages of jobs 0 and 1.
        CObject::destroyObject(mItems[0]);
        mItems.removeAt(0);
    }
    for (int index = 0; index < jobs.count(); ++index) {
        CView* item = mItems[index];
        // The job's title is set as a literal, so nothing in it is expanded; the percentage is
        // text formatted here and needs no such care.
        if (CErrorChain* error = item->setAttrLiteral("title", jobs[index]->title, true))
            return QLX_PASS(error);
        const std::int32_t percent = jobs[index]->processor->getProgress();
        if (CErrorChain* error = item->setAttrText("percent", formatPercent(percent), true))
            return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CProcessManagerWindowBase::showTotalProgress()
{
    // The attribute is written only while the total is still hidden, so later ticks skip this
    // step.
    if (mTotalProgress->getAttrBool("is-hidden"))
        if (CErrorChain* error = mTotalProgress->setAttrInt("is-hidden", 0, true))
            return QLX_PASS(error);
    // The title is built from the kept template on every tick, not from the text now on show. With
    // 3 of 8 tasks finished the call gets the template, 3 and 8.
    const CTotalProgress progress =
        makeTotalProgress(mProgressTitle, mScheduler.getFinishedCount(), mScheduler.getTotalCount());
    if (CErrorChain* error = mTotalProgress->setAttrText("title", progress.title, true))
        return QLX_PASS(error);
    if (CErrorChain* error = mTotalProgress->setAttrText("percent", progress.percentText, true))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
