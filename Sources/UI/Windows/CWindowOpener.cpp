/*
 * Opens windows on behalf of owner views, holding a request back while the window it waits for
 * still exists. openWindow stores or refreshes the request and runs a pass at once; later passes
 * come from the tick of a timer child. Each pass creates the windows that are ready, keeps those
 * still waiting and then lets updateTimerState add or remove the timer, which exists only while
 * requests remain. createWindow makes the window as a child of its owner and reports it through
 * events.
 */
#include "UI/Windows/CWindowOpener.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/System/ProcessValues.h"
#include "UI/Views/CView.h"

namespace qlx {

namespace {

constexpr char kUpdateTimerName[] = "update-timer";

} // namespace

CWindowOpener::~CWindowOpener() = default;

void CWindowOpener::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CWindowOpener::onUpdateTimer>("update-timer");
}

CErrorChain* CWindowOpener::openWindow(const CFlexString& ownerName, const CFlexString& templateTag,
                                       const CFlexString& windowName, const CAttrMap& attributes,
                                       const CFlexString& waitForWindow, bool showError)
{
    // Owner and template together identify a request. Asking again while one is pending overwrites
    // its name, attributes and wait, and restarts its time, so one window opens rather than two.
    CWindowOpenRequest* request = nullptr;
    for (CWindowOpenRequest* pending : mPendingRequests)
        if (CFlexString::compare(pending->ownerName, ownerName) == 0 &&
            CFlexString::compare(pending->templateTag, templateTag) == 0) {
            request = pending;
            break;
        }
    if (!request)
        request = mPendingRequests.addNew();
    request->ownerName = ownerName;
    request->templateTag = templateTag;
    request->windowName = windowName;
    request->attributes = attributes;
    request->showError = showError;
    request->waitForWindow = waitForWindow;
    request->requestTime = secondsSinceStart();
    request->waitTimeout = getAttrDouble("wait-timeout");
    // A request with nothing to wait for is thus opened within this call, without a timer.
    if (CErrorChain* error = onUpdateTimer())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowOpener::onUpdateTimer()
{
    COwnedArray<CWindowOpenRequest> kept;
    CErrorChain* firstError = nullptr;
    // The length is read again after every request: creating a window may queue another one.
    for (int index = 0; index < mPendingRequests.count(); ++index) {
        // Works on a copy, because the events run by createWindow may change the pending list.
        CWindowOpenRequest request = *mPendingRequests[index];
        const bool isWaiting = findObject(request.waitForWindow) != nullptr;
        if (!isWaiting) {
            // A failing request is dropped, so that it cannot hold back the others for ever.
            if (CErrorChain* error = createWindow(request)) {
                if (firstError) {
                    logError(error);
                    discardError(error);
                } else {
                    firstError = error;
                }
            }
            continue;
        }
        // A request that waited too long is dropped without a window or an error. With a timeout
        // of 5 and a request made at 10, it is kept at 15 and dropped after that.
        if (secondsSinceStart() - request.requestTime <= request.waitTimeout)
            kept.addCopy(request);
    }
    mPendingRequests = std::move(kept);
    // Must follow the replacement of the list, as its emptiness decides whether the timer stays.
    // This also runs after a failed request, so that the others keep being retried.
    CErrorChain* timerError = updateTimerState();
    // Only one error can be returned; the first from a request takes precedence and the timer's is
    // logged.
    if (firstError) {
        logError(timerError);
        discardError(timerError);
        return QLX_PASS_OBJ(firstError, getFullName());
    }
    if (timerError)
        return QLX_PASS_OBJ(timerError, getFullName());
    return nullptr;
}

CErrorChain* CWindowOpener::createWindow(CWindowOpenRequest& request)
{
    // When the owner has gone or is not a view, the request ends quietly, since nobody is left to
    // hold the window or get its events.
    CView* owner = dynamic_cast<CView*>(findObject(request.ownerName));
    if (!owner)
        return nullptr;
    CObject* window = nullptr;
    if (CErrorChain* error = owner->createChild(window, request.templateTag, request.windowName, true,
                                                &request.attributes, nullptr)) {
        // With showError the owner displays the failure and the request counts as handled;
        // otherwise the error goes back to the pass.
        if (!request.showError)
            return QLX_PASS_OBJ(error, getFullName());
        owner->showErrorMessage(error, CFlexString(), true);
        return nullptr;
    }
    const bool isLocalPopup = window->getAttrBool("is-local-popup");
    const bool isPopupWindow = window->getAttrBool("is-popup-window");
    // For a popup window, the window holding the owner's root view is told who opened what, before
    // the owner itself hears of it. Without such a window this step is skipped.
    if (isPopupWindow) {
        CView* ownerRoot = dynamic_cast<CView*>(owner->mRootView);
        CObject* ownerWindow = ownerRoot ? findObject(ownerRoot->getAttrString("window")) : nullptr;
        if (ownerWindow) {
            CAttrMap parameters;
            parameters.valueFor("opener").setText(owner->getFullName());
            parameters.valueFor("popup").setText(window->getFullName());
            if (CErrorChain* error = ownerWindow->runEvent("popup-changed", parameters))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    CAttrMap parameters;
    // Set to 1 for either kind of popup, not just the local one.
    parameters.valueFor("is-local-popup").setInt(isLocalPopup || isPopupWindow ? 1 : 0);
    parameters.valueFor("window").setText(window->getAttrString("window"));
    parameters.valueFor("window-tag").setText(request.templateTag);
    if (CErrorChain* error = owner->runEvent("popup-created", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowOpener::updateTimerState()
{
    if (mPendingRequests.isEmpty()) {
        if (mUpdateTimer) {
            // Unlistens first, because the name is read from the timer object that the next line
            // destroys.
            unlistenObject(mUpdateTimer->getFullName(), "tick");
            CObject::destroyObject(mUpdateTimer);
            mUpdateTimer = nullptr;
        }
        return nullptr;
    }
    if (mUpdateTimer)
        return nullptr;
    CAttrMap pending;
    pending.valueFor("interval").setDouble(getAttrDouble("update-interval"));
    const CFlexString& timerTag = getAttrString("interval-timer-tag");
    if (!hasTemplate(timerTag))
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.",
                             timerTag);
    // The child is built in separate steps so that the attributes can be attached between its
    // creation and init. Then postInit and initChilds run in that order, each only if the step
    // before succeeded.
    if (CErrorChain* error = addChild(mUpdateTimer, timerTag, kUpdateTimerName, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mUpdateTimer)
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CObject_createChild_InvalidObjectClass Object of invalid class created (child tag "
                             "'%1', child name '%2').",
                             timerTag, kUpdateTimerName);
    mUpdateTimer->setPendingAttributes(&pending);
    CErrorChain* error = mUpdateTimer->init();
    // Detached whether or not init failed, as the map is a local and the timer must not keep a
    // pointer to it.
    mUpdateTimer->setPendingAttributes(nullptr);
    if (!error)
        error = mUpdateTimer->postInit();
    if (!error)
        error = mUpdateTimer->initChilds();
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    // Linked only once the timer is fully initialised; from then on its ticks run onUpdateTimer
    // through the "update-timer" event.
    listenObject(mUpdateTimer->getFullName(), "tick", "update-timer");
    return nullptr;
}

} // namespace qlx
