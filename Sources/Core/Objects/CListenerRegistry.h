// CListenerRegistry: the event subscriptions of one object tree, by sender full name and event
// name, and the dispatch of a sender's events to its listeners.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CAttrMap;
class CObject;

// Owned by the root of its tree (a tree made with CObject::makeRoot and a registry). Listeners are
// added and removed on the tree's thread; events may be dispatched from any thread: listeners whose
// bridge runs on the dispatching thread are called before dispatchEvent returns, in ascending order
// of their addresses, the others get the event through their bridge. A listener below no bridge
// receives nothing.
//
// Locks, outermost first: the process-wide registry map (CNotifyServer), then the sender lock or
// one sender's entry lock. The sender lock is held only for lookups and use counts, never while an
// entry lock is taken or a handler runs; a sender's entry lock is held while its same-thread
// handlers run (they may send again, re-entering it) and while bridges take its events.
class CListenerRegistry : public CPooled {
public:
    // Enters the process-wide registry map under a new registry id (the first is 1).
    CListenerRegistry();
    // Leaves the map and frees every sender entry.
    ~CListenerRegistry();
    CListenerRegistry(const CListenerRegistry&) = delete;
    CListenerRegistry& operator=(const CListenerRegistry&) = delete;

    int32_t getRegistryId() const { return mRegistryId; }
    // The next object id of the tree: 0, 1, 2, ... never reused.
    int32_t takeObjectId();

    // Subscribes listener to the sender's event; a second call for the same listener, sender and
    // event replaces the handler. handlerName is the name bridged deliveries run ("listener-proc").
    void addListener(CObject& listener, const CEventHandler& handler, const CFlexString& handlerName,
                     const CFlexString& senderFullName, const CFlexString& eventName);
    // Unsubscribes, and cancels every delivery of this listener still queued under the sender,
    // whatever event it was queued for.
    void removeListener(CObject& listener, const CFlexString& senderFullName, const CFlexString& eventName);

    // Sets "sender" and "event-name" in parameters and delivers the event to every listener; with
    // forced every listener gets it through its bridge. A sender nobody listens to leaves the list
    // untouched. The first error of a handler or a bridge ends the dispatch and is returned; the
    // deliveries still queued then run with the next dispatch of the sender on this thread.
    [[nodiscard]] CErrorChain* dispatchEvent(const CFlexString& senderFullName, const CFlexString& eventName,
                                             CAttrMap& parameters, bool forced);
    // dispatchEvent, forced, on the registry of that id; nothing when the tree is gone. For
    // services that outlive their requester.
    [[nodiscard]] static CErrorChain* sendEventById(int32_t registryId, const CFlexString& senderFullName,
                                                    const CFlexString& eventName, CAttrMap& parameters);

private:
    struct SenderEntry;

    // Finds the sender's entry (creating it when asked) and raises its use count; null when absent.
    SenderEntry* useSender(const CFlexString& senderFullName, bool create);
    // Lowers the use count by count and frees the entry at 0.
    void unuseSender(const CFlexString& senderFullName, SenderEntry* entry, int32_t count);
    // Runs this thread's queued deliveries of the sender in queue order.
    [[nodiscard]] CErrorChain* drainDeliveries(SenderEntry& entry, uint32_t threadId, CAttrMap& parameters);

    const int32_t mRegistryId;
    CCriticalSection mIdLock;
    int32_t mNextObjectId = 0; // under mIdLock
    CCriticalSection mSenderLock{2000};
    CTreeMap<CFlexString, SenderEntry*> mSenders; // owned entries, under mSenderLock
};

} // namespace qlx
