/*
 * Collects the answers of several views before a window may close. A caller creates a queue, adds
 * the views and starts it; startQueue then asks them in turn, and the answer handlers record each
 * reply. Whichever step sees the last confirmation completes the queue through checkQueue, while a
 * denial found by isQueueDenied discards it. Answers can arrive while startQueue is still asking,
 * so the id is the only thing kept across events.
 */
#include "UI/Windows/CWindowCloser.h"

#include "Core/Objects/CClassEventTable.h"
#include "UI/Views/CView.h"

namespace qlx {

void CWindowCloser::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CWindowCloser::onConfirmCloseWindow>("confirm-close-window");
    table.addEvent<&CWindowCloser::onDenyCloseWindow>("deny-close-window");
}

int32_t CWindowCloser::createQueue(const CFlexString& closingWindow)
{
    const int32_t queueId = mNextQueueId++;
    mCloseQueues.findOrInsert(queueId)->value.closingWindow = closingWindow;
    return queueId;
}

void CWindowCloser::addQueueWindow(int32_t queueId, const CFlexString& windowName)
{
    CWindowCloseQueue& queue = mCloseQueues.findOrInsert(queueId)->value;
    // The three arrays are parallel and must grow together, since one index serves them all.
    queue.windowNames.addCopy(windowName);
    queue.isAnswered.append(0);
    queue.isConfirmed.append(0);
}

CErrorChain* CWindowCloser::startQueue(int32_t queueId)
{
    for (int index = 0;; ++index) {
        // A missing queue means that an answer has already completed or denied the close, so the
        // remaining views are not asked.
        auto* entry = mCloseQueues.find(queueId);
        if (!entry || index >= entry->value.windowNames.count())
            break;
        // A copy: the answers may remove the queue while the view is asked.
        const CFlexString name = *entry->value.windowNames[index];
        CView* view = nullptr;
        if (CErrorChain* error = findObjectChecked(view, name))
            return QLX_PASS_OBJ(error, getFullName());
        CAttrMap parameters;
        parameters.valueFor("queue-id").setInt(queueId);
        parameters.valueFor("window-closer").setText(getFullName());
        if (CErrorChain* error = view->runEvent("pre-close-window", parameters)) {
            discardError(error);
            if (auto* failed = mCloseQueues.find(queueId))
                mCloseQueues.erase(failed);
            return nullptr;
        }
    }
    if (!mCloseQueues.find(queueId))
        return nullptr;
    // Also completes a queue without views, for which no answer will ever come: the window is told
    // to close at once.
    if (CErrorChain* error = checkQueue(queueId))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowCloser::checkQueue(int32_t queueId)
{
    auto* entry = mCloseQueues.find(queueId);
    if (!entry)
        return nullptr;
    const CWindowCloseQueue& queue = entry->value;
    for (int index = 0; index < queue.windowNames.count(); ++index)
        if (!queue.isAnswered[index] || !queue.isConfirmed[index])
            return nullptr;
    // Looked up before the erase, which invalidates queue and its name; if the lookup fails, the
    // queue stays.
    CObject* closing = nullptr;
    if (CErrorChain* error = findObjectChecked(closing, queue.closingWindow))
        return QLX_PASS_OBJ(error, getFullName());
    // Erased before the event runs, so that a handler coming back here finds no queue and cannot
    // close the window twice.
    mCloseQueues.erase(entry);
    if (CErrorChain* error = closing->runEvent("perform-close-window"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CWindowCloser::setAnswer(int32_t queueId, const CFlexString& windowName, bool isConfirmed)
{
    // Answers for an unknown queue or window are ignored, such as one arriving after a denial
    // removed the queue. A repeated answer overwrites the earlier one.
    auto* entry = mCloseQueues.find(queueId);
    if (!entry)
        return;
    CWindowCloseQueue& queue = entry->value;
    const int index = queue.windowNames.indexOf(windowName);
    if (index < 0)
        return;
    queue.isAnswered[index] = 1;
    queue.isConfirmed[index] = isConfirmed ? 1 : 0;
}

bool CWindowCloser::isQueueDenied(int32_t queueId) const
{
    const auto* entry = mCloseQueues.find(queueId);
    if (!entry)
        return false;
    const CWindowCloseQueue& queue = entry->value;
    // Stops at the first unanswered view. Confirmed then denied gives true; confirmed, unanswered,
    // denied gives false for now.
    for (int index = 0; index < queue.windowNames.count() && queue.isAnswered[index]; ++index)
        if (!queue.isConfirmed[index])
            return true;
    return false;
}

CErrorChain* CWindowCloser::onConfirmCloseWindow(CAttrMap& parameters)
{
    const int32_t queueId = parameters.valueFor("queue-id").getInt();
    setAnswer(queueId, parameters.valueFor("window").getText(), true);
    if (CErrorChain* error = checkQueue(queueId))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowCloser::onDenyCloseWindow(CAttrMap& parameters)
{
    const int32_t queueId = parameters.valueFor("queue-id").getInt();
    setAnswer(queueId, parameters.valueFor("window").getText(), false);
    if (isQueueDenied(queueId)) {
        mCloseQueues.eraseKey(queueId);
        return nullptr;
    }
    if (CErrorChain* error = checkQueue(queueId))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
