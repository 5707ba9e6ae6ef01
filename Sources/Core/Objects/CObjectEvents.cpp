// CObject's events: running, sending and posting them, subscriptions, bridges and the tree's
// listener registry.
#include "Core/Objects/CObject.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObjectEventBridge.h"
#include "Core/Errors/DebugLog.h"

#include <cassert>
#include <string>

namespace qlx {

namespace {

} // namespace

// Connects objects by event name: an event runs directly on one object, goes to listeners through
// the tree's registry, or is posted to a bridge that runs it on the bridge's thread. Posting
// writes the recipient's name, id and handler name into the parameters, from which the bridge's
// tree object finds the recipient again. Subscriptions are recorded both in mSubscriptions and,
// when there is one, in the registry, so the two must change together. A root owns its registry;
// objects that join through a parent only borrow the pointer and take their ids from it.
CObject::ListenerRegistryLink::~ListenerRegistryLink()
{
    if (isOwner)
        delete registry;
}

// --- Running, sending, posting ---

CErrorChain* CObject::runEvent(const CFlexString& eventName)
{
    CAttrMap parameters;
    return runEvent(eventName, parameters);
}

CErrorChain* CObject::runEvent(const CFlexString& eventName, CAttrMap& parameters)
{
    // An object without a class table knows no events, so each name ends in the error below.
    const CEventHandler* handler = mClassTable ? mClassTable->findEventHandler(eventName) : nullptr;
    if (!handler)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_runEvent_UnknownEvent Unknown event '%1'.", eventName);
    if (CErrorChain* error = handler->run(*this, parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CObject::sendEvent(const CFlexString& eventName, bool forced)
{
    CAttrMap parameters;
    return sendEvent(eventName, parameters, forced);
}

CErrorChain* CObject::sendEvent(const CFlexString& eventName, CAttrMap& parameters, bool forced)
{
    CListenerRegistry* registry = mListenerRegistry.registry;
    // Without a registry there can be no listeners, so sending succeeds and does nothing.
    if (!registry)
        return nullptr;
    // A copy: a handler may destroy the sender, and the registry still needs its name afterwards.
    const CFlexString fullName = getFullNameOnAnyThread();
    // The error is labelled from the copy too, because this object may be gone once dispatchEvent
    // returns.
    if (CErrorChain* error = registry->dispatchEvent(fullName, eventName, parameters, forced))
        return QLX_PASS_OBJ(error, fullName);
    return nullptr;
}

void CObject::postEvent(const CFlexString& senderText, const CFlexString& eventName)
{
    CAttrMap parameters;
    postEvent(senderText, eventName, parameters);
}

void CObject::postEvent(const CFlexString& senderText, const CFlexString& eventName, CAttrMap& parameters)
{
    uint32_t threadId = 0;
    CObjectEventBridge* bridge = nullptr;
    // With no bridge on the way up to the root, the event is dropped without a report.
    if (!findBridge(threadId, bridge))
        return;
    // These four entries are written into the caller's own map, replacing entries of the same
    // names.
    parameters.valueFor("sender").setText(senderText);
    parameters.valueFor("listener").setText(getFullNameOnAnyThread());
    // The id guards against a reused name: if an event is posted to id 7 and an object with id 9
    // has taken the name before delivery, handleBridgedEvent drops it.
    parameters.valueFor("listener-id").setInt(mObjectId);
    parameters.valueFor("listener-proc").setText(eventName);
    if (CErrorChain* error = bridge->postEvent(parameters)) {
        error = QLX_PASS_OBJ(error, getFullNameOnAnyThread());
        logError(error);
        discardError(error);
    }
}

// --- Subscriptions ---

void CObject::listenObject(const CFlexString& senderFullName, const CFlexString& eventName,
                           const CFlexString& handlerName)
{
    // The handler is resolved when subscribing, so it must already be in the class table; an
    // unknown one leaves only a debug line and no subscription.
    const CEventHandler* handler = mClassTable ? mClassTable->findEventHandler(handlerName) : nullptr;
    if (!handler) {
        std::string line = "Event handler '" + handlerName.toLowBytes() + "' not found in listenObject().";
        if (!getFullName().isEmpty())
            line += " // " + getFullName().toLowBytes();
        writeDebugLog(line.c_str());
        return;
    }
    EventSubscriptions& events = mSubscriptions.findOrInsert(senderFullName)->value;
    // The first handler for a sender and event wins. To change it, unlisten first, as
    // CTargetBase::addEventLink does.
    if (events.find(eventName))
        return;
    events.findOrInsert(eventName)->value = handler;
    if (CListenerRegistry* registry = mListenerRegistry.registry)
        registry->addListener(*this, *handler, handlerName, senderFullName, eventName);
}

void CObject::unlistenObject(const CFlexString& senderFullName, const CFlexString& eventName)
{
    auto* sender = mSubscriptions.find(senderFullName);
    if (!sender || !sender->value.eraseKey(eventName))
        return;
    // The sender's entry goes with its last event, so the call below uses the parameters and not
    // the erased node.
    if (sender->value.isEmpty())
        mSubscriptions.erase(sender);
    if (CListenerRegistry* registry = mListenerRegistry.registry)
        registry->removeListener(*this, senderFullName, eventName);
}

void CObject::releaseSubscriptions()
{
    // The registry is told while the keys still exist; clearing mSubscriptions first would leave
    // its listeners in place.
    if (CListenerRegistry* registry = mListenerRegistry.registry)
        for (auto& sender : mSubscriptions)
            for (auto& event : sender.value)
                registry->removeListener(*this, sender.key, event.key);
    mSubscriptions.clear();
}

// --- Bridges and the registry ---

CObject* CObject::findBridge(uint32_t& threadId, CObjectEventBridge*& bridge)
{
    CObject* object = this;
    // Climbs to the nearest object that does not defer to its parent, which may be this one. On a
    // null result both output arguments are left as they were.
    while (object && object->mUsesParentBridge)
        object = object->mParent;
    if (object) {
        threadId = object->mBridgeThreadId;
        bridge = object->mOwnBridge;
    }
    return object;
}

void CObject::setOwnBridge(CObjectEventBridge* bridge, uint32_t threadId)
{
    mOwnBridge = bridge;
    mBridgeThreadId = threadId;
    // Ends findBridge's climb here, so descendants that use their parent's bridge now get this
    // one.
    mUsesParentBridge = false;
}

int32_t CObject::getRegistryId() const
{
    assert(mListenerRegistry.registry);
    return mListenerRegistry.registry->getRegistryId();
}

const CFlexString& CObject::getFullNameOnAnyThread() const
{
    // Reads the cached node and not the attribute map; the name is empty until
    // joinListenerRegistry has set the pointer.
    return mFullNameValue ? mFullNameValue->getText() : getEmptyString();
}

void CObject::makeRoot(CObject& object, CListenerRegistry* registry)
{
    makeRoot(object);
    object.mListenerRegistry.registry = registry;
    // Ownership makes the root's link delete the registry. Without a registry nothing is owned and
    // the id is -1.
    object.mListenerRegistry.isOwner = registry != nullptr;
    object.mObjectId = registry ? registry->takeObjectId() : -1;
}

void CObject::joinListenerRegistry(const CObject& parent)
{
    // The attribute's node keeps its place while the attribute exists, and the name is never set
    // again, so another thread may read it without the map.
    mFullNameValue = findAttr("full-name");
    CListenerRegistry* registry = parent.mListenerRegistry.registry;
    mListenerRegistry.registry = registry;
    mListenerRegistry.isOwner = false;
    mObjectId = registry ? registry->takeObjectId() : -1;
}

void CObject::releaseBridged()
{
    // The event goes through the parent's bridge with this object's name as "sender"; a root has
    // no parent to tell.
    if (mParent)
        mParent->postEvent(getFullNameOnAnyThread(), "release-child-bridged");
}

} // namespace qlx
