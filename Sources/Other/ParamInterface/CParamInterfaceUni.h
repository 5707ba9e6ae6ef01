// The in-process pair of connectors ("other:param-interface-base-connector-uni",
// "other:param-interface-client-connector-uni"): a message to the base runs at once on the
// sender's thread; messages to a client wait in that client's queue until its connector's timer
// fetches them on the client's thread.
#pragma once

#include "Core/Memory/CTreeMap.h"
#include "Other/ParamInterface/CParamInterface.h"

namespace qlx {

class CParamInterfaceClientConnectorUni;

// The queue lock guards the client ids, the clients and the queues; it is never held while a
// message runs.
class CParamInterfaceBaseConnectorUni : public CParamInterfaceBaseConnector {
public:
    // Client connectors still registered lose their base: a user-interface end built before the
    // owner's end outlives it at shut-down.
    ~CParamInterfaceBaseConnectorUni() override;

    // Client -1: every registered client in ascending id order, the last taking the bytes over;
    // an id not registered, or an empty message, is dropped.
    void sendToClient(std::int32_t clientId, CParamMessage& message) override;

    // A client connector joins (its id: one more than the last one given, 0 first) or leaves
    // with its queue.
    std::int32_t registerClient(CParamInterfaceClientConnectorUni& client);
    void unregisterClient(std::int32_t clientId);
    // The oldest message queued for the client, moved out; false when none waits.
    bool takeQueued(std::int32_t clientId, CParamMessage& message);

private:
    CCriticalSection mQueueLock{2000};
    std::int32_t mLastClientId = -1;
    CTreeMap<std::int32_t, CParamInterfaceClientConnectorUni*> mClients;
    CTreeMap<std::int32_t, COwnedArray<CParamMessage>> mQueues;
};

// Attributes "base-connector" (the path of the base connector, from the root), "fps" (polls per
// second: the first value makes the timer child, later ones set its rate) and "timer-tag" (the
// timer child's creator tag); event "timer" polls.
class CParamInterfaceClientConnectorUni : public CParamInterfaceClientConnector {
public:
    static void registerHandlers(CClassEventTable& table);

    // Finds the base connector and registers with it, taking its client id.
    [[nodiscard]] CErrorChain* init() override;
    // Leaves the base connector, whose queue for this client goes with every message in it.
    void detach() override;

    // False without a base connector (none found, or it is gone).
    bool sendToBase(CParamMessage& message) override;
    // Moves every message queued for this client, oldest first, through receiveBaseData.
    [[nodiscard]] CErrorChain* pollBaseData() override;

    [[nodiscard]] virtual CErrorChain* attrFps(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onTimer();

    CObject* getTimer() const { return mTimer; }

private:
    friend class CParamInterfaceBaseConnectorUni; // clears mBaseConnector as it goes

    CParamInterfaceBaseConnectorUni* mBaseConnector = nullptr; // not owned
    CObject* mTimer = nullptr; // a child
};

} // namespace qlx
