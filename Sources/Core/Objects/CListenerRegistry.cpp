// The listener registry: sender entries with their listeners and same-thread delivery queues.
#include "Core/Objects/CListenerRegistry.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CNotifyServer.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CObjectEventBridge.h"
#include "Platform/Thread.h"

namespace qlx {

namespace {

struct ListenerEntry {
    CEventHandler handler;
    CFlexString handlerName; // "listener-proc" of bridged deliveries
};

// The listeners of one event of one sender, by address.
using ListenerMap = CTreeMap<CObject*, ListenerEntry>;

// A same-thread delivery waiting to run. parameters is the list of the dispatch that queued it
// while that dispatch is still running on the queuing thread; null afterwards, when the draining
// dispatch's own list stands in.
struct DeliveryEntry {
    CObject* listener;
    CEventHandler handler;
    CAttrMap* parameters;
    uint32_t threadId;
    bool isCancelled;
};

} // namespace

struct CListenerRegistry::SenderEntry : CPooled {
    CCriticalSection entryLock{2000};
    // Subscriptions under this sender plus the registry operations working on it; under the
    // registry's sender lock.
    int32_t useCount = 0;
    // Under entryLock from here on.
    CTreeMap<CFlexString, ListenerMap> events;
    CInlineArray<DeliveryEntry> queue; // storage kept; reset to empty whenever nothing is left
    int32_t head = 0;

