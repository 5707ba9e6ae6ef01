// "audio:viz-collector": the owner-side store from which the audio interface's base answers its
// clients' visualisation requests. It keeps the clients' listener registrations, writes the body
// of every "viz-data" reply from the records that wait for them, and claims the process-wide
// export slots that its parameter owner offers. Its update listeners under id 0 learn that the
// visible export slot names may have changed.
#pragma once

#include "Audio/CAudioVizData.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CUpdateListener.h"
#include "Core/Objects/CUpdateNotifier.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CAudioEnv;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioVizSlotManager;

// Attributes "env", "param-collector", "export-slot-param" (without it the collector never touches
// the slot manager), "export-opt-param1" and "export-opt-param2".
class CAudioVizCollector : public CObject, public CUpdateNotifier {
public:
    // Rebuilds the collector's claims when one of the parameters they come from changes.
    class CExportSlotParamListener : public CUpdateListener {
    public:
        explicit CExportSlotParamListener(CAudioVizCollector& owner) : mOwner(owner) {}
        void onUpdate(const CUpdateInfo* info) override;

    private:
        CAudioVizCollector& mOwner;
    };
    // What a listener by name stands for; its address is the listener's key.
    struct SNamedListener {
        CAudioVizCollector* owner = nullptr;
        const CFlexString* name = nullptr; // the map key
    };

    CAudioVizCollector() = default;
    ~CAudioVizCollector() override;

    [[nodiscard]] CErrorChain* init() override;
    // Detaches the parameter listeners.
    void release() override;

    // Listeners by name.
    const SNamedListener* getNamedListenerKey(const CFlexString& name);
    void addNamedListener(const SNamedListener* key) { changeNamedListener(key, 1); }
    void removeNamedListener(const SNamedListener* key) { changeNamedListener(key, -1); }
    // Listeners by slot (0..47; other slots are ignored).
    void addSlotListener(std::int32_t slot, const CFlexString& name) { changeSlotListener(slot, name, 1); }
    void removeSlotListener(std::int32_t slot, const CFlexString& name) { changeSlotListener(slot, name, -1); }

    // The body of a "viz-data" reply: the visualisation time, a frame per source name with waiting
    // records, then a 32-bit 0. Tells the update listeners when the slot names changed since the
    // last reply (always after the first).
    [[nodiscard]] CErrorChain* writeVizData(COutputStream& stream, double frameRate);
    // The export slot name list; a single 0 without a slot manager.
    [[nodiscard]] CErrorChain* writeExportSlotNames(COutputStream& stream);
    // The claims from the export-slot, group-names, instance-name, host-track-name and option
    // parameters.
    void updateExportSlotNames();

    CAudioVizSlotManager* getSlotManager() const { return mManager; }
    std::int32_t getCollectorId() const { return mCollectorId; }
    // The listened slots of a name (merged at the last reply), as pairs {slot, count}.
    struct SSlotCount {
        std::int32_t slot = 0;
        std::int32_t count = 0;
    };
    const CInlineArray<SSlotCount>* getListenedSlots(const CFlexString& name) const;

private:
    using CRecords = COwnedArray<CAudioVizData>;

    void changeNamedListener(const SNamedListener* key, std::int32_t change);
    void changeSlotListener(std::int32_t slot, const CFlexString& name, std::int32_t change);
    // Merges the pending slot-listener changes, then writes what waits in the listened slots.
    [[nodiscard]] CErrorChain* writeListenedSlots(COutputStream& stream, bool& isVersionChanged);
    [[nodiscard]] static CErrorChain* writeFrameHeader(COutputStream& stream, std::uint32_t count, const CFlexString& name);
    [[nodiscard]] static CErrorChain* writeRecord(COutputStream& stream, const CAudioVizData& record);
    [[nodiscard]] CErrorChain* writeFrame(COutputStream& stream, const CFlexString& name, const CAudioVizData& record);
    [[nodiscard]] CErrorChain* writeFrames(COutputStream& stream, const CFlexString& name, const CRecords& records);
    // The text of element 0 of group 0 of a string parameter; empty for other parameters.
    static CFlexString firstText(CAudioParam& param);

    CAudioVizSlotManager* mManager = nullptr; // process-wide; null without "export-slot-param"
    std::int32_t mCollectorId = 0;
    std::int32_t mLastVersion = -1;
    CAudioParamDef* mEnableViz = nullptr; // not owned
    CAudioEnv* mEnv = nullptr;            // not owned
    CAudioParamCollector* mParamCollector = nullptr; // not owned

    CCriticalSection mNamedLock{2000};
    CTreeMap<CFlexString, SNamedListener> mNamedListeners; // live until destruction
    struct SNamedChange {
        const SNamedListener* key = nullptr;
        std::int32_t change = 0;
    };
    CInlineArray<SNamedChange>* mNamedChanges = nullptr; // owned, under the environment's lock

    CCriticalSection mPendingLock{2000};
    CTreeMap<const SNamedListener*, CRecords> mPendingRecords; // each entry holds a record at least

    CCriticalSection mChangeLock{2000};
    CTreeMap<CFlexString, CInlineArray<SSlotCount>>* mSlotChanges = nullptr; // owned, made on first use

    CCriticalSection mOuterLock{2000}; // the listened-slot phase of a reply
    CTreeMap<CFlexString, CInlineArray<SSlotCount>> mListenedSlots; // positive counts

    // The export-slot listener first, then those of the group-names, instance-name,
    // host-track-name and the two option parameters.
    COwnedArray<CExportSlotParamListener> mParamListeners;
    CAudioParam* mExportSlot = nullptr;
    CAudioParam* mGroupNames = nullptr;
    CAudioParam* mInstanceName = nullptr;
    CAudioParam* mHostTrackName = nullptr;
    CAudioParam* mOption1 = nullptr;
    CAudioParam* mOption2 = nullptr;
};

} // namespace qlx
