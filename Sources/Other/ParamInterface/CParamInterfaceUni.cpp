/*
 * Carries messages between the two ends of the link inside one process. A message to the base runs
 * straight away inside sendToBase, which reports how it went. A message to a client goes the other
 * way in two steps: sendToClient queues it under the client's id, and that client's timer event
 * later drains the queue through pollBaseData. Registering in init yields the id that both
 * directions rely on, and the queue lock covers the shared client and queue maps.
 */
#include "Other/ParamInterface/CParamInterfaceUni.h"

#include "Core/Objects/CAttrValue.h"
#include "Core/Objects/CClassEventTable.h"

namespace qlx {

CParamInterfaceBaseConnectorUni::~CParamInterfaceBaseConnectorUni()
{
    CCriticalSectionLock lock(mQueueLock);
    // Clearing each client's pointer makes its later calls harmless: sendToBase returns false,
    // polling ends at once and detach skips unregistering.
    for (auto& node : mClients)
        node.value->mBaseConnector = nullptr;
    mQueues.clear();
    mClients.clear();
}

void CParamInterfaceBaseConnectorUni::sendToClient(std::int32_t clientId, CParamMessage& message)
{
    if (message.size() == 0)
        return;
    CCriticalSectionLock lock(mQueueLock);
    if (clientId != -1) {
        // The client is looked up first because findOrInsert would otherwise create a queue for an
        // id that nobody polls.
        if (mClients.find(clientId))
            mQueues.findOrInsert(clientId)->value.addNew()->takeOver(message);
        return;
    }
    // Counting down spares one copy: with three clients remaining goes 2, 1, 0, so two get copies
    // and the third takes the original.
    int remaining = mClients.count();
    for (const auto& node : mClients) {
        CParamMessage* queued = mQueues.findOrInsert(node.key)->value.addNew();
        if (--remaining > 0)
            *queued = message;
        else
            queued->takeOver(message);
    }
}

std::int32_t CParamInterfaceBaseConnectorUni::registerClient(CParamInterfaceClientConnectorUni& client)
{
    CCriticalSectionLock lock(mQueueLock);
    // Ids only go up, so a message addressed to a client that left cannot reach a later one.
    const std::int32_t clientId = ++mLastClientId;
    mClients.findOrInsert(clientId)->value = &client;
    return clientId;
}

void CParamInterfaceBaseConnectorUni::unregisterClient(std::int32_t clientId)
{
    CCriticalSectionLock lock(mQueueLock);
    mClients.eraseKey(clientId);
    mQueues.eraseKey(clientId);
}

bool CParamInterfaceBaseConnectorUni::takeQueued(std::int32_t clientId, CParamMessage& message)
{
    CCriticalSectionLock lock(mQueueLock);
    auto* node = mQueues.find(clientId);
    if (!node || node->value.isEmpty())
        return false;
    message.takeOver(*node->value[0]);
    node->value.removeAt(0);
    return true;
}

void CParamInterfaceClientConnectorUni::registerHandlers(CClassEventTable& table)
{
    CParamInterfaceClientConnector::registerHandlers(table);
    table.addAttr<&CParamInterfaceClientConnectorUni::attrFps>("fps");
    table.addEvent<&CParamInterfaceClientConnectorUni::onTimer>("timer");
}

CErrorChain* CParamInterfaceClientConnectorUni::init()
{
    if (CErrorChain* error = CParamInterfaceClientConnector::init())
        return QLX_PASS_OBJ(error, getFullName());
    CObject* start = getRoot();
    if (CErrorChain* error = start->findObjectChecked(mBaseConnector, getAttrString("base-connector")))
        return QLX_PASS_OBJ(error, getFullName());
    mClientId = mBaseConnector->registerClient(*this);
    return nullptr;
}

void CParamInterfaceClientConnectorUni::detach()
{
    if (mBaseConnector)
        mBaseConnector->unregisterClient(mClientId);
    mBaseConnector = nullptr;
    CParamInterfaceClientConnector::detach();
}

bool CParamInterfaceClientConnectorUni::sendToBase(CParamMessage& message)
{
    if (!mBaseConnector)
        return false;
    CMemoryReader reader(message);
    return !discardError(mBaseConnector->processClientData(reader));
}

CErrorChain* CParamInterfaceClientConnectorUni::pollBaseData()
{
    CParamMessage message;
    // The base pointer is tested again on each round because a handler may detach this connector;
    // messages queued meanwhile are fetched in the same poll.
    while (mBaseConnector && mBaseConnector->takeQueued(mClientId, message))
        receiveBaseData(message);
    return nullptr;
}

CErrorChain* CParamInterfaceClientConnectorUni::attrFps(CAttrValue& value)
{
    const double fps = value.getDouble();
    if (mTimer) {
        if (CErrorChain* error = mTimer->setAttrDouble("fps", fps, true))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    const CFlexString& tag = getAttrString("timer-tag");
    CObject* child = nullptr;
    CErrorChain* error = addChild(child, tag, "timer", false);
    // addChild can report no error and still give no child, so this is caught before child is
    // used.
    if (!error && !child)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_createChild_InvalidObjectClass Object of invalid class "
                                            "created (child tag '%1', child name '%2').",
                             tag, "timer");
    if (!error)
        error = child->setAttrDouble("fps", fps, false);
    if (!error)
        error = child->init();
    if (!error)
        error = child->postInit();
    if (!error)
        error = child->initChilds();
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    child->markLoaded();
    // Set only after every start-up step succeeded, since a non-null mTimer sends later fps values
    // to the existing timer.
    mTimer = child;
    // The child's "tick" arrives here as the "timer" event, which registerHandlers binds to
    // onTimer.
    listenObject(child->getFullName(), "tick", "timer");
    return nullptr;
}

CErrorChain* CParamInterfaceClientConnectorUni::onTimer()
{
    if (CErrorChain* error = pollBaseData())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
