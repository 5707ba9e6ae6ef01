/*
 * Answers the messages of visualisation clients and passes their listener registrations on to the
 * collector. A request handler reads its arguments from the shared reader in a fixed order, then
 * builds a named message and sends it to the client id it read. Registrations are kept by listener
 * id, so that each can be undone on request or at release. The collector found in init serves both
 * the registrations and the data, and its updates also trigger sending the export slot names.
 */
#include "Audio/CAudioInterfaceBase.h"

#include "Core/Objects/CClassEventTable.h"
#include "Other/ParamInterface/CParamMessage.h"

namespace qlx {

namespace {

// Fixed answers of this program: one internal channel, one group, one input and one output.
constexpr std::int32_t kInternalChannelCount = 1;
constexpr std::int32_t kGroupCount = 1;
constexpr double kSampleRate = 44100.0;

// Accepts -1 and 0 to 47: -1 stands for a listener by name, while -2 and 48 are refused.
bool isListenSlot(std::int32_t slot)
{
    return slot >= -1 && slot < 48;
}

} // namespace

void CAudioInterfaceBase::CExportSlotNameListener::onUpdate(const CUpdateInfo*)
{
    // No client asked for this update, so -1 is passed in place of a client id.
    getOwner()->sendExportSlotNames(-1);
}

CAudioInterfaceBase::~CAudioInterfaceBase() = default;

void CAudioInterfaceBase::registerHandlers(CClassEventTable& table)
{
    CParamInterfaceBase::registerHandlers(table);
    table.addEvent<&CAudioInterfaceBase::onListenViz>("listen-viz");
    table.addEvent<&CAudioInterfaceBase::onUnlistenViz>("unlisten-viz");
    table.addEvent<&CAudioInterfaceBase::onRequestVizData>("request-viz-data");
    table.addEvent<&CAudioInterfaceBase::onRequestExportSlotNames>("request-export-slot-names");
    table.addEvent<&CAudioInterfaceBase::onRequestInternalChannelCount>("request-internal-channel-count");
    table.addEvent<&CAudioInterfaceBase::onRequestGroupCount>("request-group-count");
    table.addEvent<&CAudioInterfaceBase::onRequestIoChannelCounts>("request-io-channel-counts");
    table.addEvent<&CAudioInterfaceBase::onRequestSampleRate>("request-sample-rate");
    table.addEvent<&CAudioInterfaceBase::onImportChannelLabels>("import-channel-labels");
}

CErrorChain* CAudioInterfaceBase::init()
{
    if (CErrorChain* error = CParamInterfaceBase::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mCollector, "viz-collector", true))
        return QLX_PASS_OBJ(error, getFullName());
    // The listener is attached last, because its onUpdate goes straight to the collector that was
    // looked up just above.
    mSlotNameListener = std::make_unique<CExportSlotNameListener>(this);
    mSlotNameListener->attach(mCollector, nullptr);
    return nullptr;
}

void CAudioInterfaceBase::release()
{
    // Detaching comes first, so that no collector update calls back into this object while it is
    // being released. The remaining registrations are then withdrawn while the collector pointer
    // is still in use.
    if (mSlotNameListener)
        mSlotNameListener->attach(nullptr, nullptr);
    for (const auto& node : mVizListeners)
        unregister(node.value);
    CParamInterfaceBase::release();
}

// Mirrors the two ways of adding in onListenViz: slot -1 was added by key, the others by slot and
// name. A change to one side needs the same change on the other.
void CAudioInterfaceBase::unregister(const SVizListener& listener)
{
    if (listener.slot == -1)
        mCollector->removeNamedListener(listener.namedKey);
    else
        mCollector->removeSlotListener(listener.slot, listener.name);
}

CErrorChain* CAudioInterfaceBase::onListenViz()
{
    std::int32_t slot = 0, listenerId = 0;
    CFlexString name;
    // The fields follow each other in the message as slot, name and listener id, so the reads must
    // keep that order. The first failure skips the rest, and nothing is registered.
    CErrorChain* error = getReader().read32(slot);
    if (!error)
        error = getReader().readString(name);
    if (!error)
        error = getReader().read32(listenerId);
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    // A slot outside the 48 (or -1, by name) would index past them.
    if (!isListenSlot(slot))
        return nullptr;
    // The lock covers both the lookup and the insertion, so two messages cannot register the same
    // id. A repeated id keeps its first registration: if id 7 listens to slot 3, a later request
    // for id 7 and slot 5 changes nothing until id 7 is removed.
    CCriticalSectionLock lock(getUndoLock());
    if (mVizListeners.find(listenerId))
        return nullptr;
    SVizListener& listener = mVizListeners.findOrInsert(listenerId)->value;
    listener.slot = slot;
    if (slot == -1) {
        // The key is stored with the entry, so that removal hands the collector the same key that
        // was added.
        listener.namedKey = mCollector->getNamedListenerKey(name);
        mCollector->addNamedListener(listener.namedKey);
    } else {
        listener.name = name;
        mCollector->addSlotListener(slot, name);
    }
    return nullptr;
}

