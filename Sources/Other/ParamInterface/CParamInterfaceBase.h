// The parameter owner's end of the parameter link. Next to a CAudioParamCollector it answers its
// clients' messages: listening to parameters and registries (every change is pushed to the
// listening client), edits and resets, edit gestures that become records of its own undo history,
// and the registries' preset commands. Its audio subclass carries the creator tag. Messages run
// on the thread that hands them to the base connector, one at a time; the undo lock guards the
// history, the pending records and the listener maps.
#pragma once

#include "Audio/CAudioParamUndo.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateListener.h"
#include "Core/Streams/CMemoryReader.h"
#include "Other/ParamInterface/CParamInterface.h"

#include <cstdint>

namespace qlx {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamInfo;
class CAudioParamRegistry;
struct CAudioParamUpdate;
class CParamMessageWriter;

class CParamInterfaceBase : public CAudioParamUndo, public CParamMessageReceiver {
public:
    // Hears one parameter for one client's listener id.
    class CParamListener : public CUpdateListener {
    public:
        void onUpdate(const CUpdateInfo* info) override;
        CParamInterfaceBase* owner = nullptr;
        CAudioParam* param = nullptr;
        std::int32_t listenerId = 0;
    };
    // Hears one registry (null when its name was not found) for one client's listener id.
    class CRegistryListener : public CUpdateListener {
    public:
        void onUpdate(const CUpdateInfo* info) override;
        CParamInterfaceBase* owner = nullptr;
        CAudioParamRegistry* registry = nullptr;
        std::int32_t listenerId = 0;
    };

    CParamInterfaceBase() = default;
    ~CParamInterfaceBase() override;

    static void registerHandlers(CClassEventTable& table);
    // The undo part, then "base-connector" and "param-collector"; registers with the connector.
    [[nodiscard]] CErrorChain* init() override;
    // Detaches every listener and leaves the connector.
    void release() override;
    // A connector placed after the base in the tree goes first at shut-down.
    void dropConnector() override { mConnector = nullptr; }

    // Runs one message: under the reader lock, reads the event name and runs that event, whose
    // handler reads its fields from the same reader.
    [[nodiscard]] CErrorChain* runMessage(CMemoryReader& message) override;

    // The history, to every client after each change.
    void onUndoHistoryChanged() override;
    // Hooks around the elements an edit gesture touches (nothing here).
    virtual void onParamEditStart(CAudioParam& param, std::int32_t group, std::int32_t element) {}
    virtual void onParamEditEnd(CAudioParam& param, std::int32_t group, std::int32_t element) {}

    // Senders (nothing without a connector). Client -1: every client.
    void sendUndoHistory(std::int32_t clientId);
    void sendUpdateParamInfo(std::int32_t listenerId, const CAudioParamInfo* info, const CAudioParamUpdate* update);
    void sendUpdateParam(std::int32_t listenerId, const CAudioParamUpdate& update);
    void sendUpdateRegistry(std::int32_t listenerId, bool factory);
    // Hands the written message to the connector.
    void sendMessage(std::int32_t clientId, CParamMessageWriter& writer);

    // Handlers of the messages to the base, in the order of its event table.
    [[nodiscard]] virtual CErrorChain* onCreateUndoData();
    [[nodiscard]] virtual CErrorChain* onRemoveUndoData();
    [[nodiscard]] virtual CErrorChain* onSubmitUndoData();
    [[nodiscard]] virtual CErrorChain* onRequestUndoHistory();
    [[nodiscard]] virtual CErrorChain* onSetUndoHistoryPos();
    [[nodiscard]] virtual CErrorChain* onListenParam();
    [[nodiscard]] virtual CErrorChain* onUnlistenParam();
    [[nodiscard]] virtual CErrorChain* onChangeParam();
    [[nodiscard]] virtual CErrorChain* onResetParam();
    [[nodiscard]] virtual CErrorChain* onListenRegistry();
    [[nodiscard]] virtual CErrorChain* onUnlistenRegistry();
    [[nodiscard]] virtual CErrorChain* onSetCurrentProgram();
    [[nodiscard]] virtual CErrorChain* onRenamePreset();
    [[nodiscard]] virtual CErrorChain* onActivateFactoryPreset();
    [[nodiscard]] virtual CErrorChain* onActivatePreset();
    [[nodiscard]] virtual CErrorChain* onRequestPreset();
    [[nodiscard]] virtual CErrorChain* onRequestBank();
    [[nodiscard]] virtual CErrorChain* onSetDefaultPreset();
    [[nodiscard]] virtual CErrorChain* onActivateDefaultPreset();
    [[nodiscard]] virtual CErrorChain* onExchangeShadowPreset();
    [[nodiscard]] virtual CErrorChain* onUpdateShadowPreset();

    CParamInterfaceBaseConnector* getConnector() const { return mConnector; }
    CAudioParamCollector* getParamCollector() const { return mParamCollector; }
    int getParamListenerCount() const { return mParamListeners.count(); }
    int getPendingRecordCount() const { return mPendingRecords.count(); }

protected:
    // The message being run (only while a handler runs).
    CMemoryReader& getReader() { return *mReader; }
    // Held while a message runs; re-entrant, so a sender may take it to keep its messages in order.
    CCriticalSection& getReaderLock() { return mReaderLock; }
    // The registry of a registry-listener id: NoParamRegistry or ParamRegistryNULL otherwise.
    [[nodiscard]] CErrorChain* getRegistry(std::int32_t listenerId, CAudioParamRegistry*& registry);

private:
    [[nodiscard]] CErrorChain* readRegistry(CAudioParamRegistry*& registry);
    // The fields of "listen-param" and "listen-registry": the name, then the listener id.
    [[nodiscard]] CErrorChain* readListenRequest(CFlexString& name, std::int32_t& listenerId);
    // The message's registry runs the command that takes nothing more of the message.
    [[nodiscard]] CErrorChain* runOnRegistry(void (CAudioParamRegistry::*command)());
    // Runs onParamEditEnd for every element whose gesture the record started.
    void endUndoDataEdits(const CAudioParamUndoRecord& record);
    CAudioParamUndoRecord* findPendingRecord(std::int32_t undoId);

    CParamInterfaceBaseConnector* mConnector = nullptr; // not owned
    CAudioParamCollector* mParamCollector = nullptr;    // not owned
    CTreeMap<std::int32_t, CAudioParamUndoRecord*> mPendingRecords; // owned records
    CCriticalSection mReaderLock{2000};
    CMemoryReader* mReader = nullptr; // under mReaderLock
    CTreeMap<std::int32_t, CParamListener> mParamListeners;
    CTreeMap<std::int32_t, CRegistryListener> mRegistryListeners;
};

} // namespace qlx
