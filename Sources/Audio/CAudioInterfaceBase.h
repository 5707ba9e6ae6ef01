// "audio:interface-base": the audio layer of the parameter link's owner end. On top of the
// parameter messages it answers the clients' visualisation requests through a CAudioVizCollector
// ("viz-collector") and their questions about channels, groups and the sample rate, which have
// fixed answers in this program. Every change of the visible export slot names goes to every
// client.
#pragma once

#include "Audio/CAudioVizCollector.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateListener.h"
#include "Other/ParamInterface/CParamInterfaceBase.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace qlx {

class CAudioInterfaceBase : public CParamInterfaceBase {
public:
    // Sends the export slot names to every client when they may have changed.
    class CExportSlotNameListener : public COwnedUpdateListener<CAudioInterfaceBase> {
    public:
        using COwnedUpdateListener::COwnedUpdateListener;
        void onUpdate(const CUpdateInfo* info) override;
    };

    CAudioInterfaceBase() = default;
    ~CAudioInterfaceBase() override;

    static void registerHandlers(CClassEventTable& table);
    // The parameter base, then the collector ("viz-collector", required), whose name changes it
    // follows.
    [[nodiscard]] CErrorChain* init() override;
    // Leaves the collector: the name listener and every visualisation listener's registration.
    void release() override;

    // Senders; client -1: every client.
    void sendExportSlotNames(std::int32_t clientId);
    void sendInternalChannelCount(std::int32_t clientId);
    void sendGroupCount(std::int32_t clientId);
    void sendIoChannelCounts(std::int32_t clientId);
    // Counts its messages so that a client can drop one overtaken by a later one.
    void sendSampleRate(std::int32_t clientId);

    [[nodiscard]] virtual CErrorChain* onListenViz();
    [[nodiscard]] virtual CErrorChain* onUnlistenViz();
    [[nodiscard]] virtual CErrorChain* onRequestVizData();
    [[nodiscard]] virtual CErrorChain* onRequestExportSlotNames();
    [[nodiscard]] virtual CErrorChain* onRequestInternalChannelCount();
    [[nodiscard]] virtual CErrorChain* onRequestGroupCount();
    [[nodiscard]] virtual CErrorChain* onRequestIoChannelCounts();
    [[nodiscard]] virtual CErrorChain* onRequestSampleRate();
    [[nodiscard]] virtual CErrorChain* onImportChannelLabels();

    CAudioVizCollector* getVizCollector() const { return mCollector; }
    int getVizListenerCount() const { return mVizListeners.count(); }

private:
    struct SVizListener {
        std::int32_t slot = -1; // 0..47, or -1 for a listener by name
        CFlexString name;       // the source name of a slot listener
        const CAudioVizCollector::SNamedListener* namedKey = nullptr; // the collector's key of a listener by name
    };
    // Undoes a listener's registration with the collector.
    void unregister(const SVizListener& listener);
    // Reads the asking client's id and sends it the answer.
    [[nodiscard]] CErrorChain* answerClient(void (CAudioInterfaceBase::*send)(std::int32_t));
    // A message of ints only.
    void sendInts(std::int32_t clientId, const char* eventName, std::initializer_list<std::int32_t> values);

    CAudioVizCollector* mCollector = nullptr; // not owned
    CTreeMap<std::int32_t, SVizListener> mVizListeners; // under the undo lock
    std::unique_ptr<CExportSlotNameListener> mSlotNameListener;
    std::int32_t mSampleRateCount = 0; // under the reader lock
};

} // namespace qlx
