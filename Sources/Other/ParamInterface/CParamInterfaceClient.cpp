/*
 * Turns calls on one client into named messages for the parameter owner, and turns the owner's
 * messages back into calls on listeners held by id. Outgoing calls write their fields to a message
 * writer and leave through sendMessage; incoming messages enter at runMessage, which runs the
 * handler registered for the event name. Listener maps tie the two directions together: an id
 * chosen when listening starts travels with later requests and picks the listener when an update
 * arrives. The connector must be found by init before anything can be sent.
 */
#include "Other/ParamInterface/CParamInterfaceClient.h"

#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "Other/ParamInterface/CParamMessage.h"

namespace qlx {

CParamInterfaceClient::~CParamInterfaceClient() = default;

// The base class's events come first, then the messages this client understands. The strings are
// the protocol: each must equal the event name the sender writes, or the message finds no handler.
void CParamInterfaceClient::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CParamInterfaceClient::onUpdateUndoHistory>("update-undo-history");
    table.addEvent<&CParamInterfaceClient::onUpdateParamInfo>("update-param-info");
    table.addEvent<&CParamInterfaceClient::onUpdateParam>("update-param");
    table.addEvent<&CParamInterfaceClient::onUpdateRegistry>("update-registry");
    table.addEvent<&CParamInterfaceClient::onRegistryData>("registry-data");
}

// Finds the connector, attaches to it and then asks for the undo history. The order matters: the
// request carries mClientId, which is known only once the connector has been asked for it.
CErrorChain* CParamInterfaceClient::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mConnector, "client-connector", true))
        return QLX_PASS_OBJ(error, getFullName());
    {
        // Attaching and reading the id form one step under the connector's lock. The scope ends
        // before requestUndoHistory, so this function no longer holds the lock while sending.
        CCriticalSectionLock lock(mConnector->getConnectorLock());
        mConnector->setClientObject(this);
        mClientId = mConnector->getClientId();
    }
    requestUndoHistory();
    return nullptr;
}

// Tells the base to drop every listener still registered, then detaches from the connector. The
// messages have to go out first, while the connector still has this client attached.
void CParamInterfaceClient::release()
{
    // The ids are copied first, so that no map is being walked while messages are sent.
    CInlineArray<std::int32_t> params, registries;
    for (const auto& node : mParamListeners)
        params.append(node.key);
    for (const auto& node : mRegistryListeners)
        registries.append(node.key);
    for (std::int32_t id : params) {
        CParamMessageWriter writer("unlisten-param");
        writer.writeInt(id);
        sendMessage(writer);
    }
    for (std::int32_t id : registries) {
        CParamMessageWriter writer("unlisten-registry");
        writer.writeInt(id);
        sendMessage(writer);
    }
    // The connector is null when init failed before finding it; sendMessage then did nothing for
    // the loops above.
    if (mConnector)
        mConnector->setClientObject(nullptr);
    CObject::release();
}

// The lock is held for the whole event, so listener callbacks made by the handlers also run under
// it and should stay short.
CErrorChain* CParamInterfaceClient::runMessage(CMemoryReader& message)
{
    CCriticalSectionLock lock(mClientLock);
    if (CErrorChain* error = runMessageEvent(*this, mReader, message))
        return QLX_PASS(error);
    return nullptr;
}

// Returns false without a connector, otherwise the connector's own answer. Most senders here drop
// the result; activatePreset hands it to its caller.
bool CParamInterfaceClient::sendMessage(CParamMessageWriter& writer)
{
    if (!mConnector)
        return false;
    CParamMessage message;
    writer.take(message);
    return mConnector->sendToBase(message);
}

// Registers the listener under a new id and asks the base for the named parameter. Only the
// pointer is stored, so the listener must stay alive until unlistenParam is called with the
// returned id.
std::int32_t CParamInterfaceClient::listenParam(const CFlexString& name, CParamInterfaceParamListener& listener)
{
    // The lambda tells makeId which ids are already held, so a live listener's entry is not
    // reused.
    const std::int32_t id = makeId(mParamListenerCount, [this](std::int32_t held) { return mParamListeners.find(held); });
    // The entry is complete before the message goes out, so an update that answers it finds its
    // listener.
    SParamEntry& entry = mParamListeners.findOrInsert(id)->value;
    entry.name = name;
    entry.listener = &listener;
    CParamMessageWriter writer("listen-param");
    writer.writeString(name);
    writer.writeInt(id);
    sendMessage(writer);
    return id;
}

// An id that is not held sends nothing, so a second call does no harm. The entry goes before the
// message, and an update still under way is then ignored by the handlers because its id is no
// longer found.
void CParamInterfaceClient::unlistenParam(std::int32_t listenerId)
{
    if (!mParamListeners.eraseKey(listenerId))
        return;
    CParamMessageWriter writer("unlisten-param");
    writer.writeInt(listenerId);
    sendMessage(writer);
}