CErrorChain* CAudioInterfaceBase::onUnlistenViz()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS_OBJ(error, getFullName());
    CCriticalSectionLock lock(getUndoLock());
    if (auto* node = mVizListeners.find(listenerId)) {
        // The collector is told first, because the listener's data lives in the node that erase
        // removes. An unknown id is ignored without an error.
        unregister(node->value);
        mVizListeners.erase(node);
    }
    return nullptr;
}

CErrorChain* CAudioInterfaceBase::onRequestVizData()
{
    std::int32_t clientId = 0;
    double frameRate = 0.0;
    CErrorChain* error = getReader().read32(clientId);
    if (!error)
        error = getReader().read64(frameRate);
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    CParamMessageWriter writer("viz-data");
    // The result of the write goes to the writer's check and is not returned, so this handler
    // reports only failures to read the request.
    writer.check(mCollector->writeVizData(writer.getStream(), frameRate));
    sendMessage(clientId, writer);
    return nullptr;
}

// Shared by the requests whose only argument is the client id: it reads the id and calls the given
// send method with it. The send methods return nothing, so only a failed read becomes an error.
CErrorChain* CAudioInterfaceBase::answerClient(void (CAudioInterfaceBase::*send)(std::int32_t))
{
    std::int32_t clientId = 0;
    if (CErrorChain* error = getReader().read32(clientId))
        return QLX_PASS_OBJ(error, getFullName());
    (this->*send)(clientId);
    return nullptr;
}

CErrorChain* CAudioInterfaceBase::onRequestExportSlotNames()
{
    return answerClient(&CAudioInterfaceBase::sendExportSlotNames);
}

CErrorChain* CAudioInterfaceBase::onRequestInternalChannelCount()
{
    return answerClient(&CAudioInterfaceBase::sendInternalChannelCount);
}

CErrorChain* CAudioInterfaceBase::onRequestGroupCount()
{
    return answerClient(&CAudioInterfaceBase::sendGroupCount);
}

CErrorChain* CAudioInterfaceBase::onRequestIoChannelCounts()
{
    return answerClient(&CAudioInterfaceBase::sendIoChannelCounts);
}

CErrorChain* CAudioInterfaceBase::onRequestSampleRate()
{
    return answerClient(&CAudioInterfaceBase::sendSampleRate);
}

CErrorChain* CAudioInterfaceBase::onImportChannelLabels()
{
    // The message is accepted without reading its contents.
    return nullptr;
}

void CAudioInterfaceBase::sendExportSlotNames(std::int32_t clientId)
{
    // Without a collector there are no names to write, and no message is sent.
    if (!mCollector)
        return;
    CParamMessageWriter writer("export-slot-names");
    writer.check(mCollector->writeExportSlotNames(writer.getStream()));
    sendMessage(clientId, writer);
}

// Writes the values in the order given and adds no count, so the receiver has to know how many
// integers belong to each event name.
void CAudioInterfaceBase::sendInts(std::int32_t clientId, const char* eventName, std::initializer_list<std::int32_t> values)
{
    CParamMessageWriter writer(eventName);
    for (std::int32_t value : values)
        writer.writeInt(value);
    sendMessage(clientId, writer);
}

void CAudioInterfaceBase::sendInternalChannelCount(std::int32_t clientId)
{
    sendInts(clientId, "update-internal-channel-count", {kInternalChannelCount});
}

void CAudioInterfaceBase::sendGroupCount(std::int32_t clientId)
{
    sendInts(clientId, "update-group-count", {kGroupCount});
}

void CAudioInterfaceBase::sendIoChannelCounts(std::int32_t clientId)
{
    // Three integers go out, in this order; a receiver has to read all three.
    sendInts(clientId, "update-io-channel-counts", {1, 1, 0});
}

void CAudioInterfaceBase::sendSampleRate(std::int32_t clientId)
{
    // Held until the message is handed over, so that sequence numbers leave in order.
    CCriticalSectionLock lock(getReaderLock());
    CParamMessageWriter writer("update-sample-rate");
    // The number is raised before it is written, so each message carries one more than the last.
    // The integer comes before the rate, and the receiver must read them in that order.
    writer.writeInt(++mSampleRateCount);
    writer.writeDouble(kSampleRate);
    sendMessage(clientId, writer);
}

} // namespace qlx
