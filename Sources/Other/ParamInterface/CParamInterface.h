// The two ends of the parameter link's transport. A base connector runs each message it receives
// on its registered CParamInterfaceBase at once; a client connector collects the messages meant
// for its CParamInterfaceClient and runs them on its own thread. Subclasses fix the transport.
#pragma once

#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CMemoryReader.h"
#include "Other/ParamInterface/CParamMessageReceiver.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CClassEventTable;

using CParamMessage = CInlineBuf<std::uint8_t>;

// Lock order: the connector lock, then the base's reader lock (held while a message runs).
class CParamInterfaceBaseConnector : public CObject {
public:
    // A base still registered drops this connector.
    ~CParamInterfaceBaseConnector() override;
    // The base registers in its init and leaves (null) in its release.
    void setBaseObject(CParamMessageReceiver* base);
    // Queues or delivers the message to one client (-1: every registered client); it may take
    // the bytes over. Any thread.
    virtual void sendToClient(std::int32_t clientId, CParamMessage& message) = 0;
    // Reads the event name and runs that event on the base, whose handler reads the fields.
    [[nodiscard]] virtual CErrorChain* processClientData(CMemoryReader& message);

protected:
    CCriticalSection mConnectorLock{2000};
    CParamMessageReceiver* mBase = nullptr; // not owned, under mConnectorLock
};

// Messages received wait in the pending list until "process-base-data" runs them on the
// connector's thread, in order of arrival. Lock order: the connector lock, then the client's lock;
// the pending lock is held only for list operations.
class CParamInterfaceClientConnector : public CObject {
public:
    CParamInterfaceClientConnector() = default;
    // A client still registered drops this connector.
    ~CParamInterfaceClientConnector() override;

    static void registerHandlers(CClassEventTable& table);
    // Subscribes to its own "process-base-data-proxy" as "process-base-data", so messages received
    // on any thread run on this one; fails for a connector below no event bridge, which would
    // never run them.
    [[nodiscard]] CErrorChain* init() override;

    // Hands the message to the base; true when the base ran it without an error.
    virtual bool sendToBase(CParamMessage& message) = 0;
    // Fetches what waits for this client (nothing here).
    [[nodiscard]] virtual CErrorChain* pollBaseData() { return nullptr; }
    // Takes the bytes over (the caller's buffer is left empty), then raises the proxy event.
    void receiveBaseData(CParamMessage& message);
    // "process-base-data": runs every pending message on the client. A message that fails is
    // logged and the others still run; messages that arrive meanwhile (a handler's request whose
    // replies are fetched at once) join the end of the run instead of running inside it.
    [[nodiscard]] virtual CErrorChain* onProcessBaseData();

    // The client registers in its init and leaves (null) in its release, under the connector lock.
    void setClientObject(CParamMessageReceiver* client);
    std::int32_t getClientId() const { return mClientId; }
    CCriticalSection& getConnectorLock() { return mConnectorLock; }

protected:
    std::int32_t mClientId = 0;

private:
    CCriticalSection mConnectorLock{2000};
    CParamMessageReceiver* mClient = nullptr; // not owned, under mConnectorLock
    CCriticalSection mPendingLock{2000};
    COwnedArray<CParamMessage>* mPending = nullptr; // owned, under mPendingLock; null when empty
    bool mIsRunningMessages = false; // on the connector's thread
};

} // namespace qlx
