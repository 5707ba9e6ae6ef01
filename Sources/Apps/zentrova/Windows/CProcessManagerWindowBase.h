// The process-manager window's machinery: the modal popup that runs conversion jobs through its
// job scheduler, with Pause and Cancel buttons, a question popup per failed job and a progress item
// per running job (plus the total for runs of several tasks), refreshed on every tick of its update
// timer. Closing it by any means stops the jobs that still run. Abstract: the one window made from
// it builds the tasks and the jobs. Owns the scheduler (tasks, jobs, questions); the item views
// belong to the items container. User-interface thread; the jobs run on threads of their own.
#pragma once

#include "Apps/zentrova/Scheduler/CJobScheduler.h"
#include "Apps/zentrova/Scheduler/CJobSchedulerHost.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CTarget.h"
#include "UI/Controls/CWinDrag.h"

namespace qlx {

class CButton;
class CUpdateTimer;

class CProcessManagerWindowBase : public CWinDrag, public CJobSchedulerHost {
public:
    CProcessManagerWindowBase();
    ~CProcessManagerWindowBase() override;

    // CFrame's names, then the eight events of the window's jobs, buttons and popups.
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* initChilds() override;
    // Stops and frees every job first.
    void release() override;

    // Handlers
    [[nodiscard]] virtual CErrorChain* onCancel();
    [[nodiscard]] virtual CErrorChain* onPause();
    [[nodiscard]] virtual CErrorChain* onProcessCancelled(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onProcessFinished(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onProcessQuestion(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onUpdateTimer();
    [[nodiscard]] virtual CErrorChain* onQuestionConfirmed(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onQuestionDenied(CAttrMap& parameters);
    // "close-window" on the window itself.
    [[nodiscard]] CErrorChain* closeWindow() override;

protected:
    // The parts the window works with, named by its "path-*" attributes, and the total progress's
    // title template: looked up by initChilds, and again by a task builder that needs them anew.
    [[nodiscard]] CErrorChain* lookUpParts();
    CJobScheduler& getScheduler() { return mScheduler; }

private:
    [[nodiscard]] CErrorChain* showPauseTitle(const char* title) override;
    [[nodiscard]] CErrorChain* openQuestionPopup(const char* tagAttribute, const CProcessQuestion& question) override;
    // Over the window that opened this one.
    void showError(CErrorChain* error) override;
    [[nodiscard]] CErrorChain* syncItems();
    [[nodiscard]] CErrorChain* showTotalProgress();

    CTarget<CUpdateTimer*> mUpdateTimer;
    CButton* mCancelButton = nullptr; // the parts are not owned
    CButton* mPauseButton = nullptr;
    CView* mItemsContainer = nullptr;
    CView* mTotalProgress = nullptr;
    CInlineArray<CView*> mItems; // item i shows job i; the views belong to the items container
    CFlexString mProgressTitle;
    CJobScheduler mScheduler;
};

} // namespace qlx