// The listener id stands for the parameter. The base reads the fields in the order written here,
// so a change of order must be made on both sides.
void CParamInterfaceClient::changeParam(std::int32_t listenerId, const CAudioParamUpdate& update, std::int32_t undoId)
{
    CParamMessageWriter writer("change-param");
    writer.writeInt(listenerId);
    writer.writeInt(undoId);
    writer.check(update.write(writer.getStream()));
    sendMessage(writer);
}

void CParamInterfaceClient::resetParam(std::int32_t listenerId, std::int32_t group, std::int32_t element,
                                       std::int32_t undoId, bool useFirst)
{
    CParamMessageWriter writer("reset-param");
    writer.writeInt(listenerId);
    writer.writeInt(group);
    writer.writeInt(element);
    writer.writeInt(undoId);
    writer.writeFlag(useFirst);
    sendMessage(writer);
}

// The id is chosen on this side and returned at once, without waiting for the base, so edits can
// name it straight away as their undoId. It stays in mUndoIds until the data is removed or
// submitted, which keeps makeId from giving it out twice.
std::int32_t CParamInterfaceClient::createUndoData(const CFlexString& name, bool canMerge, std::int32_t mergeId)
{
    const std::int32_t id = makeId(mUndoCount, [this](std::int32_t held) { return mUndoIds.find(held); });
    mUndoIds.findOrInsert(id);
    CParamMessageWriter writer("create-undo-data");
    writer.writeInt(id);
    writer.writeString(name);
    writer.writeFlag(canMerge);
    writer.writeInt(mergeId);
    sendMessage(writer);
    return id;
}

// Frees the id for reuse. Unlike the unlisten calls, the message is sent even when the id was not
// held.
void CParamInterfaceClient::removeUndoData(std::int32_t undoId)
{
    mUndoIds.eraseKey(undoId);
    CParamMessageWriter writer("remove-undo-data");
    writer.writeInt(undoId);
    sendMessage(writer);
}

// Ends the id's use just as removeUndoData does, but asks the base to submit the data under the
// given name.
void CParamInterfaceClient::submitUndoData(std::int32_t undoId, const CFlexString& name)
{
    mUndoIds.eraseKey(undoId);
    CParamMessageWriter writer("submit-undo-data");
    writer.writeInt(undoId);
    writer.writeString(name);
    sendMessage(writer);
}

// The id is returned through a reference instead of as a result, so it is already set when
// onRegistryListen runs and a listener that owns the variable can use it there.
void CParamInterfaceClient::listenRegistry(const CFlexString& registryName, CParamInterfaceRegistryListener& listener,
                                           std::int32_t& listenerId)
{
    listenerId = makeId(mRegistryListenerCount, [this](std::int32_t held) { return mRegistryListeners.find(held); });
    SRegistryEntry& entry = mRegistryListeners.findOrInsert(listenerId)->value;
    entry.name = registryName;
    entry.listener = &listener;
    CParamMessageWriter writer("listen-registry");
    writer.writeString(registryName);
    writer.writeInt(listenerId);
    sendMessage(writer);
    listener.onRegistryListen();
}

void CParamInterfaceClient::unlistenRegistry(std::int32_t listenerId)
{
    if (!mRegistryListeners.eraseKey(listenerId))
        return;
    CParamMessageWriter writer("unlisten-registry");
    writer.writeInt(listenerId);
    sendMessage(writer);
}

void CParamInterfaceClient::setCurrentProgram(std::int32_t listenerId, std::int32_t index)
{
    CParamMessageWriter writer("set-current-program");
    writer.writeInt(listenerId);
    writer.writeInt(index);
    sendMessage(writer);
}

void CParamInterfaceClient::renamePreset(std::int32_t listenerId, std::int32_t index, const CFlexString& name)
{
    CParamMessageWriter writer("rename-preset");
    writer.writeInt(listenerId);
    writer.writeInt(index);
    writer.writeString(name);
    sendMessage(writer);
}

void CParamInterfaceClient::activateFactoryPreset(std::int32_t listenerId, std::int32_t index)
{
    CParamMessageWriter writer("activate-factory-preset");
    writer.writeInt(listenerId);
    writer.writeInt(index);
    sendMessage(writer);
}

bool CParamInterfaceClient::activatePreset(std::int32_t listenerId, const CAudioPreset& preset, std::int32_t group)
{
    CParamMessageWriter writer("activate-preset");
    writer.writeInt(listenerId);
    writer.writeInt(group);
    writer.check(preset.write(writer.getStream()));
    return sendMessage(writer);
}

// The caller picks requestId. onRegistryData reads such an id with the data and passes it to
// receivePreset, so that an answer can be matched to its request.
void CParamInterfaceClient::requestPreset(std::int32_t listenerId, std::int32_t requestId, bool factory,
                                          std::int32_t index, std::int32_t group)
{
    CParamMessageWriter writer("request-preset");
    writer.writeInt(listenerId);
    writer.writeInt(requestId);
    writer.writeFlag(factory);
    writer.writeInt(index);
    writer.writeInt(group);
    sendMessage(writer);
}

void CParamInterfaceClient::requestBank(std::int32_t listenerId, std::int32_t requestId, bool factory)
{
    CParamMessageWriter writer("request-bank");
    writer.writeInt(listenerId);
    writer.writeInt(requestId);
    writer.writeFlag(factory);
    sendMessage(writer);
}

