// "audio:interface-client": the audio layer of the parameter link's user-interface end. It keeps
// the last channel counts, group count and sample rate the base sent and raises each change as an
// event of its own for the views that show them; hands visualisation messages to one consumer
// (CAudioInterfaceVizProcessor); and follows the parameter named by "group-names-param", whose
// texts name the parameter groups.
#pragma once

#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/Memory/CTreeMap.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"

#include <cstdint>

namespace qlx {

// The consumer of visualisation messages; it stores itself in the client and clears itself again
// when it is released. The readers get the client's reader just after the event name.
class CAudioInterfaceVizProcessor {
public:
    virtual ~CAudioInterfaceVizProcessor() = default;
    virtual void startViz() = 0;
    virtual void stopViz() = 0;
    virtual void clearClient() = 0;
    [[nodiscard]] virtual CErrorChain* readVizData(CMemoryReader& message) = 0;
    [[nodiscard]] virtual CErrorChain* readExportSlotNames(CMemoryReader& message) = 0;
};

class CAudioInterfaceClient : public CParamInterfaceClient {
public:
    // Keeps the description and values of the group-names parameter.
    class CGroupNamesParamListener : public CParamInterfaceParamListener {
    public:
        [[nodiscard]] CErrorChain* updateParamInfo(CMemoryReader& message) override;
        void updateParam(const CAudioParamUpdate& update) override;
        CAudioInterfaceClient* owner = nullptr;
    };

    CAudioInterfaceClient() = default;
    ~CAudioInterfaceClient() override;

    static void registerHandlers(CClassEventTable& table);
    // The parameter client, then the defaults (2 channels and groups, 44100), the four requests,
    // and the group-names parameter when "group-names-param" names one.
    [[nodiscard]] CErrorChain* init() override;
    // Sends "unlisten-viz" for every visualisation listener id held.
    void release() override;

    // Requests to the base with this client's id.
    void requestVizData(double frameRate);
    void requestExportSlotNames();
    void requestInternalChannelCount();
    void requestGroupCount();
    void requestIoChannelCounts();
    void requestSampleRate();
    // "listen-viz": the records of export slot 0..47 from the source named name, or with slot -1
    // those of the named source itself. The new listener id, held until unlistenViz.
    std::int32_t listenViz(std::int32_t slot, const CFlexString& name);
    // Only for an id this client registered.
    void unlistenViz(std::int32_t listenerId);
    // The group's display name from the group-names parameter, else its number from 1.
    CFlexString getGroupName(std::int32_t group) const override;

    void setVizProcessor(CAudioInterfaceVizProcessor* processor) { mVizProcessor = processor; }
    CAudioInterfaceVizProcessor* getVizProcessor() const { return mVizProcessor; }

    [[nodiscard]] virtual CErrorChain* onClearClient();
    [[nodiscard]] virtual CErrorChain* onStartViz();
    [[nodiscard]] virtual CErrorChain* onStopViz();
    [[nodiscard]] virtual CErrorChain* onUpdateInternalChannelCount();
    [[nodiscard]] virtual CErrorChain* onUpdateGroupCount();
    [[nodiscard]] virtual CErrorChain* onUpdateIoChannelCounts();
    [[nodiscard]] virtual CErrorChain* onUpdateSampleRate();
    [[nodiscard]] virtual CErrorChain* onVizData();
    [[nodiscard]] virtual CErrorChain* onExportSlotNames();
    [[nodiscard]] virtual CErrorChain* onImportChannelLabels();

    // The last values received (written on the client's thread only).
    std::uint32_t internalChannelCount = 0;
    std::uint32_t groupCount = 0;
    std::uint32_t inputChannelCount = 0;
    std::uint32_t outputChannelCount = 0;
    std::uint32_t thirdChannelCount = 0;
    double sampleRate = 0.0;

private:
    // Sends a message whose one field is this client's id.
    void sendClientRequest(const char* eventName);
    // Reads one count and raises the message's event.
    [[nodiscard]] CErrorChain* readCount(std::uint32_t& count, const char* eventName);
    // Raises an event of the client for its subscribers; a failure is logged.
    void raise(const char* eventName);
    void sendUnlistenViz(std::int32_t listenerId);

    CTreeMap<std::int32_t, CFlexString> mVizListenerIds; // registered through this client
    std::int32_t mVizListenerCount = 0;
    CAudioInterfaceVizProcessor* mVizProcessor = nullptr; // not owned
    std::int32_t mLastSampleRateSequence = 0;
    CAudioParamInfo* mGroupNamesInfo = nullptr; // owned
    CAudioParamStorage mGroupNamesValues;
    CGroupNamesParamListener mGroupNamesListener;
};

} // namespace qlx
