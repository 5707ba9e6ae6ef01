/*
 * Runs the messages of clients on the audio parameters and registries, and sends changes back to
 * them. runMessage admits one message at a time, and its handler reads the fields in the order
 * they were written. Listeners attached on request turn later updates into messages for the client
 * that asked. Undo records gather changes from their creation until they are submitted or removed.
 * Handlers that add or remove listeners or pending records hold the undo lock while they do so.
 */
#include "Other/ParamInterface/CParamInterfaceBase.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamRegistry.h"
#include "Core/Objects/CClassEventTable.h"
#include "Other/ParamInterface/CParamMessage.h"

namespace qlx {

namespace {

// The client a listener or undo id belongs to.
std::int32_t clientOf(std::int32_t id)
{
    // The upper 16 bits are the client and the lower 16 its own numbering: 196613 is 3 x 65536 +
    // 5, so it belongs to client 3.
    return id >> 16;
}

// An update of the whole group (or, for group 9999, the whole storage with its defaults) as a
// listener receives it on listening.
CAudioParamUpdate wholeGroupUpdate(const CAudioParamStorage& values, std::int32_t group, const void* source)
{
    CAudioParamUpdate update;
    update.group = group;
    update.isReplacing = true;
    update.source = source;
    update.format = values.getFormat();
    // The update borrows pointers into values and copies nothing, so it serves only while the
    // storage stays alive and unchanged. onListenParam keeps the parameter locked until the update
    // is sent.
    update.data = &values.getData();
    if (group == CAudioParamUpdate::kWholeStorage) {
        update.elementCount = values.getDefaultElementCount();
        update.values = update.elementCount ? values.getDefaults().data() : nullptr;
    } else if (values.hasFormat() && values.getElementCount(group) > 0) {
        // A group without elements leaves the count and the values pointer as the update was
        // constructed.
        update.elementCount = values.getElementCount(group);
        update.values = values.getGroupValues(group);
    }
    return update;
}

} // namespace

void CParamInterfaceBase::CParamListener::onUpdate(const CUpdateInfo* info)
{
    const auto* notice = static_cast<const CAudioParamNotification*>(info);
    if (!notice || !notice->update)
        return;
    // A whole-storage update can come with a new description, so both go out in one message; an
    // update of a single group goes out alone.
    if (notice->update->group == CAudioParamUpdate::kWholeStorage)
        owner->sendUpdateParamInfo(listenerId, notice->param ? notice->param->getDescription() : nullptr, notice->update);
    else
        owner->sendUpdateParam(listenerId, *notice->update);
}

void CParamInterfaceBase::CRegistryListener::onUpdate(const CUpdateInfo*)
{
    // Only the user's preset list is sent again on a change; onListenRegistry sends the factory
    // list when listening starts.
    owner->sendUpdateRegistry(listenerId, false);
}

// Detaches the listeners first, because each calls back into this object through its owner
// pointer. Records still pending belong to this object and are deleted; onSubmitUndoData takes a
// record out of the map before passing it on, so none is deleted here after that.
CParamInterfaceBase::~CParamInterfaceBase()
{
    for (auto& node : mParamListeners)
        node.value.attach(nullptr, nullptr);
    for (auto& node : mRegistryListeners)
        node.value.attach(nullptr, nullptr);
    for (auto& node : mPendingRecords)
        delete node.value;
}

// The strings are the event names carried by the messages, so a name changed here must change in
// the clients that send it. The undo class adds its own events first.
void CParamInterfaceBase::registerHandlers(CClassEventTable& table)
{
    CAudioParamUndo::registerHandlers(table);
    table.addEvent<&CParamInterfaceBase::onCreateUndoData>("create-undo-data");
    table.addEvent<&CParamInterfaceBase::onRemoveUndoData>("remove-undo-data");
    table.addEvent<&CParamInterfaceBase::onSubmitUndoData>("submit-undo-data");
    table.addEvent<&CParamInterfaceBase::onRequestUndoHistory>("request-undo-history");
    table.addEvent<&CParamInterfaceBase::onSetUndoHistoryPos>("set-undo-history-pos");
    table.addEvent<&CParamInterfaceBase::onListenParam>("listen-param");
    table.addEvent<&CParamInterfaceBase::onUnlistenParam>("unlisten-param");
    table.addEvent<&CParamInterfaceBase::onChangeParam>("change-param");
    table.addEvent<&CParamInterfaceBase::onResetParam>("reset-param");
    table.addEvent<&CParamInterfaceBase::onListenRegistry>("listen-registry");
    table.addEvent<&CParamInterfaceBase::onUnlistenRegistry>("unlisten-registry");
    table.addEvent<&CParamInterfaceBase::onSetCurrentProgram>("set-current-program");
    table.addEvent<&CParamInterfaceBase::onRenamePreset>("rename-preset");
    table.addEvent<&CParamInterfaceBase::onActivateFactoryPreset>("activate-factory-preset");
    table.addEvent<&CParamInterfaceBase::onActivatePreset>("activate-preset");
    table.addEvent<&CParamInterfaceBase::onRequestPreset>("request-preset");
    table.addEvent<&CParamInterfaceBase::onRequestBank>("request-bank");
    table.addEvent<&CParamInterfaceBase::onSetDefaultPreset>("set-default-preset");
    table.addEvent<&CParamInterfaceBase::onActivateDefaultPreset>("activate-default-preset");
    table.addEvent<&CParamInterfaceBase::onExchangeShadowPreset>("exchange-shadow-preset");
    table.addEvent<&CParamInterfaceBase::onUpdateShadowPreset>("update-shadow-preset");
}

CErrorChain* CParamInterfaceBase::init()
{
    if (CErrorChain* error = CAudioParamUndo::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mConnector, "base-connector", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mParamCollector, "param-collector", true))
        return QLX_PASS_OBJ(error, getFullName());
    setCollector(mParamCollector);
    // Done last: once registered, the connector may deliver a message from another thread, and the
    // handlers use mParamCollector without a null check.
    mConnector->setBaseObject(this);
    return nullptr;
}

