// CWindowOpener ("ui:window-opener"): creates windows and popups on request as children of an owner
// view, from a run-time template, at once or once the window a request waits for has gone
// ("wait-timeout" seconds at most). While requests wait it keeps a child interval timer (template
// "interval-timer-tag", "update-interval" seconds) and checks them on each of its ticks. The child
// "window-opener" of the window shared data; owns its requests. User-interface thread.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CObject.h"

namespace qlx {

class CWindowOpener : public CObject {
public:
    ~CWindowOpener() override;

    static void registerHandlers(CClassEventTable& table);

    // Queues the request (replacing a pending one of the same owner and template) and runs a pass.
    // showError: a creation error goes to the owner's error window instead of the caller.
    [[nodiscard]] CErrorChain* openWindow(const CFlexString& ownerName, const CFlexString& templateTag,
                                          const CFlexString& windowName, const CAttrMap& attributes,
                                          const CFlexString& waitForWindow, bool showError);
    // "update-timer": one pass over the pending requests. A request whose window creation fails is
    // dropped (the error returned once) and the others go on.
    [[nodiscard]] virtual CErrorChain* onUpdateTimer();

    int getPendingCount() const { return mPendingRequests.count(); }
    CObject* getUpdateTimer() const { return mUpdateTimer; }

private:
    struct CWindowOpenRequest : CPooled {
        CFlexString ownerName;
        CFlexString templateTag;
        CFlexString windowName;
        CAttrMap attributes;
        bool showError = false;
        CFlexString waitForWindow;
        double requestTime = 0;
        double waitTimeout = 0;
    };

    [[nodiscard]] CErrorChain* createWindow(CWindowOpenRequest& request);
    // The waiting timer exists exactly while requests are pending.
    [[nodiscard]] CErrorChain* updateTimerState();

    COwnedArray<CWindowOpenRequest> mPendingRequests; // arrival order
    CObject* mUpdateTimer = nullptr;                  // child while requests wait
};

} // namespace qlx