    // Moves the head past the cancelled entries at the front; an empty rest resets the queue.
    void advanceHead()
    {
        while (head < queue.count() && queue[head].isCancelled)
            ++head;
        if (head >= queue.count()) {
            head = 0;
            queue.clear();
        }
    }
};

CListenerRegistry::CListenerRegistry() : mRegistryId(CNotifyServer::enterRegistry(*this)) {}

CListenerRegistry::~CListenerRegistry()
{
    CNotifyServer::leaveRegistry(mRegistryId);
    for (auto& sender : mSenders)
        delete sender.value;
}

int32_t CListenerRegistry::takeObjectId()
{
    enterBySpinning(mIdLock);
    const int32_t objectId = mNextObjectId++;
    mIdLock.leave();
    return objectId;
}

CListenerRegistry::SenderEntry* CListenerRegistry::useSender(const CFlexString& senderFullName, bool create)
{
    CCriticalSectionLock lock(mSenderLock);
    SenderEntry* entry;
    if (create) {
        auto* node = mSenders.findOrInsert(senderFullName);
        if (!node->value)
            node->value = new SenderEntry;
        entry = node->value;
    } else {
        auto* node = mSenders.find(senderFullName);
        if (!node)
            return nullptr;
        entry = node->value;
    }
    ++entry->useCount;
    return entry;
}

void CListenerRegistry::unuseSender(const CFlexString& senderFullName, SenderEntry* entry, int32_t count)
{
    CCriticalSectionLock lock(mSenderLock);
    entry->useCount -= count;
    if (entry->useCount == 0) {
        mSenders.eraseKey(senderFullName);
        delete entry;
    }
}

// The use count stays under the sender lock alone: the entry lock only tells whether the
// subscription count changed, and unuseSender applies it together with the working count.
void CListenerRegistry::addListener(CObject& listener, const CEventHandler& handler, const CFlexString& handlerName,
                                    const CFlexString& senderFullName, const CFlexString& eventName)
{
    SenderEntry* entry = useSender(senderFullName, true);
    bool isNewListener;
    {
        CCriticalSectionLock lock(entry->entryLock);
        ListenerMap& listeners = entry->events.findOrInsert(eventName)->value;
        isNewListener = listeners.find(&listener) == nullptr;
        ListenerEntry& listenerEntry = listeners.findOrInsert(&listener)->value;
        listenerEntry.handler = handler;
        listenerEntry.handlerName = handlerName;
    }
    unuseSender(senderFullName, entry, isNewListener ? 0 : 1);
}

void CListenerRegistry::removeListener(CObject& listener, const CFlexString& senderFullName, const CFlexString& eventName)
{
    SenderEntry* entry = useSender(senderFullName, false);
    if (!entry)
        return;
    bool isRemoved = false;
    {
        CCriticalSectionLock lock(entry->entryLock);
        auto* event = entry->events.find(eventName);
        auto* listenerNode = event ? event->value.find(&listener) : nullptr;
        if (listenerNode) {
            for (int index = entry->head; index < entry->queue.count(); ++index)
                if (entry->queue[index].listener == &listener)
                    entry->queue[index].isCancelled = true;
            entry->advanceHead();
            event->value.erase(listenerNode);
            if (event->value.isEmpty())
                entry->events.erase(event);
            isRemoved = true;
        }
    }
    unuseSender(senderFullName, entry, isRemoved ? 2 : 1);
}

CErrorChain* CListenerRegistry::dispatchEvent(const CFlexString& senderFullName, const CFlexString& eventName,
                                              CAttrMap& parameters, bool forced)
{
    SenderEntry* entry = useSender(senderFullName, false);
    if (!entry)
        return nullptr;
    parameters.valueFor("sender").setText(senderFullName);
    parameters.valueFor("event-name").setText(eventName);
    const uint32_t threadId = currentThreadId();

    CErrorChain* error = nullptr;
    {
        CCriticalSectionLock lock(entry->entryLock);
        if (auto* event = entry->events.find(eventName))
            for (auto& listenerNode : event->value) {
                CObject& listener = *listenerNode.key;
                uint32_t bridgeThreadId = 0;
                CObjectEventBridge* bridge = nullptr;
                if (!listener.findBridge(bridgeThreadId, bridge))
                    continue; // below no bridge: subscribed events never reach it
                if (forced || bridgeThreadId != threadId) {
                    parameters.valueFor("listener").setText(listener.getFullNameOnAnyThread());
                    parameters.valueFor("listener-id").setInt(listener.getObjectId());
                    parameters.valueFor("listener-proc").setText(listenerNode.value.handlerName);
                    if ((error = bridge->postEvent(parameters)))
                        break;
                } else {
                    entry->queue.append({&listener, listenerNode.value.handler, &parameters, threadId, false});
                }
            }
    }
    if (!error)
        error = drainDeliveries(*entry, threadId, parameters);
    {
        // Deliveries this dispatch leaves behind (after an error) must not keep its list.
        CCriticalSectionLock lock(entry->entryLock);
        for (int index = entry->head; index < entry->queue.count(); ++index)
            if (entry->queue[index].parameters == &parameters)
                entry->queue[index].parameters = nullptr;
    }
    unuseSender(senderFullName, entry, 1);
    return error;
}

// A handler runs with the entry lock held, so deliveries of one sender never overlap; a handler
// that sends the same sender's event again re-enters the lock, queues behind the waiting entries
// and runs them all in queue order in its own drain. Between deliveries the lock is let go, so
// other threads may queue and unsubscribe.
CErrorChain* CListenerRegistry::drainDeliveries(SenderEntry& entry, uint32_t threadId, CAttrMap& parameters)
{
    for (;;) {
        CCriticalSectionLock lock(entry.entryLock);
        int index = entry.head;
        while (index < entry.queue.count() && (entry.queue[index].isCancelled || entry.queue[index].threadId != threadId))
            ++index;
        if (index >= entry.queue.count())
            return nullptr;
        DeliveryEntry& queued = entry.queue[index];
        queued.isCancelled = true; // consumed
        // A copy: the handler may grow the queue, which moves its entries.
        const DeliveryEntry delivery = queued;
        entry.advanceHead();
        if (CErrorChain* error = delivery.handler.run(*delivery.listener,
                                                      delivery.parameters ? *delivery.parameters : parameters))
            return error;
    }
}

CErrorChain* CListenerRegistry::sendEventById(int32_t registryId, const CFlexString& senderFullName,
                                              const CFlexString& eventName, CAttrMap& parameters)
{
    struct SEvent {
        const CFlexString& senderFullName;
        const CFlexString& eventName;
        CAttrMap& parameters;
    } event{senderFullName, eventName, parameters};
    return CNotifyServer::visitRegistry(registryId, [](CListenerRegistry& registry, void* context) -> CErrorChain* {
        auto& event = *static_cast<SEvent*>(context);
        if (CErrorChain* error = registry.dispatchEvent(event.senderFullName, event.eventName, event.parameters, true))
            return QLX_PASS(error);
        return nullptr;
    }, &event);
}

} // namespace qlx