void CParamInterfaceBase::release()
{
    {
        // This lock is released before the connector is called below. A running message takes the
        // connector lock first and the undo lock later, so holding them the other way round here
        // could deadlock.
        CCriticalSectionLock lock(getUndoLock());
        for (auto& node : mParamListeners)
            node.value.attach(nullptr, nullptr);
        for (auto& node : mRegistryListeners)
            node.value.attach(nullptr, nullptr);
    }
    // setBaseObject waits for the connector lock, so a message still running on another thread has
    // ended when it returns. The test covers an init that failed before finding the connector.
    if (mConnector)
        mConnector->setBaseObject(nullptr);
    CAudioParamUndo::release();
}

CErrorChain* CParamInterfaceBase::runMessage(CMemoryReader& message)
{
    // mReader is shared by the handlers, so a second message must wait until the first has
    // finished reading from it.
    CCriticalSectionLock lock(mReaderLock);
    if (CErrorChain* error = runMessageEvent(*this, mReader, message))
        return QLX_PASS(error);
    return nullptr;
}

void CParamInterfaceBase::onUndoHistoryChanged()
{
    // -1 addresses every registered client, whereas onRequestUndoHistory answers just the one that
    // asked.
    sendUndoHistory(-1);
}

void CParamInterfaceBase::sendMessage(std::int32_t clientId, CParamMessageWriter& writer)
{
    if (!mConnector)
        return;
    CParamMessage message;
    // Moves the bytes out of the writer, and the connector may take them over in turn, so each
    // message needs a writer of its own.
    writer.take(message);
    mConnector->sendToClient(clientId, message);
}

