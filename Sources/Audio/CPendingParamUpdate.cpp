/*
 * Holds parameter updates that wait to be applied, as a linked list of nodes with their own copies
 * of the values. A new update is folded into the latest node of the same parameter and group where
 * the ranges allow it; otherwise a node is appended. An update of the whole storage is a barrier:
 * later updates of that parameter are not merged into nodes before it. The list owns its nodes,
 * and joining two lists moves or deletes the nodes of the second and leaves it empty.
 */
#include "Audio/CPendingParamUpdate.h"

#include "Audio/ParamNumbers.h"
#include "Core/Memory/CTreeMap.h"

#include <algorithm>

namespace qlx {

namespace {

// The latest node of one (parameter, group) pair while a list is merged into another.
struct PairKey {
    const CAudioParam* param;
    std::int32_t group;
    friend bool operator<(const PairKey& a, const PairKey& b)
    {
        // std::less orders unrelated pointers reliably, which the built-in comparison does not
        // promise.
        return a.param != b.param ? std::less<const CAudioParam*>()(a.param, b.param) : a.group < b.group;
    }
};
using PairIndex = CTreeMap<PairKey, CPendingParamUpdate*>;

// erase returns the following node, so the loop never steps from an erased one.
void forgetParam(PairIndex& index, const CAudioParam* param)
{
    for (auto* node = index.first(); node;)
        node = node->key.param == param ? index.erase(node) : PairIndex::nextNode(node);
}

// The index names only nodes that may still take a merge. A whole-storage node drops its
// parameter's entries, and another node replaces the older one of its pair.
void enter(PairIndex& index, CPendingParamUpdate* node)
{
    if (node->group == CAudioParamUpdate::kWholeStorage)
        forgetParam(index, node->param);
    else
        index.findOrInsert(PairKey{node->param, node->group})->value = node;
}

} // namespace

// Copies the values, so the node does not depend on the update's arrays. For item types a value is
// an item's index: the item is copied into this node's data and the new index is stored. Missing
// values count as 0.
CPendingParamUpdate::CPendingParamUpdate(CAudioParam& param, const CAudioParamUpdate& update)
    : param(&param), group(update.group), elementOffset(update.elementOffset), elementCount(update.elementCount),
      isReplacing(update.isReplacing), source(update.source), format(update.format)
{
    const std::int32_t valueCount = std::max(update.elementCount, 0) * std::max(format.elementSize, 0);
    values.allocate(valueCount);
    const CAudioParamData empty{};
    for (std::int32_t index = 0; index < valueCount; ++index) {
        const double value = update.values ? update.values[index] : 0.0;
        values[index] = format.isItemType()
                            ? data.copyItem(update.data ? *update.data : empty, roundToInt32(value), std::int32_t(format.dataType))
                            : value;
    }
}

// The result points into this node, so it is valid only until the node is merged into or deleted.
CAudioParamUpdate CPendingParamUpdate::asUpdate() const
{
    CAudioParamUpdate update;
    update.group = group;
    update.elementOffset = elementOffset;
    update.elementCount = elementCount;
    update.isReplacing = isReplacing;
    update.source = source;
    update.format = format;
    update.values = elementCount > 0 ? values.data() : nullptr;
    update.data = &data;
    return update;
}

// Combines half-open element ranges, with the update winning where they overlap: a node over [2,5)
// and an update over [4,7) give [2,7). False means the node is unchanged.
bool CPendingParamUpdate::merge(const CAudioParamUpdate& update)
{
    if (!(update.format == format))
        return false;
    const std::int64_t nodeStart = elementOffset, nodeEnd = std::int64_t(elementOffset) + elementCount;
    const std::int64_t start = update.elementOffset, end = std::int64_t(update.elementOffset) + std::max(update.elementCount, 0);
    std::int64_t mergedStart = 0, mergedEnd = 0;
    bool mergedReplacing = isReplacing;
    if (start > nodeStart) {
        if (start > nodeEnd)
            return false; // a gap
        mergedStart = nodeStart;
        // A replacing update also cuts off what lies beyond its end: [0,10) with a replacing [4,6)
        // becomes [0,6).
        mergedEnd = update.isReplacing ? end : std::max(nodeEnd, end);
        mergedReplacing = isReplacing || update.isReplacing;
    } else if (update.isReplacing) {
        // The update starts at or before the node and replaces, so no older value survives: [4,8)
        // with [2,5) becomes [2,5).
        mergedStart = start;
        mergedEnd = end;
        mergedReplacing = true;
    } else {
        // Ranges that merely touch still merge: [2,4) in front of [4,8) gives [2,8).
        if (end < nodeStart)
            return false; // a gap
        mergedStart = start;
        mergedEnd = std::max(end, nodeEnd);
    }
    const std::int32_t elementSize = format.elementSize;
    // Checked before any item is copied, so a refusal leaves nothing behind in data.
    if (mergedEnd - mergedStart > format.getMaxElementCount())
        return false;
    const bool isItemType = format.isItemType();
    const CAudioParamData empty{};
    CInlineBuf<double> merged;
    merged.allocate(std::int32_t((mergedEnd - mergedStart) * elementSize));
    for (std::int64_t position = mergedStart; position < mergedEnd; ++position) {
        double* target = merged.data() + (position - mergedStart) * elementSize;
        const bool fromUpdate = position >= start && position < end;
        for (std::int32_t slot = 0; slot < elementSize; ++slot) {
            if (!fromUpdate) {
                // Gaps were refused above, so a position outside the update lies inside the old
                // node.
                target[slot] = values[std::int32_t((position - nodeStart) * elementSize + slot)];
                continue;
            }
            const double value = update.values ? update.values[(position - start) * elementSize + slot] : 0.0;
            target[slot] = isItemType ? data.copyItem(update.data ? *update.data : empty, roundToInt32(value),
                                                      std::int32_t(format.dataType))
                                      : value;
        }
    }
    // Removes the items whose old values were cut off or overwritten. This needs the old values
    // and offsets, so it must run before takeOver.
    if (isItemType)
        for (std::int64_t position = nodeStart; position < nodeEnd; ++position)
            if (position < mergedStart || position >= mergedEnd || (position >= start && position < end))
                data.removeItem(roundToInt32(values[std::int32_t(position - nodeStart)]));
    values.takeOver(merged);
    elementOffset = std::int32_t(mergedStart);
    elementCount = std::int32_t(mergedEnd - mergedStart);
    isReplacing = mergedReplacing;
    return true;
}

void CPendingParamUpdateList::appendNode(CPendingParamUpdate* node)
{
    // The node may come from another list, so its old link must be cut.
    node->next = nullptr;
    if (mTail)
        mTail->next = node;
    else
        mHead = node;
    mTail = node;
}

// Looks for the last node of the pair that follows any whole-storage node of the parameter; only
// that one may take the update without changing the order within the parameter.
bool CPendingParamUpdateList::mergeUpdate(CAudioParam& param, const CAudioParamUpdate& update)
{
    if (update.group == CAudioParamUpdate::kWholeStorage)
        return false;
    CPendingParamUpdate* candidate = nullptr;
    for (CPendingParamUpdate* node = mHead; node; node = node->next) {
        if (node->param != &param)
            continue;
        if (node->group == CAudioParamUpdate::kWholeStorage)
            candidate = nullptr;
        else if (node->group == update.group)
            candidate = node;
    }
    return candidate && candidate->merge(update);
}

void CPendingParamUpdateList::mergeList(CPendingParamUpdateList& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        append(other);
        return;
    }
    // The index saves a walk through the list for each incoming node.
    PairIndex index;
    for (CPendingParamUpdate* node = mHead; node; node = node->next)
        enter(index, node);
    CPendingParamUpdate* node = other.mHead;
    other.mHead = other.mTail = nullptr;
    while (node) {
        // Saved first, because the node is either deleted or relinked below.
        CPendingParamUpdate* next = node->next;
        auto* entry = node->group == CAudioParamUpdate::kWholeStorage ? nullptr : index.find(PairKey{node->param, node->group});
        if (entry && entry->value->merge(node->asUpdate())) {
            delete node;
        } else {
            // A node that could not merge becomes the latest of its pair, so later nodes merge
            // into it and not into an older one.
            enter(index, node);
            appendNode(node);
        }
        node = next;
    }
}

// Splices the chains without merging or walking them. The other list is emptied so that no node
// has two owners.
void CPendingParamUpdateList::append(CPendingParamUpdateList& other)
{
    if (other.isEmpty())
        return;
    if (mTail)
        mTail->next = other.mHead;
    else
        mHead = other.mHead;
    mTail = other.mTail;
    other.mHead = other.mTail = nullptr;
}

void CPendingParamUpdateList::clear()
{
    while (mHead) {
        CPendingParamUpdate* next = mHead->next;
        delete mHead;
        mHead = next;
    }
    mTail = nullptr;
}

int CPendingParamUpdateList::count() const
{
    int nodes = 0;
    for (const CPendingParamUpdate* node = mHead; node; node = node->next)
        ++nodes;
    return nodes;
}

} // namespace qlx
