/*
 * Captures the values of parameter groups around a change, and copies or combines these captures.
 * For each group recordBefore must come first, because it alone creates the snapshot; recordAfter
 * then fills in the result and may be repeated, the last call counting. For item types a snapshot
 * holds its own copies of the items, so the ids in its values refer to the snapshot's items and
 * not to the storage they were read from. Before after values are replaced, their old items are
 * released.
 */
#include "Audio/CAudioParamUndoRecord.h"

#include "Audio/ParamNumbers.h"

namespace qlx {

namespace {

using Snapshot = CAudioParamUndoRecord::Snapshot;

Snapshot* findSnapshot(CAudioParamUndoRecord::Entry& entry, std::int32_t group)
{
    for (Snapshot* snapshot : entry.snapshots)
        if (snapshot->group == group)
            return snapshot;
    return nullptr;
}

// The count is in doubles here, while copyValues takes elements. The values keep their now stale
// ids, so callers overwrite them right afterwards.
void releaseItems(Snapshot& snapshot, const CInlineBuf<double>& values, std::int32_t count)
{
    if (!snapshot.format.isItemType())
        return;
    for (std::int32_t index = 0; index < count && index < values.size(); ++index)
        snapshot.items.removeItem(roundToInt32(values[index]));
}

// Copies count elements of values into out; item ids get copies of their items in the snapshot.
void copyValues(Snapshot& snapshot, CInlineBuf<double>& out, const double* values, std::int32_t count,
                const CAudioParamData& source)
{
    // Three elements of size 2 make 6 doubles. With a count of 0 the loop never reads values,
    // which may then be null.
    const std::int32_t valueCount = count * snapshot.format.elementSize;
    out.allocate(valueCount);
    // Item ids travel as doubles, so they are rounded back to integers before the lookup; the
    // copy's id in the snapshot is what gets stored.
    for (std::int32_t index = 0; index < valueCount; ++index)
        out[index] = snapshot.format.isItemType()
                         ? snapshot.items.copyItem(source, roundToInt32(values[index]), std::int32_t(snapshot.format.dataType))
                         : values[index];
}

// The empty flag wins over what the storage holds, which lets a caller record a group as having no
// elements.
std::int32_t elementsOf(const CAudioParamStorage& values, std::int32_t group, bool empty)
{
    return empty || !values.hasFormat() ? 0 : values.getElementCount(group);
}

} // namespace

CAudioParamUndoRecord::Entry::Entry(const Entry& other) : CPooled(), editedElements(other.editedElements)
{
    for (const Snapshot* snapshot : other.snapshots) {
        Snapshot* copy = snapshot ? snapshots.addNew() : nullptr;
        if (!copy)
            continue;
        copy->group = snapshot->group;
        copy->format = snapshot->format;
        copy->beforeCount = snapshot->beforeCount;
        copy->afterCount = snapshot->afterCount;
        copy->before = snapshot->before;
        copy->after = snapshot->after;
        // The value arrays above were copied with their ids unchanged, so the items are taken over
        // as a whole instead of one by one under new ids.
        copy->items.assign(snapshot->items);
    }
}

CAudioParamUndoRecord::CAudioParamUndoRecord(const CAudioParamUndoRecord& other)
    : CPooled(), mName(other.mName), mCanMerge(other.mCanMerge), mMergeId(other.mMergeId), mEntries(other.mEntries)
{
}

void CAudioParamUndoRecord::recordBefore(const CFlexString& paramName, std::int32_t group,
                                         const CAudioParamStorage& values, bool empty)
{
    Entry& entry = mEntries.findOrInsert(paramName)->value;
    // Later changes within the same action must not move the undo target: if a value goes from 1
    // to 2 to 3, the snapshot keeps 1.
    if (findSnapshot(entry, group))
        return;
    Snapshot* snapshot = entry.snapshots.addNew();
    snapshot->group = group;
    snapshot->format = values.getFormat();
    snapshot->beforeCount = elementsOf(values, group, empty);
    copyValues(*snapshot, snapshot->before, values.getGroupValues(group), snapshot->beforeCount, values.getData());
}

void CAudioParamUndoRecord::recordAfter(const CFlexString& paramName, std::int32_t group,
                                        const CAudioParamStorage& values, bool empty)
{
    auto* node = mEntries.find(paramName);
    Snapshot* snapshot = node ? findSnapshot(node->value, group) : nullptr;
    // One format describes both value arrays of a snapshot, so values laid out differently cannot
    // be stored beside the earlier ones.
    if (!snapshot || !(snapshot->format == values.getFormat()))
        return;
    // Must run before the count and the values are overwritten, as they name the items a previous
    // call left behind.
    releaseItems(*snapshot, snapshot->after, snapshot->afterCount * snapshot->format.elementSize);
    snapshot->afterCount = elementsOf(values, group, empty);
    copyValues(*snapshot, snapshot->after, values.getGroupValues(group), snapshot->afterCount, values.getData());
}

void CAudioParamUndoRecord::addEditedElement(const CFlexString& paramName, std::int32_t group, std::int32_t element,
                                             CAudioParam& param)
{
    // Element 3 of group 2 gives 3 * 256 + 2 = 770. The shift is done unsigned to avoid signed
    // overflow.
    const std::int32_t key = std::int32_t(std::uint32_t(element) << 8 | std::uint32_t(group & 0xFF));
    mEntries.findOrInsert(paramName)->value.editedElements.findOrInsert(key)->value = &param;
}

void CAudioParamUndoRecord::getEditedElements(CInlineArray<const CTreeMap<std::int32_t, CAudioParam*>*>& maps) const
{
    // Hands out pointers into this record, one for each parameter even if its map is empty; they
    // must not outlive the record. The caller's array is appended to, not cleared.
    for (const auto& node : mEntries)
        maps.append(&node.value.editedElements);
}

// Parameters that only have edited elements add nothing, so a record made of those alone counts as
// empty and addUndoRecord deletes it.
int CAudioParamUndoRecord::getSnapshotCount() const
{
    int count = 0;
    for (const auto& node : mEntries)
        count += node.value.snapshots.count();
    return count;
}

// Checks everything first and changes values only in a second pass, so a false result leaves this
// record as it was. Snapshots are compared by index, so both records must have touched their
// groups in the same order.
bool CAudioParamUndoRecord::merge(const CAudioParamUndoRecord& newer)
{
    if (newer.mEntries.count() != mEntries.count())
        return false;
    for (const auto& node : mEntries) {
        const auto* other = newer.mEntries.find(node.key);
        if (!other || other->value.snapshots.count() != node.value.snapshots.count())
            return false;
        for (int index = 0; index < node.value.snapshots.count(); ++index) {
            const Snapshot& mine = *node.value.snapshots[index];
            const Snapshot& theirs = *other->value.snapshots[index];
            if (mine.group != theirs.group || !(mine.format == theirs.format) || mine.afterCount != theirs.afterCount)
                return false;
        }
    }
    for (auto& node : mEntries) {
        const auto* other = newer.mEntries.find(node.key);
        for (int index = 0; index < node.value.snapshots.count(); ++index) {
            Snapshot& mine = *node.value.snapshots[index];
            const Snapshot& theirs = *other->value.snapshots[index];
            // The before values stay: a change from 1 to 2 merged with one from 2 to 3 becomes 1
            // to 3. Items are copied out of the newer record, which the caller can therefore
            // delete afterwards.
            releaseItems(mine, mine.after, mine.afterCount * mine.format.elementSize);
            mine.afterCount = theirs.afterCount;
            copyValues(mine, mine.after, theirs.after.data(), theirs.afterCount, theirs.items);
        }
    }
    return true;
}


} // namespace qlx