void CParamInterfaceBase::sendUndoHistory(std::int32_t clientId)
{
    // Tested here as well as in sendMessage, so that the history is not gathered for nothing.
    if (!mConnector)
        return;
    COwnedArray<CFlexString> names;
    int position = 0;
    getUndoHistory(names, position);
    CParamMessageWriter writer("update-undo-history");
    writer.writeInt(position);
    // The count goes before the names so that the receiver knows how many strings to read.
    // Position 1 with two names is sent as 1, 2, then the two strings.
    writer.writeInt(names.count());
    for (const CFlexString* name : names)
        writer.writeString(*name);
    sendMessage(clientId, writer);
}

void CParamInterfaceBase::sendUpdateParamInfo(std::int32_t listenerId, const CAudioParamInfo* info,
                                              const CAudioParamUpdate* update)
{
    if (!mConnector)
        return;
    CParamMessageWriter writer("update-param-info");
    writer.writeInt(listenerId);
    // A flag goes before each optional part, telling the receiver whether to read it. With both
    // null the message is the listener id and two false flags, which is how onListenParam reports
    // a parameter without a description.
    writer.writeFlag(info != nullptr);
    if (info)
        writer.check(info->write(writer.getStream()));
    writer.writeFlag(update != nullptr);
    if (update)
        writer.check(update->write(writer.getStream()));
    sendMessage(clientOf(listenerId), writer);
}

void CParamInterfaceBase::sendUpdateParam(std::int32_t listenerId, const CAudioParamUpdate& update)
{
    if (!mConnector)
        return;
    CParamMessageWriter writer("update-param");
    writer.writeInt(listenerId);
    writer.check(update.write(writer.getStream()));
    sendMessage(clientOf(listenerId), writer);
}

void CParamInterfaceBase::sendUpdateRegistry(std::int32_t listenerId, bool factory)
{
    CAudioParamRegistry* registry = nullptr;
    // A listener that is gone or has no registry is no failure here: there is nothing to send, so
    // the error is dropped.
    if (CErrorChain* error = getRegistry(listenerId, registry)) {
        discardError(error);
        return;
    }
    // Factory presets are listed for a master registry only; for another registry no message goes
    // out, not even an empty list.
    if (!mConnector || (factory && !registry->isMaster()))
        return;
    COwnedArray<CFlexString> names;
    std::int32_t current = -1;
    registry->getPresetNames(factory, names, current);
    CParamMessageWriter writer("update-registry");
    writer.writeInt(listenerId);
    writer.writeFlag(factory);
    writer.writeString(registry->getId());
    writer.writeInt(current);
    writer.writeInt(names.count());
    for (const CFlexString* name : names)
        writer.writeString(*name);
    sendMessage(clientOf(listenerId), writer);
}

CErrorChain* CParamInterfaceBase::getRegistry(std::int32_t listenerId, CAudioParamRegistry*& registry)
{
    // onListenRegistry reaches this point through sendUpdateRegistry with the undo lock already
    // held, so the lock has to allow entry again by the same thread. It covers the lookup only;
    // callers use the registry after it is released here.
    CCriticalSectionLock lock(getUndoLock());
    const auto* node = mRegistryListeners.find(listenerId);
    if (!node)
        return QLX_ERROR("@qlxstr_CParamInterfaceBase_getRegistry_NoParamRegistry No param registry object '%1' found.",
                         listenerId);
    registry = node->value.registry;
    // Separate from the unknown id above: onListenRegistry keeps an entry even when the requested
    // name matched no registry.
    if (!registry)
        return QLX_ERROR("@qlxstr_CParamInterfaceBase_getRegistry_ParamRegistryNULL Param registry object '%1' is NULL.",
                         listenerId);
    return nullptr;
}

// Consumes the listener id, which comes first in the message, so a handler must call this before
// it reads its other fields.
CErrorChain* CParamInterfaceBase::readRegistry(CAudioParamRegistry*& registry)
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    if (CErrorChain* error = getRegistry(listenerId, registry))
        return QLX_PASS(error);
    return nullptr;
}

