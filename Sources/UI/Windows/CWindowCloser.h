// CWindowCloser ("ui:window-closer"): the close protocol of windows. Each request to close a window
// is a queue of the root views to ask, the window's own and those of the windows inside it; each is
// sent "pre-close-window" and answers "confirm-close-window" or "deny-close-window", and the window
// gets "perform-close-window" once all have confirmed. The child "window-closer" of the window
// shared data; owns its queues. User-interface thread; the handlers are re-entered through the
// events they run, so every step looks its queue up again by id.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CWindowCloser : public CObject {
public:
    static void registerHandlers(CClassEventTable& table);

    // Handlers of the answers; parameters "queue-id" (0 when missing: no queue) and "window".
    [[nodiscard]] virtual CErrorChain* onConfirmCloseWindow(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onDenyCloseWindow(CAttrMap& parameters);

    // A new queue (ids from 1, never reused) for the object that gets "perform-close-window".
    int32_t createQueue(const CFlexString& closingWindow);
    // A root view to ask, in asking order.
    void addQueueWindow(int32_t queueId, const CFlexString& windowName);
    // Asks every view of the queue; a view that cannot be found fails, a view whose handler fails
    // abandons the close.
    [[nodiscard]] CErrorChain* startQueue(int32_t queueId);
    // Completes the queue when every view has confirmed.
    [[nodiscard]] CErrorChain* checkQueue(int32_t queueId);
    void setAnswer(int32_t queueId, const CFlexString& windowName, bool isConfirmed);
    // An answered denial before the first view still unanswered.
    bool isQueueDenied(int32_t queueId) const;
    bool hasQueue(int32_t queueId) const { return mCloseQueues.find(queueId) != nullptr; }

private:
    struct CWindowCloseQueue {
        COwnedArray<CFlexString> windowNames; // asking order
        CInlineArray<std::uint8_t> isAnswered;
        CInlineArray<std::uint8_t> isConfirmed;
        CFlexString closingWindow;
    };

    int32_t mNextQueueId = 1;
    CTreeMap<int32_t, CWindowCloseQueue> mCloseQueues;
};

} // namespace qlx
