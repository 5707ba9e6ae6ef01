// CVizExchange ("ui:viz-exchange"): the user-interface end of the visualisation stream. It is the
// visualisation consumer of the audio interface client named by "interface-client", asks it for
// data on every tick of its timer child (template "timer-tag", "fps"), passing the tick rate it
// measures itself, and hands each frame to the listeners of its slot once the reply's reference
// time reaches the frame's time stamp. Listeners fed nothing for "inactive-timeout" seconds are
// cleared once. It also keeps the export slot names ("export-slot-names-changed" when they
// arrive). User-interface thread.
#pragma once

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioVizData.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"

#include <cstdint>

namespace qlx {

// What a listener of the exchange offers. The frame stays the exchange's: a listener copies what
// it keeps.
class CVizListener {
public:
    virtual ~CVizListener() = default;
    // Data stopped or was cleared: drop what is shown.
    virtual void clearViz() = 0;
    virtual void processVizData(const CFlexString& slotName, const CAudioVizData& frame, std::int32_t reserved) = 0;
};

struct CVizListenerEntry {
    std::int32_t listenerId = 0; // under which the client knows the listener (given by addListener)
    std::int32_t slotKey = 0;    // must equal a frame's kind
    std::int32_t secondFilter = -1; // -1 = any; against the channel of frames of a negative kind
    std::int32_t thirdFilter = -1;  // -1 = any; against the index
    std::int32_t ticksSinceFed = 0; // stops at the inactive timeout
    bool isStale = false;
};

class CVizExchange : public CObject, public CAudioInterfaceVizProcessor {
public:
    CVizExchange();
    ~CVizExchange() override;

    static void registerHandlers(CClassEventTable& table);

    // CObject's, the rates, the client binding, the request for the export slot names.
    [[nodiscard]] CErrorChain* init() override;
    // Leaves the client and unlistens every listener, then CObject's release.
    void release() override;

    // Handlers
    // "fps": the rate (at least 1) and the inactive timeout; makes the timer or sets its "fps".
    [[nodiscard]] virtual CErrorChain* attrFps(CAttrValue& value);
    // "on-timer": ages the listeners (while active), measures the tick rate, requests data.
    [[nodiscard]] virtual CErrorChain* onTimer();

    void startViz() override { mIsActive = true; }
    void stopViz() override { mIsActive = false; }
    // Drops every queued frame and clears every listener.
    void clearClient() override;
    [[nodiscard]] CErrorChain* readVizData(CMemoryReader& message) override;
    [[nodiscard]] CErrorChain* readExportSlotNames(CMemoryReader& message) override;

    // To the listeners of the slot whose slot key and filters accept the frame.
    void deliverFrame(const CFlexString& slotName, const CAudioVizData& frame);
    // Registers the listener with the client ("listen-viz" of export slot exportSlot, or -1: the
    // source named slotName) and adds its entry under slotName with the slot key and filters of
    // filters, the id the client gave, fed and not stale. A listener added to the slot again
    // replaces its registration. The listener id; 0 without a client, and no entry.
    std::int32_t addListener(const CFlexString& slotName, std::int32_t exportSlot, CVizListener* listener,
                             const CVizListenerEntry& filters);
    void unlistenAll();

    double getMeasuredRate() const { return mMeasuredRate; }
    std::int32_t getInactiveTimeout() const { return mInactiveTimeout; }
    CObject* getTimer() const { return mTimer; }
    int getPendingTimeCount() const { return mPendingFrames.count(); }
    const CTreeMap<std::uint32_t, CFlexString>& getExportSlotNames() const { return mExportSlotNames; }
    const CVizListenerEntry* findEntry(const CFlexString& slotName, CVizListener* listener);

private:
    struct CVizPendingFrame : CPooled {
        CVizPendingFrame() = default;
        CVizPendingFrame(const CVizPendingFrame&) = delete;
        CVizPendingFrame& operator=(const CVizPendingFrame&) = delete;
        ~CVizPendingFrame() { delete frame; }
        CFlexString slotName;
        CAudioVizData* frame = nullptr; // owned
    };
    using CListenerMap = CTreeMap<CVizListener*, CVizListenerEntry>;

    // Delivers and drops the queued frames whose time stamp is not later than referenceTime.
    void releaseDueFrames(double referenceTime);

    bool mIsActive = false;
    CTarget<CAudioInterfaceClient*> mClient;
    double mRate = 0;
    double mIntervalStage1 = 0;
    double mIntervalStage2 = 0;
    double mMeasuredRate = 0;
    std::int64_t mLastTick = 0;
    CObject* mTimer = nullptr; // child
    CTreeMap<std::uint32_t, CFlexString> mExportSlotNames;
    CTreeMap<CFlexString, CListenerMap> mListeners; // by slot name
    std::int32_t mInactiveTimeout = 0; // ticks
    CTreeMap<double, COwnedArray<CVizPendingFrame>> mPendingFrames; // by exact time stamp, arrival order
};

} // namespace qlx
