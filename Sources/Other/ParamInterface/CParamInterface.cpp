/*
 * Passes parameter messages from a transport to the receiver registered at each end. The base end
 * runs a message at once on the thread that brings it. The client end appends it to a pending list
 * and raises an event, whose handler later takes the whole list and runs it. Neither end owns its
 * receiver; the connector lock guards the pointer and stays held while messages run, so another
 * thread cannot unregister the receiver in the middle of one.
 */
#include "Other/ParamInterface/CParamInterface.h"

#include "Core/Objects/CClassEventTable.h"

namespace qlx {

CParamInterfaceBaseConnector::~CParamInterfaceBaseConnector()
{
    CCriticalSectionLock lock(mConnectorLock);
    if (mBase)
        mBase->dropConnector();
}

void CParamInterfaceBaseConnector::setBaseObject(CParamMessageReceiver* base)
{
    CCriticalSectionLock lock(mConnectorLock);
    mBase = base;
}

CErrorChain* CParamInterfaceBaseConnector::processClientData(CMemoryReader& message)
{
    CCriticalSectionLock lock(mConnectorLock);
    if (!mBase)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CParamInterfaceBaseConnector_processClientData_NoBaseObject No base "
                                            "object defined.");
    if (CErrorChain* error = mBase->runMessage(message))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CParamInterfaceClientConnector::~CParamInterfaceClientConnector()
{
    {
        CCriticalSectionLock lock(mConnectorLock);
        if (mClient)
            mClient->dropConnector();
    }
    delete mPending;
}

void CParamInterfaceClientConnector::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CParamInterfaceClientConnector::onProcessBaseData>("process-base-data");
}

CErrorChain* CParamInterfaceClientConnector::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The listener registry delivers no event below every event bridge: what this connector
    // received would wait in its pending list for ever, and the list would grow with every reply.
    std::uint32_t bridgeThreadId = 0;
    CObjectEventBridge* bridge = nullptr;
    if (!findBridge(bridgeThreadId, bridge) || !bridge)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CParamInterfaceClientConnector_init_NoEventBridge Unable to "
                                            "locate a suitable event bridge.");
    listenObject(getFullName(), "process-base-data-proxy", "process-base-data");
    return nullptr;
}

void CParamInterfaceClientConnector::receiveBaseData(CParamMessage& message)
{
    {
        CCriticalSectionLock lock(mPendingLock);
        if (!mPending)
            mPending = new COwnedArray<CParamMessage>;
        mPending->addNew()->takeOver(message);
    }
    // Raised after the pending lock is released, since the handler takes that lock too. There is
    // no caller to return an error to, so it is logged and dropped; the message stays in the list
    // for the next run.
    CErrorChain* error = sendEvent("process-base-data-proxy");
    logError(error);
    discardError(error);
}

void CParamInterfaceClientConnector::setClientObject(CParamMessageReceiver* client)
{
    CCriticalSectionLock lock(mConnectorLock);
    mClient = client;
}

CErrorChain* CParamInterfaceClientConnector::onProcessBaseData()
{
    // A nested call, made while a message of this connector runs, returns at once; the outer loop
    // finds the new messages on its next pass.
    if (mIsRunningMessages)
        return nullptr;
    mIsRunningMessages = true;
    CErrorChain* result = nullptr;
    for (;;) {
        COwnedArray<CParamMessage>* taken = nullptr;
        {
            // The lock covers only the exchange of the pointer, so other threads can go on
            // appending while the taken batch runs.
            CCriticalSectionLock lock(mPendingLock);
            taken = mPending;
            mPending = nullptr;
        }
        if (!taken)
            break;
        CCriticalSectionLock lock(mConnectorLock);
        // Without a client the batch is deleted rather than kept. Leaving by break, not return,
        // lets the running flag be cleared below; otherwise later calls would do nothing.
        if (!mClient) {
            delete taken;
            result = QLX_ERROR_OBJ(getFullName(), "@qlxstr_CParamInterfaceClientConnector_onProcessBaseData_"
                                                  "NoClientObject No client object defined.");
            break;
        }
        for (const CParamMessage* message : *taken) {
            CMemoryReader reader(*message);
            if (CErrorChain* error = mClient->runMessage(reader)) {
                error = QLX_PASS_OBJ(error, getFullName());
                logError(error);
                discardError(error);
            }
        }
        delete taken;
    }
    mIsRunningMessages = false;
    return result;
}

} // namespace qlx
