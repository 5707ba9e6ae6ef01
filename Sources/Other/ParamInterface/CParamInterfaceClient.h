// The user interface's end of the parameter link. Views never touch parameters: they register
// listeners here and call the request operations, which become messages to the base through the
// client connector; what comes back goes to the listener the message names. Keeps the last undo
// history. Its audio subclass carries the creator tag. Requests and handlers run on the
// user-interface thread that owns the client (handlers with the connector's locks held).
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CMemoryReader.h"
#include "Other/ParamInterface/CParamInterface.h"

#include <cstdint>

namespace qlx {

class CAudioPreset;
class CAudioPresetBank;
struct CAudioParamUpdate;
class CParamMessageWriter;

// Receives one parameter's description and values.
class CParamInterfaceParamListener {
public:
    virtual ~CParamInterfaceParamListener() = default;
    // Reads the flag has-info and, when set, the CAudioParamInfo from the message.
    [[nodiscard]] virtual CErrorChain* updateParamInfo(CMemoryReader& message) = 0;
    virtual void updateParam(const CAudioParamUpdate& update) = 0;
};

// Receives a registry's preset lists and the presets and banks asked for (temporaries, deleted
// after the call).
class CParamInterfaceRegistryListener {
public:
    virtual ~CParamInterfaceRegistryListener() = default;
    // Right after "listen-registry" was sent.
    virtual void onRegistryListen() = 0;
    virtual void updateRegistry(bool factory, const CFlexString& registryId, const COwnedArray<CFlexString>& presetNames,
                                std::int32_t currentIndex)
    {
    }
    [[nodiscard]] virtual CErrorChain* receivePreset(std::int32_t requestId, CAudioPreset& preset) { return nullptr; }
    [[nodiscard]] virtual CErrorChain* receiveBank(std::int32_t requestId, CAudioPresetBank& bank) { return nullptr; }
};

class CParamInterfaceClient : public CObject, public CParamMessageReceiver {
public:
    CParamInterfaceClient() = default;
    ~CParamInterfaceClient() override;

    static void registerHandlers(CClassEventTable& table);
    // Finds "client-connector", registers with it (taking its client id) and asks for the history.
    [[nodiscard]] CErrorChain* init() override;
    // Sends an unlisten message for every listener id held and leaves the connector.
    void release() override;
    // A connector placed after the client in the tree goes first at shut-down.
    void dropConnector() override { mConnector = nullptr; }

    // Runs one message under the client lock (the connector's part of a run).
    [[nodiscard]] CErrorChain* runMessage(CMemoryReader& message) override;

    // Requests. Ids are (client id << 16) + a count of their kind from 1 to 65535, skipping ids
    // still held, so that the upper half always names this client.
    std::int32_t listenParam(const CFlexString& name, CParamInterfaceParamListener& listener);
    void unlistenParam(std::int32_t listenerId);
    void changeParam(std::int32_t listenerId, const CAudioParamUpdate& update, std::int32_t undoId);
    void resetParam(std::int32_t listenerId, std::int32_t group, std::int32_t element, std::int32_t undoId, bool useFirst);
    std::int32_t createUndoData(const CFlexString& name, bool canMerge, std::int32_t mergeId);
    void removeUndoData(std::int32_t undoId);
    void submitUndoData(std::int32_t undoId, const CFlexString& name);
    void listenRegistry(const CFlexString& registryName, CParamInterfaceRegistryListener& listener, std::int32_t& listenerId);
    void unlistenRegistry(std::int32_t listenerId);
    void setCurrentProgram(std::int32_t listenerId, std::int32_t index);
    void renamePreset(std::int32_t listenerId, std::int32_t index, const CFlexString& name);
    void activateFactoryPreset(std::int32_t listenerId, std::int32_t index);
    // True when the connector delivered it and the base's handler succeeded.
    bool activatePreset(std::int32_t listenerId, const CAudioPreset& preset, std::int32_t group);
    void requestPreset(std::int32_t listenerId, std::int32_t requestId, bool factory, std::int32_t index, std::int32_t group);
    void requestBank(std::int32_t listenerId, std::int32_t requestId, bool factory);
    void requestUndoHistory();
    // Hands the written message to the connector; false without one or when the base failed.
    bool sendMessage(CParamMessageWriter& writer);

    // Handlers of the messages to the client.
    [[nodiscard]] virtual CErrorChain* onUpdateUndoHistory();
    [[nodiscard]] virtual CErrorChain* onUpdateParamInfo();
    [[nodiscard]] virtual CErrorChain* onUpdateParam();
    [[nodiscard]] virtual CErrorChain* onUpdateRegistry();
    [[nodiscard]] virtual CErrorChain* onRegistryData();

    std::int32_t getClientId() const { return mClientId; }
    CParamInterfaceClientConnector* getConnector() const { return mConnector; }
    const COwnedArray<CFlexString>& getHistoryNames() const { return mHistoryNames; }
    std::int32_t getHistoryPosition() const { return mHistoryPosition; }
    // A group's display name: the audio client names its groups; this one gives the number
    // group + 1 ("0" for -1).
    virtual CFlexString getGroupName(std::int32_t group) const;

protected:
    CMemoryReader& getReader() { return *mReader; }
    // The next id of a kind; held(id) tells ids still in use.
    template <class Held>
    std::int32_t makeId(std::int32_t& count, Held held) const;

private:
    struct SParamEntry {
        CFlexString name;
        CParamInterfaceParamListener* listener = nullptr; // not owned
    };
    struct SRegistryEntry {
        CFlexString name;
        CParamInterfaceRegistryListener* listener = nullptr; // not owned
    };
    std::int32_t mClientId = 0;
    CParamInterfaceClientConnector* mConnector = nullptr; // not owned
    COwnedArray<CFlexString> mHistoryNames;
    std::int32_t mHistoryPosition = 0;
    CCriticalSection mClientLock{2000};
    CMemoryReader* mReader = nullptr; // under mClientLock
    std::int32_t mUndoCount = 0;
    std::int32_t mParamListenerCount = 0;
    std::int32_t mRegistryListenerCount = 0;
    CTreeMap<std::int32_t, SParamEntry> mParamListeners;
    CTreeMap<std::int32_t, SRegistryEntry> mRegistryListeners;
    CTreeMap<std::int32_t, bool> mUndoIds; // made and not yet submitted or removed
};

template <class Held>
std::int32_t CParamInterfaceClient::makeId(std::int32_t& count, Held held) const
{
    constexpr std::int32_t kIdsPerKind = 0xFFFF;
    for (int attempt = 0; attempt < kIdsPerKind; ++attempt) {
        count = count % kIdsPerKind + 1;
        const std::int32_t id = std::int32_t(std::uint32_t(mClientId) << 16) + count;
        if (!held(id))
            return id;
    }
    // Every id of the kind is held: the count's next one is reused.
    count = count % kIdsPerKind + 1;
    return std::int32_t(std::uint32_t(mClientId) << 16) + count;
}

} // namespace qlx
