/*
 * Fills the scheduler's task list from the settings and starts it, either for one input file or
 * for a batch folder. Link-up posts "create-processes"; its handler builds the tasks, and the
 * scheduler then asks createProcessor for the job of a task. Files the batch could not take gather
 * in mLeftOut, which is reported only on release, so the list has to live as long as the window. A
 * failure while building is shown over the opener and closes this window.
 */
#include "Apps/zentrova/Windows/CProcessManagerWindow.h"

#include "Apps/zentrova/Job/CProcessor.h"
#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Tasks/CTaskListBuilder.h"
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"

#include <new>


namespace qlx {

void CProcessManagerWindow::registerHandlers(CClassEventTable& table)
{
    CProcessManagerWindowBase::registerHandlers(table);
    table.addEvent<&CProcessManagerWindow::onCreateProcesses>("create-processes");
}

CErrorChain* CProcessManagerWindow::initChilds()
{
    if (CErrorChain* error = CProcessManagerWindowBase::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    postEvent(getFullName(), "create-processes");
    return nullptr;
}

CProcessorBase* CProcessManagerWindow::createProcessor(const CProcessorParams& task)
{
    // A block the pool cannot give is a null job, which the scheduler reports.
    void* block = poolAlloc(sizeof(CProcessor));
    if (!block)
        return nullptr;
    // The job gets this window as well as its task, so it must not outlive the window; the base's
    // release stops the jobs for that reason.
    return ::new (block) CProcessor(task, this);
}

CErrorChain* CProcessManagerWindow::onCreateProcesses()
{
    CView* opener = dynamic_cast<CView*>(getParent());
    if (!opener)
        return nullptr;
    // The call returns true when there was an error to show, so a null result from createProcesses
    // leaves the window open and a real one goes on to close it. The error is handed over here and
    // must not be used again.
    if (!opener->showErrorMessage(createProcesses(), CFlexString(), true))
        return nullptr;
    if (CErrorChain* error = runEvent("close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CProcessManagerWindow::release()
{
    // The batch window is looked up before the base's release, while this window still has its
    // attributes and its place in the tree. A failed lookup is discarded, because release has no
    // way to return an error.
    CView* batchWindow = nullptr;
    if (!mLeftOut.isEmpty() && !discardError(findObjectByAttr(batchWindow, "batch-window", false)) && batchWindow) {
        CAttrMap parameters;
        parameters.valueFor("message").setText(mLeftOut.makeMessage());
        batchWindow->postEvent(CFlexString(), "files-left-out", parameters);
    }
    CProcessManagerWindowBase::release();
}

CErrorChain* CProcessManagerWindow::createProcesses()
{
    // Only the lookups again: the view's own link-up once more would set its load state back,
    // and the timer's link is in place.
    if (CErrorChain* error = lookUpParts())
        return QLX_PASS_OBJ(error, getFullName());
    CAppMainWindow* mainWindow = nullptr;
    if (CErrorChain* error = findObjectByAttr(mainWindow, "main-window", true))
        return QLX_PASS_OBJ(error, getFullName());
    // The task list belongs to the scheduler and is filled in place, so everything below that
    // reads tasks already sees the scheduler's own state.
    CJobScheduler& scheduler = getScheduler();
    COwnedArray<CProcessorParams>& tasks = scheduler.getTasks();
    const double resampleFreq = CConversionSettings::getResampleFreq();
    if (!getAttrBool("is-batch"))
        CTaskListBuilder::addSingleTask(tasks, resampleFreq);
    else if (CErrorChain* error = CTaskListBuilder::addBatchTasks(tasks, resampleFreq, mLeftOut))
        return QLX_PASS_OBJ(error, getFullName());
    // This has to be set before startProcesses: one task gives false, two or more give true.
    scheduler.setSeveralTasks(tasks.count() > 1);
    // With files left out the batch window says so when the batch is done (release), also when
    // nothing else was found.
    if (tasks.isEmpty() && mLeftOut.isEmpty()) {
        CView* batchWindow = nullptr;
        if (CErrorChain* error = findObjectByAttr(batchWindow, "batch-window", false))
            return QLX_PASS_OBJ(error, getFullName());
        if (batchWindow)
            batchWindow->postEvent(CFlexString(), "no-files-to-process");
    }
    // The start is also reached with an empty list, so it runs after "no-files-to-process" has
    // been posted.
    if (CErrorChain* error = scheduler.startProcesses())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
