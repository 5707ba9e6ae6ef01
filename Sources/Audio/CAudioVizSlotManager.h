// The process-wide export slots of visualisation data: 48 slots that every visualisation collector
// of the process shares. A slot carries the display-name claims of collectors (the first claim is
// the slot's visible name), listener counts per source name and queues of records per source name
// that collectors read. The version counts changes of the visible names. Made on first need,
// destroyed after the object trees at shut-down (destroyVizSlotTable).
#pragma once

#include "Audio/CAudioVizData.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Text/CFlexString.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

// A record queued for the collectors that listen to its source name; removed once readCount
// collectors have read it.
struct CAudioVizQueuedItem : CPooled {
    ~CAudioVizQueuedItem() { delete record; }
    CAudioVizData* record = nullptr; // owned
    CInlineArray<std::int32_t> readerIds;
    std::int32_t readCount = 0;
    CAudioVizQueuedItem* previous = nullptr;
    CAudioVizQueuedItem* next = nullptr;
};

struct CAudioVizQueue {
    CAudioVizQueuedItem* head = nullptr;
    CAudioVizQueuedItem* tail = nullptr;
    void unlink(CAudioVizQueuedItem* item);
    void deleteAll();
};

class CAudioVizSlot {
public:
    struct SClaim : CPooled {
        std::int32_t collectorId = 0;
        CFlexString text;
    };

    CAudioVizSlot() = default;
    ~CAudioVizSlot();
    CAudioVizSlot(const CAudioVizSlot&) = delete;
    CAudioVizSlot& operator=(const CAudioVizSlot&) = delete;

    CCriticalSection dataLock{2000};     // the queues and the producer
    CCriticalSection listenerLock{2000}; // the listener counts
    CTreeMap<CFlexString, std::int32_t>* listenerCounts = nullptr; // owned, made on first use
    CTreeMap<CFlexString, CAudioVizQueue> queues;
    std::int32_t producerId = -1;
    COwnedArray<SClaim> claims; // under the manager lock; the first is visible
};

class CAudioVizSlotManager {
public:
    static constexpr std::int32_t kSlotCount = 48;

    // The manager, made on first call, and a new collector id (1 first, never reused).
    static CAudioVizSlotManager& join(std::int32_t& collectorId);

    // The listener count of (slot, name) changes by change; an entry that reaches 0 goes.
    void changeListenerCount(std::int32_t slot, const CFlexString& name, std::int32_t change);
    // The claims of collector id become those of names (slot -> text): claims of slots not named
    // are withdrawn, the others set or appended. The version counts when a visible name changed.
    void setExportSlotNames(const CTreeMap<std::int32_t, CFlexString>& names, std::int32_t collectorId);
    // The number of claimed slots, then each one's index and visible text in ascending order.
    [[nodiscard]] CErrorChain* writeExportSlotNames(COutputStream& stream);
    // Under the manager lock; true when the visible name changed.
    bool removeClaim(std::int32_t slot, int index);

    std::int32_t getVersion();
    CCriticalSection& getLock() { return mLock; }
    CAudioVizSlot& getSlot(std::int32_t slot) { return mSlots[slot]; }
    // The listener count of (slot, name); 0 without an entry.
    std::int32_t getListenerCount(std::int32_t slot, const CFlexString& name);

private:
    friend void destroyVizSlotTable();
    CAudioVizSlotManager() = default;
    ~CAudioVizSlotManager() = default;
    static bool isSlot(std::int32_t slot) { return slot >= 0 && slot < kSlotCount; }

    CCriticalSection mLock{2000}; // the version and every slot's claims
    std::int32_t mVersion = 0;
    std::int32_t mCollectorCount = 0; // under the creation lock
    CAudioVizSlot mSlots[kSlotCount];
};

// At shut-down, after the object trees: destroys the manager (nothing when none was made).
void destroyVizSlotTable();

} // namespace qlx
