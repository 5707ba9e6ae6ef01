// One entry of an undo history: for every parameter group that one user action changed, the
// values before and after it, with snapshots of the items they name. Filled by the parameter layer
// while it applies changes; plain data, used under its history's lock once added.
#pragma once

#include "Audio/CAudioParamStorage.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"

namespace qlx {

class CAudioParam;
class CAudioParamCollector;

class CAudioParamUndoRecord : public CPooled {
public:
    struct Snapshot : CPooled {
        std::int32_t group = 0;
        CAudioParamFormat format;
        std::int32_t beforeCount = 0; // elements
        std::int32_t afterCount = 0;
        CInlineBuf<double> before;
        CInlineBuf<double> after;
        CAudioParamData items; // what item-typed values name
    };
    struct Entry : CPooled {
        COwnedArray<Snapshot> snapshots; // in the order the groups were first changed
        // Key: element << 8 | (group & 0xFF); the elements whose edit gestures this record started.
        CTreeMap<std::int32_t, CAudioParam*> editedElements;
        Entry() = default;
        Entry(const Entry& other);
    };
    using Entries = CTreeMap<CFlexString, Entry>;

    // mergeId counts only when both records carry the merge flag.
    CAudioParamUndoRecord(const CFlexString& name, bool canMerge, std::int32_t mergeId)
        : mName(name), mCanMerge(canMerge), mMergeId(mergeId)
    {
    }
    CAudioParamUndoRecord(const CAudioParamUndoRecord& other);
    CAudioParamUndoRecord& operator=(const CAudioParamUndoRecord&) = delete;

    // Before a change of the group: the first call per group keeps the state (empty: no elements).
    void recordBefore(const CFlexString& paramName, std::int32_t group, const CAudioParamStorage& values, bool empty);
    // After it: the group's state now, unless the format changed since recordBefore.
    void recordAfter(const CFlexString& paramName, std::int32_t group, const CAudioParamStorage& values, bool empty);
    // Marks an element whose edit gesture the record started.
    void addEditedElement(const CFlexString& paramName, std::int32_t group, std::int32_t element, CAudioParam& param);
    void getEditedElements(CInlineArray<const CTreeMap<std::int32_t, CAudioParam*>*>& maps) const;

    // Takes over newer's after values when both changed the same groups the same way.
    bool merge(const CAudioParamUndoRecord& newer);
    // Write the before (undo) or after (redo) values back, handing the changes to the collector in one list.
    void undo(CAudioParamCollector& collector) { restore(collector, false); }
    void redo(CAudioParamCollector& collector) { restore(collector, true); }

    int getSnapshotCount() const;
    const CFlexString& getName() const { return mName; }
    void setName(const CFlexString& name) { mName = name; }
    bool canMerge() const { return mCanMerge; }
    std::int32_t getMergeId() const { return mMergeId; }
    const Entries& getEntries() const { return mEntries; }

private:
    void restore(CAudioParamCollector& collector, bool useAfter);

    CFlexString mName;
    bool mCanMerge;
    std::int32_t mMergeId;
    Entries mEntries;
};

} // namespace qlx
