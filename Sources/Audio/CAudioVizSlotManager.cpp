/*
 * Keeps the slot table that collectors share: who claims a slot's name and how many listeners a
 * source name has in it. A collector first calls join for the manager and its id, then passes that
 * id with its claims. Creation and destruction run under a separate creation lock, claims and
 * version under the manager's lock, and listener counts under the lock of their slot, so counting
 * in one slot does not hold up another.
 */
#include "Audio/CAudioVizSlotManager.h"

namespace qlx {

namespace {

// A function-local static is constructed on the first call, so the lock exists whenever it is
// needed, even during static initialisation.
CCriticalSection& creationLock()
{
    static CCriticalSection lock{2000};
    return lock;
}

CAudioVizSlotManager* sManager = nullptr; // under creationLock()

} // namespace

// A missing neighbour means the item sits at an end, so head or tail moves instead. The item must
// belong to this queue, and the caller still has to delete it.
void CAudioVizQueue::unlink(CAudioVizQueuedItem* item)
{
    (item->previous ? item->previous->next : head) = item->next;
    (item->next ? item->next->previous : tail) = item->previous;
    item->previous = item->next = nullptr;
}

void CAudioVizQueue::deleteAll()
{
    while (CAudioVizQueuedItem* item = head) {
        unlink(item);
        delete item;
    }
}

// The queues hold plain pointers, so their items must be deleted here.
CAudioVizSlot::~CAudioVizSlot()
{
    for (auto& node : queues)
        node.value.deleteAll();
    delete listenerCounts;
}

// The id is drawn under the same lock as the creation, so two collectors joining at once cannot
// get the same one.
CAudioVizSlotManager& CAudioVizSlotManager::join(std::int32_t& collectorId)
{
    CCriticalSectionLock lock(creationLock());
    if (!sManager)
        sManager = new CAudioVizSlotManager;
    collectorId = ++sManager->mCollectorCount;
    return *sManager;
}

// References handed out by join dangle after this.
void destroyVizSlotTable()
{
    CCriticalSectionLock lock(creationLock());
    delete sManager;
    sManager = nullptr;
}

void CAudioVizSlotManager::changeListenerCount(std::int32_t slot, const CFlexString& name, std::int32_t change)
{
    if (!isSlot(slot))
        return;
    CAudioVizSlot& target = mSlots[slot];
    CCriticalSectionLock lock(target.listenerLock);
    if (!target.listenerCounts)
        target.listenerCounts = new CTreeMap<CFlexString, std::int32_t>;
    auto* node = target.listenerCounts->findOrInsert(name);
    node->value += change;
    if (node->value == 0)
        target.listenerCounts->erase(node);
}

std::int32_t CAudioVizSlotManager::getListenerCount(std::int32_t slot, const CFlexString& name)
{
    if (!isSlot(slot))
        return 0;
    CAudioVizSlot& target = mSlots[slot];
    CCriticalSectionLock lock(target.listenerLock);
    const auto* node = target.listenerCounts ? target.listenerCounts->find(name) : nullptr;
    return node ? node->value : 0;
}

std::int32_t CAudioVizSlotManager::getVersion()
{
    CCriticalSectionLock lock(mLock);
    return mVersion;
}

// Removing the first claim promotes the next one, which counts as a change even if both texts are
// equal.
bool CAudioVizSlotManager::removeClaim(std::int32_t slot, int index)
{
    COwnedArray<CAudioVizSlot::SClaim>& claims = mSlots[slot].claims;
    claims.removeAt(index);
    return index == 0 || claims.isEmpty();
}

// If collectors 1 and 2 claim slot 5 in that order, a new text from 2 changes nothing visible.
// Once 1 withdraws, the text of 2 shows and the version rises.
void CAudioVizSlotManager::setExportSlotNames(const CTreeMap<std::int32_t, CFlexString>& names, std::int32_t collectorId)
{
    auto findClaim = [&](std::int32_t slot) {
        const COwnedArray<CAudioVizSlot::SClaim>& claims = mSlots[slot].claims;
        for (int index = 0; index < claims.count(); ++index)
            if (claims[index]->collectorId == collectorId)
                return index;
        return -1;
    };
    CCriticalSectionLock lock(mLock);
    bool isChanged = false;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        const int index = findClaim(slot);
        if (index >= 0 && !names.find(slot))
            isChanged |= removeClaim(slot, index);
    }
    for (const auto& node : names) {
        if (!isSlot(node.key))
            continue;
        COwnedArray<CAudioVizSlot::SClaim>& claims = mSlots[node.key].claims;
        const int index = findClaim(node.key);
        if (index >= 0) {
            if (claims[index]->text != node.value) {
                claims[index]->text = node.value;
                isChanged |= index == 0;
            }
        } else {
            // Must be tested before addNew: an appended claim is visible only when the slot had
            // none.
            isChanged |= claims.isEmpty();
            CAudioVizSlot::SClaim* claim = claims.addNew();
            claim->collectorId = collectorId;
            claim->text = node.value;
        }
    }
    // One call raises the version by one at most, however many slots changed.
    if (isChanged)
        ++mVersion;
}

// Counting and writing share one lock, so the count matches the pairs that follow.
CErrorChain* CAudioVizSlotManager::writeExportSlotNames(COutputStream& stream)
{
    CCriticalSectionLock lock(mLock);
    std::uint32_t count = 0;
    for (const CAudioVizSlot& slot : mSlots)
        count += slot.claims.isEmpty() ? 0 : 1;
    if (CErrorChain* error = stream.write(&count, 4))
        return QLX_PASS(error);
    for (std::uint32_t index = 0; index < std::uint32_t(kSlotCount); ++index) {
        if (mSlots[index].claims.isEmpty())
            continue;
        CErrorChain* error = stream.write(&index, 4);
        if (!error)
            error = stream.writeString(mSlots[index].claims[0]->text);
        if (error)
            return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