// Takes no lock, so the caller must hold the undo lock for as long as it uses the record. An
// unknown id gives null, which the callers accept as having no pending record.
CAudioParamUndoRecord* CParamInterfaceBase::findPendingRecord(std::int32_t undoId)
{
    auto* node = mPendingRecords.find(undoId);
    return node ? node->value : nullptr;
}

// Announces the end of each element edit that onChangeParam started for this record. The key is
// the one built there, with the group in the low 8 bits and the element above them: 1282 gives
// group 1282 & 255 = 2 and element 1282 >> 8 = 5. The unsigned shift keeps large element numbers
// from turning negative.
void CParamInterfaceBase::endUndoDataEdits(const CAudioParamUndoRecord& record)
{
    for (const auto& entry : record.getEntries())
        for (const auto& edited : entry.value.editedElements)
            onParamEditEnd(*edited.value, edited.key & 0xFF, std::int32_t(std::uint32_t(edited.key) >> 8));
}

CErrorChain* CParamInterfaceBase::onCreateUndoData()
{
    std::int32_t undoId = 0, mergeId = 0;
    CFlexString name;
    bool canMerge = false;
    CMemoryReader& reader = getReader();
    // The fields are read in turn into one error variable; after a failure the remaining reads are
    // skipped and the first error is returned, before any state has changed.
    CErrorChain* error = reader.read32(undoId);
    if (!error)
        error = reader.readString(name);
    if (!error)
        error = readMessageFlag(reader, canMerge);
    if (!error)
        error = reader.read32(mergeId);
    if (error)
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    auto* node = mPendingRecords.findOrInsert(undoId);
    // A client that reuses an id still pending replaces the record, so the old one is deleted
    // first.
    delete node->value;
    node->value = new CAudioParamUndoRecord(name, canMerge, mergeId);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onRemoveUndoData()
{
    std::int32_t undoId = 0;
    if (CErrorChain* error = getReader().read32(undoId))
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    if (CAudioParamUndoRecord* record = findPendingRecord(undoId)) {
        // Must come before the delete, because it walks the record's entries.
        endUndoDataEdits(*record);
        delete record;
        mPendingRecords.eraseKey(undoId);
    }
    // An id without a record is accepted in silence, as it is when submitting.
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onSubmitUndoData()
{
    std::int32_t undoId = 0;
    CFlexString name;
    CErrorChain* error = getReader().read32(undoId);
    if (!error)
        error = getReader().readString(name);
    if (error)
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    CAudioParamUndoRecord* record = findPendingRecord(undoId);
    if (!record)
        return nullptr;
    // The edits end before the record joins the history, while this method still holds it.
    endUndoDataEdits(*record);
    // An empty name keeps the one given at creation.
    if (!name.isEmpty())
        record->setName(name);
    // Removes only the pointer from the map; the record itself lives on and goes to addUndoRecord.
    // Leaving the entry would make the destructor delete a record handed over.
    mPendingRecords.eraseKey(undoId);
    addUndoRecord(record);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onRequestUndoHistory()
{
    std::int32_t clientId = 0;
    if (CErrorChain* error = getReader().read32(clientId))
        return QLX_PASS(error);
    sendUndoHistory(clientId);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onSetUndoHistoryPos()
{
    std::int32_t position = 0;
    if (CErrorChain* error = getReader().read32(position))
        return QLX_PASS(error);
    setUndoHistoryPos(position, true);
    return nullptr;
}

// Both listen messages carry the name before the id, the reverse of the messages that begin with a
// listener id.
CErrorChain* CParamInterfaceBase::readListenRequest(CFlexString& name, std::int32_t& listenerId)
{
    if (CErrorChain* error = getReader().readString(name))
        return QLX_PASS(error);
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onListenParam()
{
    CFlexString name;
    std::int32_t listenerId = 0;
    if (CErrorChain* error = readListenRequest(name, listenerId))
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    // Listening again with an id in use changes nothing and sends nothing, even if the name
    // differs; the client has to unlisten first.
    if (mParamListeners.find(listenerId))
        return nullptr;
    CParamListener& listener = mParamListeners.findOrInsert(listenerId)->value;
    listener.owner = this;
    listener.param = &mParamCollector->getParam(name);
    listener.listenerId = listenerId;
    // Held from before the attach until the last group is sent, so that a change from another
    // thread cannot fall between the state sent here and the updates that follow it.
    CAudioParamLock holder(*listener.param, nullptr);
    listener.attach(mParamCollector, listener.param);
    const CAudioParamInfo* description = listener.param->getDescription();
    // The listener stays attached, so a description that arrives later still reaches the client
    // through onUpdate.
    if (!description) {
        sendUpdateParamInfo(listenerId, nullptr, nullptr);
        return nullptr;
    }
    const CAudioParamStorage& values = listener.param->getValues();
    const CAudioParamUpdate whole = wholeGroupUpdate(values, CAudioParamUpdate::kWholeStorage, this);
    // The description goes first, since the client needs it to make sense of the group values. A
    // parameter with 3 groups produces one update-param-info followed by three update-param
    // messages.
    sendUpdateParamInfo(listenerId, description, &whole);
    for (std::int32_t group = 0; group < values.getGroupCount(); ++group)
        sendUpdateParam(listenerId, wholeGroupUpdate(values, group, this));
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onUnlistenParam()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    if (auto* node = mParamListeners.find(listenerId)) {
        // Detached before the entry is erased, because erasing it destroys the listener.
        node->value.attach(nullptr, nullptr);
        mParamListeners.eraseKey(listenerId);
    }
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onChangeParam()
{
    std::int32_t listenerId = 0, undoId = 0;
    // Lives as long as update, which refers to its data and values by pointer, and so must last
    // until applyUpdate has returned.
    CAudioParamUpdateBuffer buffer;
    CAudioParamUpdate update;
    CErrorChain* error = getReader().read32(listenerId);
    if (!error)
        error = getReader().read32(undoId);
    if (!error)
        error = CAudioParamUpdate::read(buffer, getReader(), update, this);
    if (error)
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    auto* node = mParamListeners.find(listenerId);
    // The change may arrive after its listener was removed, so an unknown id is ignored rather
    // than reported.
    if (!node)
        return nullptr;
    CAudioParam& param = *node->value.param;
    CAudioParamLock holder(param, nullptr);
    const CAudioParamInfo* description = param.getDescription();
    // Drops a change made against a format the parameter no longer has, since its values would not
    // fit the present groups.
    if (!description || !(update.format == description->getFormat()))
        return nullptr;
    // Null when undoId names no pending record; the change is then applied without one and no edit
    // is announced.
    CAudioParamUndoRecord* record = findPendingRecord(undoId);
    if (record) {
        const auto* entry = record->getEntries().find(param.getName());
        // Opens an edit for each element the record has not seen yet. Offset 4 with count 3 visits
        // elements 4, 5 and 6; when a drag sends the same elements again, they are found in the
        // record and skipped, so each start is matched by one end in endUndoDataEdits.
        for (std::int32_t element = update.elementOffset; element < update.elementOffset + update.elementCount; ++element) {
            // Element 5 of group 2 gives 5 x 256 + 2 = 1282. The shift is done unsigned, and
            // endUndoDataEdits splits the key the same way, so the two must change together.
            const std::int32_t key = std::int32_t(std::uint32_t(element) << 8 | std::uint32_t(update.group & 0xFF));
            if (entry && entry->value.editedElements.find(key))
                continue;
            onParamEditStart(param, update.group, element);
            // Called before applyUpdate below, while param still holds the value from before this
            // change.
            record->addEditedElement(param.getName(), update.group, element, param);
            // Looked up again because the call above may have created the parameter's entry, for
            // which the first lookup gave null.
            entry = record->getEntries().find(param.getName());
        }
    }
    param.markPresetNamesUser(&holder, update.group, record);
    param.applyUpdate(update, &holder, {record, nullptr, false});
    return nullptr;
}

// Reads five fields, then resets under the undo lock and the parameter lock. An unknown listener,
// or a parameter that has no description yet, leaves things as they are and is no error. Unlike
// onChangeParam, this handler marks no elements as edited itself; it only passes the pending
// record along, or null when there is none.
CErrorChain* CParamInterfaceBase::onResetParam()
{
    std::int32_t listenerId = 0, group = 0, element = 0, undoId = 0;
    bool useFirst = false;
    CMemoryReader& reader = getReader();
    CErrorChain* error = reader.read32(listenerId);
    if (!error)
        error = reader.read32(group);
    if (!error)
        error = reader.read32(element);
    if (!error)
        error = reader.read32(undoId);
    if (!error)
        error = readMessageFlag(reader, useFirst);
    if (error)
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    auto* node = mParamListeners.find(listenerId);
    if (!node)
        return nullptr;
    CAudioParam& param = *node->value.param;
    CAudioParamLock holder(param, nullptr);
    if (param.getDescription())
        param.resetToGroupDefaults(group, element, &holder, {findPendingRecord(undoId), nullptr, false}, useFirst);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onListenRegistry()
{
    CFlexString name;
    std::int32_t listenerId = 0;
    if (CErrorChain* error = readListenRequest(name, listenerId))
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    if (mRegistryListeners.find(listenerId))
        return nullptr;
    CRegistryListener& listener = mRegistryListeners.findOrInsert(listenerId)->value;
    listener.owner = this;
    listener.registry = mParamCollector->findRegistry(name);
    listener.listenerId = listenerId;
    // With no registry of that name the entry stays, unattached, and nothing is sent; later
    // messages with this id then get the NULL error from getRegistry.
    if (listener.registry) {
        listener.attach(listener.registry, nullptr);
        sendUpdateRegistry(listenerId, false);
        // Sent after the user's list, and dropped inside for a registry that is not the master.
        sendUpdateRegistry(listenerId, true);
    }
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onUnlistenRegistry()
{
    std::int32_t listenerId = 0;
    if (CErrorChain* error = getReader().read32(listenerId))
        return QLX_PASS(error);
    CCriticalSectionLock lock(getUndoLock());
    if (auto* node = mRegistryListeners.find(listenerId)) {
        // As with parameters, the listener lets go of its registry before its entry is destroyed.
        node->value.attach(nullptr, nullptr);
        mRegistryListeners.eraseKey(listenerId);
    }
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onSetCurrentProgram()
{
    CAudioParamRegistry* registry = nullptr;
    std::int32_t index = 0;
    CErrorChain* error = readRegistry(registry);
    if (!error)
        error = getReader().read32(index);
    if (error)
        return QLX_PASS(error);
    // Runs without the undo lock, which getRegistry released after the lookup; this is so for the
    // other registry commands too.
    registry->setCurrentProgram(index, this);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onRenamePreset()
{
    CAudioParamRegistry* registry = nullptr;
    std::int32_t index = 0;
    CFlexString name;
    // The index and the name are read only when the registry was found, so a bad id is reported
    // before the rest of the message is looked at.
    CErrorChain* error = readRegistry(registry);
    if (!error)
        error = getReader().read32(index);
    if (!error)
        error = getReader().readString(name);
    if (error)
        return QLX_PASS(error);
    registry->renamePreset(index, name, this);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onActivateFactoryPreset()
{
    CAudioParamRegistry* registry = nullptr;
    std::int32_t index = 0;
    CErrorChain* error = readRegistry(registry);
    if (!error)
        error = getReader().read32(index);
    if (error)
        return QLX_PASS(error);
    registry->activateFactoryPreset(index);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onActivatePreset()
{
    CAudioParamRegistry* registry = nullptr;
    std::int32_t group = 0;
    CErrorChain* error = readRegistry(registry);
    if (!error)
        error = getReader().read32(group);
    // The rest of the message is the preset itself, so the registry reads on from the same reader,
    // just behind the group.
    if (!error)
        error = registry->activatePreset(getReader(), false, group);
    return error ? QLX_PASS(error) : nullptr;
}

// Reads the listener id itself instead of using readRegistry, because the reply needs the id for
// its address and its first field.
CErrorChain* CParamInterfaceBase::onRequestPreset()
{
    std::int32_t listenerId = 0, requestId = 0, index = 0, group = 0;
    bool factory = false;
    CMemoryReader& reader = getReader();
    CErrorChain* error = reader.read32(listenerId);
    if (!error)
        error = reader.read32(requestId);
    if (!error)
        error = readMessageFlag(reader, factory);
    if (!error)
        error = reader.read32(index);
    if (!error)
        error = reader.read32(group);
    CAudioParamRegistry* registry = nullptr;
    if (!error)
        error = getRegistry(listenerId, registry);
    if (error)
        return QLX_PASS(error);
    CParamMessageWriter writer("registry-data");
    writer.writeInt(listenerId);
    // The request id goes back unchanged, so the client can match the reply to its question when
    // several are under way.
    writer.writeInt(requestId);
    // True marks the data as a single preset; onRequestBank sends the same event with false for a
    // bank.
    writer.writeFlag(true);
    writer.check(registry->acquirePreset(factory, index, group, writer.getStream()));
    sendMessage(clientOf(listenerId), writer);
    return nullptr;
}

// Works like onRequestPreset, but a bank needs no index or group, so the message ends with the
// factory flag.
CErrorChain* CParamInterfaceBase::onRequestBank()
{
    std::int32_t listenerId = 0, requestId = 0;
    bool factory = false;
    CMemoryReader& reader = getReader();
    CErrorChain* error = reader.read32(listenerId);
    if (!error)
        error = reader.read32(requestId);
    if (!error)
        error = readMessageFlag(reader, factory);
    CAudioParamRegistry* registry = nullptr;
    if (!error)
        error = getRegistry(listenerId, registry);
    if (error)
        return QLX_PASS(error);
    CParamMessageWriter writer("registry-data");
    writer.writeInt(listenerId);
    writer.writeInt(requestId);
    writer.writeFlag(false);
    writer.check(registry->acquireBank(factory, writer.getStream()));
    sendMessage(clientOf(listenerId), writer);
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onSetDefaultPreset()
{
    CAudioParamRegistry* registry = nullptr;
    if (CErrorChain* error = readRegistry(registry))
        return QLX_PASS(error);
    // The registry takes the preset from the remaining bytes, so nothing may be read between the
    // listener id and this call.
    registry->setDefaultPreset(getReader());
    return nullptr;
}

// Serves the commands whose message holds nothing but a listener id: it finds the registry and
// calls the given member on it. A command with further fields needs a handler of its own.
CErrorChain* CParamInterfaceBase::runOnRegistry(void (CAudioParamRegistry::*command)())
{
    CAudioParamRegistry* registry = nullptr;
    if (CErrorChain* error = readRegistry(registry))
        return QLX_PASS(error);
    (registry->*command)();
    return nullptr;
}

CErrorChain* CParamInterfaceBase::onActivateDefaultPreset()
{
    return runOnRegistry(&CAudioParamRegistry::activateDefaultPreset);
}

CErrorChain* CParamInterfaceBase::onExchangeShadowPreset()
{
    return runOnRegistry(&CAudioParamRegistry::exchangeShadowPreset);
}

CErrorChain* CParamInterfaceBase::onUpdateShadowPreset()
{
    return runOnRegistry(&CAudioParamRegistry::updateShadowPreset);
}

} // namespace qlx