// Sends the client id, not a listener id, because the history belongs to no single parameter or
// registry.
void CParamInterfaceClient::requestUndoHistory()
{
    CParamMessageWriter writer("request-undo-history");
    writer.writeInt(mClientId);
    sendMessage(writer);
}

// Groups count from 0 but are named from 1: group 0 gives "1".
CFlexString CParamInterfaceClient::getGroupName(std::int32_t group) const
{
    return formatInt(group + 1);
}

// Replaces the position and the names, and sends the event only after the whole list has been
// read. If reading fails at the third of five names, the first two stay in the list and no event
// is sent. A count of zero gives an empty list and still sends the event.
CErrorChain* CParamInterfaceClient::onUpdateUndoHistory()
{
    mHistoryNames.clear();
    std::int32_t count = 0;
    CErrorChain* error = getReader().read32(mHistoryPosition);
    if (!error)
        error = getReader().read32(count);
    // No count pre-sizes the list: names are appended as they are read.
    for (std::int32_t index = 0; !error && index < count; ++index) {
        CFlexString name;
        error = getReader().readString(name);
        if (!error)
            mHistoryNames.addCopy(name);
    }
    if (error)
        return QLX_PASS(error);
    if (CErrorChain* eventError = sendEvent("undo-history-changed"))
        return QLX_PASS(eventError);
    return nullptr;
}

CErrorChain* CParamInterfaceClient::onUpdateParamInfo()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    // An unknown id is not an error: the listener may have left while the message was under way.
    // The rest of the message is then left unread.
    const auto* node = mParamListeners.find(listenerId);
    if (!node)
        return nullptr;
    CParamInterfaceParamListener* listener = node->value.listener;
    // The listener reads the info straight from the message, so it must consume exactly those
    // fields; the flag read next follows them directly.
    if (CErrorChain* error = listener->updateParamInfo(getReader()))
        return QLX_PASS(error);
    bool hasUpdate = false;
    if (CErrorChain* error = readMessageFlag(getReader(), hasUpdate))
        return QLX_PASS(error);
    if (!hasUpdate)
        return nullptr;
    // Buffer and update are local, so a listener must copy whatever it wants to keep after
    // updateParam returns.
    CAudioParamUpdateBuffer buffer;
    CAudioParamUpdate update;
    if (CErrorChain* error = CAudioParamUpdate::read(buffer, getReader(), update, this))
        return QLX_PASS(error);
    listener->updateParam(update);
    return nullptr;
}

CErrorChain* CParamInterfaceClient::onUpdateParam()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    const auto* node = mParamListeners.find(listenerId);
    if (!node)
        return nullptr;
    CAudioParamUpdateBuffer buffer;
    CAudioParamUpdate update;
    if (CErrorChain* error = CAudioParamUpdate::read(buffer, getReader(), update, this))
        return QLX_PASS(error);
    node->value.listener->updateParam(update);
    return nullptr;
}

CErrorChain* CParamInterfaceClient::onUpdateRegistry()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    const auto* node = mRegistryListeners.find(listenerId);
    if (!node)
        return nullptr;
    // Everything is read into locals first, so the listener gets the complete list or, after a
    // read error, no call at all.
    bool factory = false;
    CFlexString registryId;
    std::int32_t current = -1, count = 0;
    COwnedArray<CFlexString> names;
    CErrorChain* error = readMessageFlag(getReader(), factory);
    if (!error)
        error = getReader().readString(registryId);
    if (!error)
        error = getReader().read32(current);
    if (!error)
        error = getReader().read32(count);
    for (std::int32_t index = 0; !error && index < count; ++index)
        error = getReader().readString(*names.addNew());
    if (error)
        return QLX_PASS(error);
    node->value.listener->updateRegistry(factory, registryId, names, current);
    return nullptr;
}

CErrorChain* CParamInterfaceClient::onRegistryData()
{
    std::int32_t listenerId = 0, requestId = 0;
    bool isPreset = false;
    CErrorChain* error = getReader().read32(listenerId);
    if (!error)
        error = getReader().read32(requestId);
    if (!error)
        error = readMessageFlag(getReader(), isPreset);
    if (error)
        return QLX_PASS(error);
    const auto* node = mRegistryListeners.find(listenerId);
    if (!node)
        return nullptr;
    // The flag decides how the remaining bytes are read: as one preset or as a whole bank. Both
    // objects are local and end with this handler; an error from the listener is passed on like a
    // read error.
    if (isPreset) {
        CAudioPreset preset;
        if (CErrorChain* readError = preset.read(getReader()))
            return QLX_PASS(readError);
        if (CErrorChain* listenerError = node->value.listener->receivePreset(requestId, preset))
            return QLX_PASS(listenerError);
        return nullptr;
    }
    CAudioPresetBank bank;
    if (CErrorChain* readError = bank.read(getReader()))
        return QLX_PASS(readError);
    if (CErrorChain* listenerError = node->value.listener->receiveBank(requestId, bank))
        return QLX_PASS(listenerError);
    return nullptr;
}

} // namespace qlx
