/*
 * Keeps a local copy of what the base reports and passes messages both ways. An incoming message
 * reaches its handler by event name; the handler reads the fields from getReader() in the order
 * they were written, stores them, and then raises an event, so a subscriber already sees the new
 * value. Outgoing calls each build one message. Visualisation messages are not stored here but go
 * straight to the registered consumer, if there is one. Listener ids outlive single messages and
 * are given back to the base in release().
 */
#include "Audio/CAudioInterfaceClient.h"

#include "Audio/CAudioParamConverter.h"
#include "Core/Objects/CClassEventTable.h"
#include "Other/ParamInterface/CParamMessage.h"

#include <string>

namespace qlx {

// The message starts with a flag telling whether a description follows. A new description leaves
// the values alone; updateParam() then decides by format which updates still fit.
CErrorChain* CAudioInterfaceClient::CGroupNamesParamListener::updateParamInfo(CMemoryReader& message)
{
    bool hasInfo = false;
    if (CErrorChain* error = readMessageFlag(message, hasInfo))
        return QLX_PASS(error);
    // The parameter has no description any more. The pointer must become null along with the
    // delete, because getGroupName(), updateParam() and the destructor go by it.
    if (!hasInfo) {
        delete owner->mGroupNamesInfo;
        owner->mGroupNamesInfo = nullptr;
        owner->mGroupNamesValues.clear();
        return nullptr;
    }
    if (CErrorChain* error = CAudioParamInfo::createFromStream(&owner->mGroupNamesInfo, message))
        return QLX_PASS(error);
    return nullptr;
}

void CAudioInterfaceClient::CGroupNamesParamListener::updateParam(const CAudioParamUpdate& update)
{
    // The names are converted with the description held here, so updates that arrive before a
    // description or in another format are dropped.
    if (owner->mGroupNamesInfo && update.format == owner->mGroupNamesInfo->getFormat())
        owner->mGroupNamesValues.applyUpdate(update);
}

CAudioInterfaceClient::~CAudioInterfaceClient()
{
    delete mGroupNamesInfo;
}

void CAudioInterfaceClient::registerHandlers(CClassEventTable& table)
{
    CParamInterfaceClient::registerHandlers(table);
    table.addEvent<&CAudioInterfaceClient::onClearClient>("clear-client");
    table.addEvent<&CAudioInterfaceClient::onStartViz>("start-viz");
    table.addEvent<&CAudioInterfaceClient::onStopViz>("stop-viz");
    table.addEvent<&CAudioInterfaceClient::onUpdateInternalChannelCount>("update-internal-channel-count");
    table.addEvent<&CAudioInterfaceClient::onUpdateGroupCount>("update-group-count");
    table.addEvent<&CAudioInterfaceClient::onUpdateIoChannelCounts>("update-io-channel-counts");
    table.addEvent<&CAudioInterfaceClient::onUpdateSampleRate>("update-sample-rate");
    table.addEvent<&CAudioInterfaceClient::onVizData>("viz-data");
    table.addEvent<&CAudioInterfaceClient::onExportSlotNames>("export-slot-names");
    table.addEvent<&CAudioInterfaceClient::onImportChannelLabels>("import-channel-labels");
}

CErrorChain* CAudioInterfaceClient::init()
{
    if (CErrorChain* error = CParamInterfaceClient::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The defaults are set before the requests go out, so that they cannot overwrite an answer,
    // and views have usable numbers until the answers come.
    internalChannelCount = groupCount = inputChannelCount = outputChannelCount = 2;
    thirdChannelCount = 0;
    sampleRate = 44100.0;
    requestInternalChannelCount();
    requestGroupCount();
    requestIoChannelCounts();
    requestSampleRate();
    const CFlexString& groupNamesParam = getAttrString("group-names-param");
    if (!groupNamesParam.isEmpty()) {
        // The owner has to be set before listenParam(), since the listener's callbacks use it
        // without a check.
        mGroupNamesListener.owner = this;
        listenParam(groupNamesParam, mGroupNamesListener);
    }
    return nullptr;
}

void CAudioInterfaceClient::release()
{
    // The loop only sends and leaves the map unchanged, so the iteration stays valid. It runs
    // before the parent class is released, while messages are still sent through it.
    for (const auto& node : mVizListenerIds)
        sendUnlistenViz(node.key);
    CParamInterfaceClient::release();
}

void CAudioInterfaceClient::sendClientRequest(const char* eventName)
{
    // Fields carry no names, so their order is the contract with the receiver: the event name,
    // then the id.
    CParamMessageWriter writer(eventName);
    writer.writeInt(getClientId());
    sendMessage(writer);
}

void CAudioInterfaceClient::requestVizData(double frameRate)
{
    CParamMessageWriter writer("request-viz-data");
    writer.writeInt(getClientId());
    writer.writeDouble(frameRate);
    sendMessage(writer);
}

void CAudioInterfaceClient::requestExportSlotNames()
{
    sendClientRequest("request-export-slot-names");
}

void CAudioInterfaceClient::requestInternalChannelCount()
{
    sendClientRequest("request-internal-channel-count");
}

void CAudioInterfaceClient::requestGroupCount()
{
    sendClientRequest("request-group-count");
}

void CAudioInterfaceClient::requestIoChannelCounts()
{
    sendClientRequest("request-io-channel-counts");
}

void CAudioInterfaceClient::requestSampleRate()
{
    sendClientRequest("request-sample-rate");
}

void CAudioInterfaceClient::sendUnlistenViz(std::int32_t listenerId)
{
    CParamMessageWriter writer("unlisten-viz");
    writer.writeInt(listenerId);
    sendMessage(writer);
}

std::int32_t CAudioInterfaceClient::listenViz(std::int32_t slot, const CFlexString& name)
{
    // The test passed to makeId() reports ids still held in the map, so that a new listener does
    // not share the id of a live one.
    const std::int32_t id = makeId(mVizListenerCount, [this](std::int32_t held) { return mVizListenerIds.find(held); });
    // Held before the message is sent, so release() also withdraws this listener.
    mVizListenerIds.findOrInsert(id)->value = name;
    CParamMessageWriter writer("listen-viz");
    writer.writeInt(slot);
    writer.writeString(name);
    writer.writeInt(id);
    sendMessage(writer);
    return id;
}

void CAudioInterfaceClient::unlistenViz(std::int32_t listenerId)
{
    // An unknown id, or one already withdrawn, sends nothing.
    if (!mVizListenerIds.find(listenerId))
        return;
    sendUnlistenViz(listenerId);
    mVizListenerIds.eraseKey(listenerId);
}

CFlexString CAudioInterfaceClient::getGroupName(std::int32_t group) const
{
    // Without names, and for groups before the first, the group's number from 1.
    if (!mGroupNamesInfo || group < 0 || mGroupNamesInfo->converters.isEmpty() || !mGroupNamesInfo->converters[0])
        return CParamInterfaceClient::getGroupName(group);
    // The parameter's group 0 holds one name per element, so the group asked for serves as an
    // element index. The lookup tries the stored elements, then the default at the same index,
    // then the first default, then 0. With 3 stored elements and 1 default, group 2 reads stored
    // element 2, while group 3 falls through to default 0.
    const CAudioParamStorage& values = mGroupNamesValues;
    const std::int32_t elementSize = values.hasFormat() ? values.getFormat().elementSize : 1;
    double value = 0.0;
    if (values.hasFormat() && values.getGroupCount() > 0 && values.getElementCount(0) > group)
        value = values.getGroupValues(0)[std::int64_t(group) * elementSize];
    else if (values.getDefaultElementCount() > group)
        value = values.getDefaults().data()[std::int64_t(group) * elementSize];
    else if (values.getDefaultElementCount() > 0)
        value = values.getDefaults().data()[0];
    // For text parameters the value is the id of an item, so the converter also needs the data of
    // the same storage.
    return mGroupNamesInfo->converters[0]->valueToText(*mGroupNamesInfo, 0, value, &values.getData(),
                                                       CAudioParamConverter::kTextFull);
}

void CAudioInterfaceClient::raise(const char* eventName)
{
    // A failing subscriber is logged and goes no further: the value is already stored, and the
    // message handler still succeeds.
    CErrorChain* error = sendEvent(eventName);
    logError(error);
    discardError(error);
}

CErrorChain* CAudioInterfaceClient::readCount(std::uint32_t& count, const char* eventName)
{
    // Read into a local first, so that a failed read leaves the old count in place and raises no
    // event.
    std::uint32_t value = 0;
    if (CErrorChain* error = getReader().read32(value))
        return QLX_PASS_OBJ(error, getFullName());
    count = value;
    raise(eventName);
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onUpdateInternalChannelCount()
{
    return readCount(internalChannelCount, "update-internal-channel-count");
}

CErrorChain* CAudioInterfaceClient::onUpdateGroupCount()
{
    return readCount(groupCount, "update-group-count");
}

CErrorChain* CAudioInterfaceClient::onUpdateIoChannelCounts()
{
    // All three counts are read before one is stored, so a message that is cut short changes none
    // of them.
    std::uint32_t counts[3] = {};
    for (std::uint32_t& count : counts)
        if (CErrorChain* error = getReader().read32(count))
            return QLX_PASS_OBJ(error, getFullName());
    inputChannelCount = counts[0];
    outputChannelCount = counts[1];
    thirdChannelCount = counts[2];
    raise("update-io-channel-counts");
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onUpdateSampleRate()
{
    std::int32_t sequence = 0;
    double rate = 0.0;
    // The sequence number comes first and the rate second; a failed first read skips the second.
    CErrorChain* error = getReader().read32(sequence);
    if (!error)
        error = getReader().read64(rate);
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    // A message overtaken by a later one is dropped.
    if (sequence < mLastSampleRateSequence)
        return nullptr;
    // An equal number is accepted, so a first message numbered 0 passes the initial 0. After
    // number 5, a 4 is dropped and a 5 or 6 is taken.
    mLastSampleRateSequence = sequence;
    sampleRate = rate;
    raise("update-sample-rate");
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onVizData()
{
    // Without a consumer the message is dropped unread, which is not an error.
    if (!mVizProcessor)
        return nullptr;
    if (CErrorChain* error = mVizProcessor->readVizData(getReader()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onExportSlotNames()
{
    if (!mVizProcessor)
        return nullptr;
    if (CErrorChain* error = mVizProcessor->readExportSlotNames(getReader()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onClearClient()
{
    if (mVizProcessor)
        mVizProcessor->clearClient();
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onStartViz()
{
    if (mVizProcessor)
        mVizProcessor->startViz();
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onStopViz()
{
    if (mVizProcessor)
        mVizProcessor->stopViz();
    return nullptr;
}

CErrorChain* CAudioInterfaceClient::onImportChannelLabels()
{
    // Unlike the requests, this message carries no client id or other field.
    CParamMessageWriter writer("import-channel-labels");
    sendMessage(writer);
    return nullptr;
}

} // namespace qlx
