/*
 * Writes visualization records to a stream for the listeners and announces which export slots this
 * collector fills. writeVizData joins two sources: records pending under this collector's named
 * listener keys, and records queued in the slots of a manager that other collectors can read too.
 * Slot listener changes are first noted in mSlotChanges and reach mListenedSlots when
 * writeListenedSlots next runs. A collector that never had an export slot parameter at init has no
 * manager, and the slot work is skipped. Pending records, noted changes and slot queues each have
 * their own lock.
 */
#include "Audio/CAudioVizCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Audio/ParamNumbers.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <string>

namespace qlx {

namespace {

// Sizes the arrays in updateExportSlotNames and bounds its loops, so a group with index 8 or above
// never claims a slot.
constexpr std::int32_t kClaimedGroups = 8;

// Adds change to the pair of slot in pairs, or appends {slot, change}; true when a pair changed.
void addSlotCount(CInlineArray<CAudioVizCollector::SSlotCount>& pairs, std::int32_t slot, std::int32_t change)
{
    for (auto& pair : pairs)
        if (pair.slot == slot) {
            // A sum that comes back to 0 stays in the list; writeListenedSlots passes over it.
            pair.count += change;
            return;
        }
    pairs.append({slot, change});
}

void appendNumber(CFlexString& text, std::int64_t number)
{
    text.appendChars(std::to_string(number).c_str());
}

CErrorChain* writeU32(COutputStream& stream, std::uint32_t value)
{
    return stream.write(&value, 4);
}

} // namespace

void CAudioVizCollector::CExportSlotParamListener::onUpdate(const CUpdateInfo*)
{
    // The names depend on all the watched parameters together, so a change of one rebuilds the
    // whole set and the update details are not needed.
    mOwner.updateExportSlotNames();
}

CAudioVizCollector::~CAudioVizCollector()
{
    // The listeners hold a reference to this collector, so they go before anything else is torn
    // down.
    while (!mParamListeners.isEmpty())
        mParamListeners.removeAt(mParamListeners.count() - 1);
    delete mSlotChanges;
    delete mNamedChanges;
}

CErrorChain* CAudioVizCollector::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    CObject* shared = getSharedObject();
    if (!shared)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2')",
                             "audio.param-enable-viz", "shared::audio.param-enable-viz");
    if (CErrorChain* error = shared->findObjectChecked(mEnableViz, CFlexString("audio.param-enable-viz")))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mEnv, "env", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mParamCollector, "param-collector", true))
        return QLX_PASS_OBJ(error, getFullName());
    const CFlexString& exportSlotName = getAttrString("export-slot-param");
    if (exportSlotName.isEmpty())
        return nullptr;
    // A collector initialised again keeps its id, so that its earlier claims stay its own.
    if (!mManager)
        mManager = &CAudioVizSlotManager::join(mCollectorId);
    // Forgets the version seen before, so that the next writeVizData compares against -1 and
    // notifies the listeners again.
    mLastVersion = -1;
    mExportSlot = &mParamCollector->getParam(exportSlotName);
    mGroupNames = &mParamCollector->getParam("plugin.modMain.io-params.group-names");
    mInstanceName = &mParamCollector->getParam("plugin.modMain.instance-name");
    mHostTrackName = &mParamCollector->getParam("plugin.modMain.host-track-name");
    mOption1 = &mParamCollector->getParam(getAttrString("export-opt-param1"));
    mOption2 = &mParamCollector->getParam(getAttrString("export-opt-param2"));
    // Dropping the old listeners keeps a repeated init from attaching twice. The parameter
    // pointers above must be set before attaching, since an update reads all of them without a
    // null check.
    mParamListeners.clear();
    for (CAudioParam* param : {mExportSlot, mGroupNames, mInstanceName, mHostTrackName, mOption1, mOption2})
        mParamListeners.addNew(*this)->attach(mParamCollector, param);
    updateExportSlotNames();
    return nullptr;
}

void CAudioVizCollector::release()
{
    // Detached while the object is still whole, so that a later parameter change doesn't call back
    // into a released collector.
    for (CExportSlotParamListener* listener : mParamListeners)
        listener->attach(nullptr, nullptr);
    CObject::release();
}

CFlexString CAudioVizCollector::firstText(CAudioParam& param)
{
    return param.getString(0, 0);
}

void CAudioVizCollector::updateExportSlotNames()
{
    if (!mManager)
        return;
    std::int32_t slots[kClaimedGroups], options1[kClaimedGroups], options2[kClaimedGroups];
    {
        CAudioParamLock holder(*mExportSlot, nullptr);
        for (std::int32_t group = 0; group < kClaimedGroups; ++group) {
            // Values 1..48 export to slots 0..47; anything else is not exported.
            const std::int32_t value = roundToInt32(mExportSlot->getValues().getValue(group, 0, 0.0));
            slots[group] = value >= 1 && value <= CAudioVizSlotManager::kSlotCount ? value - 1 : -1;
        }
    }
    // Each parameter is locked only while its own values are copied out, so no two of these locks
    // are held together.
    for (auto [param, options] : {std::pair{mOption1, options1}, std::pair{mOption2, options2}}) {
        CAudioParamLock holder(*param, nullptr);
        for (std::int32_t group = 0; group < kClaimedGroups; ++group)
            options[group] = roundToInt32(param->getValues().getValue(group, 0, 0.0));
    }
    CFlexString name = firstText(*mInstanceName);
    if (name.isEmpty()) {
        // The host's track name stands in only when the instance has no name. The backtick
        // introduces the option fields in the text built below, so those in the track name become
        // apostrophes.
        name = firstText(*mHostTrackName);
        name.replaceChar('`', '\'');
    }
    CTreeMap<std::int32_t, CFlexString> names;
    {
        CAudioParamLock holder(*mGroupNames, nullptr);
        for (std::int32_t group = 0; group < kClaimedGroups; ++group) {
            if (slots[group] < 0)
                continue;
            // Slot 4, instance name Lead, group name Main and options 0 and 2 give 5: Lead
            // (Main)`opt1=0`opt2=2, with the slot counted from 1 as in the parameter.
            CFlexString text;
            appendNumber(text, slots[group] + 1);
            text.appendChars(": ");
            text.append(name);
            text.appendChars(" (");
            text.append(mGroupNames->getString(0, group, &holder));
            text.appendChars(")`opt1=");
            appendNumber(text, options1[group]);
            text.appendChars("`opt2=");
            appendNumber(text, options2[group]);
            // When two groups export to the same slot, the later group's text replaces the earlier
            // one.
            names.findOrInsert(slots[group])->value = text;
        }
    }
    // Called with an empty map as well, which is how the manager learns that this collector
    // exports nothing now.
    mManager->setExportSlotNames(names, mCollectorId);
}

const CAudioVizCollector::SNamedListener* CAudioVizCollector::getNamedListenerKey(const CFlexString& name)
{
    CCriticalSectionLock lock(mNamedLock);
    auto* node = mNamedListeners.findOrInsert(name);
    // An unset owner marks a node just inserted. The address of its value serves as the listener's
    // key and its name points at the node's own key, so the node must stay in place as long as the
    // key is in use.
    if (!node->value.owner)
        node->value = {this, &node->key};
    return &node->value;
}

void CAudioVizCollector::changeNamedListener(const SNamedListener* key, std::int32_t change)
{
    if (!mEnv)
        return;
    // Guarded by the environment's lock, not by one of the collector's own. Changes are summed per
    // key, compared by address: +1 and then -1 leave one pair with 0.
    CSpinLock lock(mEnv->getLock());
    if (!mNamedChanges)
        mNamedChanges = new CInlineArray<SNamedChange>;
    for (SNamedChange& pair : *mNamedChanges)
        if (pair.key == key) {
            pair.change += change;
            return;
        }
    mNamedChanges->append({key, change});
}

void CAudioVizCollector::changeSlotListener(std::int32_t slot, const CFlexString& name, std::int32_t change)
{
    if (!mManager || slot < 0 || slot >= CAudioVizSlotManager::kSlotCount)
        return;
    // The manager's count changes at once, while this collector's own list follows only at the
    // next writeListenedSlots. A slot outside the manager's range has been ignored above.
    mManager->changeListenerCount(slot, name, change);
    CCriticalSectionLock lock(mChangeLock);
    if (!mSlotChanges)
        mSlotChanges = new CTreeMap<CFlexString, CInlineArray<SSlotCount>>;
    addSlotCount(mSlotChanges->findOrInsert(name)->value, slot, change);
}

const CInlineArray<CAudioVizCollector::SSlotCount>* CAudioVizCollector::getListenedSlots(const CFlexString& name) const
{
    // Takes no lock, and the result points into mListenedSlots. writeListenedSlots edits that map,
    // so the pointer must not be kept across a call to it.
    const auto* node = mListenedSlots.find(name);
    return node ? &node->value : nullptr;
}

CErrorChain* CAudioVizCollector::writeVizData(COutputStream& stream, double frameRate)
{
    double time = 0.0;
    if (mEnv) {
        CSpinLock lock(mEnv->getLock());
        time = mEnv->vizTime;
        mEnv->vizFrameRate = frameRate;
    }
    CTreeMap<const SNamedListener*, CRecords> records;
    {
        // The records are taken out under the lock and written after it is released, so a slow
        // stream doesn't hold up whoever adds records. They are not put back if writing fails.
        CCriticalSectionLock lock(mPendingLock);
        records = std::move(mPendingRecords);
    }
    CErrorChain* error = stream.write(&time, 8);
    for (auto it = records.begin(); !error && it != records.end(); ++it)
        error = writeFrames(stream, *it->key->name, it->value);
    bool isVersionChanged = false;
    if (!error && mManager)
        error = writeListenedSlots(stream, isVersionChanged);
    // Each frame starts with its record count, so a count of 0 in that place marks the end of the
    // data.
    if (!error)
        error = writeU32(stream, 0);
    // Runs even after a write error, because mLastVersion has already been updated and the change
    // wouldn't be reported again. It also comes after mOuterLock is released, so listeners are not
    // called with it held.
    if (isVersionChanged)
        notifyListeners(nullptr);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

CErrorChain* CAudioVizCollector::writeListenedSlots(COutputStream& stream, bool& isVersionChanged)
{
    CCriticalSectionLock outer(mOuterLock);
    const std::int32_t version = mManager->getVersion();
    isVersionChanged = version != mLastVersion;
    mLastVersion = version;
    CTreeMap<CFlexString, CInlineArray<SSlotCount>>* changes = nullptr;
    {
        // Taking the whole map leaves changeSlotListener free to start a new one while these
        // changes are applied.
        CCriticalSectionLock lock(mChangeLock);
        changes = mSlotChanges;
        mSlotChanges = nullptr;
    }
    for (const auto& entry : changes ? *changes : CTreeMap<CFlexString, CInlineArray<SSlotCount>>()) {
        auto* listened = mListenedSlots.find(entry.key);
        for (const SSlotCount& change : entry.value) {
            if (change.count == 0)
                continue;
            // Stays -1 when the slot is not listed yet, including when this name has no list at
            // all.
            int index = -1;
            for (int at = 0; listened && at < listened->value.count(); ++at)
                if (listened->value[at].slot == change.slot)
                    index = at;
            if (index >= 0) {
                SSlotCount& pair = listened->value[index];
                pair.count += change.count;
                // Listed counts stay above 0: a count of 1 with a change of -1 removes the pair,
                // and a name left without pairs is erased below. A negative change for an unlisted
                // slot is dropped.
                if (pair.count <= 0)
                    listened->value.removeAt(index);
            } else if (change.count > 0) {
                if (!listened)
                    listened = mListenedSlots.findOrInsert(entry.key);
                listened->value.append(change);
            }
        }
        if (listened && listened->value.isEmpty())
            mListenedSlots.erase(listened);
    }
    delete changes;
    for (auto& entry : mListenedSlots) {
        for (const SSlotCount& listened : entry.value) {
            CAudioVizSlot& slot = mManager->getSlot(listened.slot);
            // Held while the slot's queue is walked and written, since items are marked and
            // deleted on the way.
            CCriticalSectionLock lock(slot.dataLock);
            auto* queue = slot.queues.find(entry.key);
            CAudioVizQueuedItem* item = queue ? queue->value.head : nullptr;
            while (item) {
                bool isRead = false;
                for (std::int32_t reader : item->readerIds)
                    isRead |= reader == mCollectorId;
                // Items behind one that this collector has already read are taken as read too, so
                // the walk stops instead of skipping ahead.
                if (isRead)
                    break;
                if (CErrorChain* error = writeFrame(stream, entry.key, *item->record))
                    return QLX_PASS(error);
                // Fetched before the item may be deleted below.
                CAudioVizQueuedItem* next = item->next;
                // The reader that completes the count deletes the item. With a readCount of 2, the
                // first collector finds 0 + 1 and adds its id; the second finds 1 + 1, unlinks the
                // item and frees it.
                if (item->readerIds.count() + 1 == item->readCount) {
                    queue->value.unlink(item);
                    delete item;
                } else {
                    item->readerIds.append(mCollectorId);
                }
                item = next;
            }
        }
    }
    return nullptr;
}

CErrorChain* CAudioVizCollector::writeFrameHeader(COutputStream& stream, std::uint32_t count, const CFlexString& name)
{
    if (CErrorChain* error = writeU32(stream, count))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.writeString(name))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioVizCollector::writeRecord(COutputStream& stream, const CAudioVizData& record)
{
    // The body goes through a buffer first so that its size can precede it.
    CWriteSeqBuffer body(2048);
    // The body is complete before the type and size go out, so a record that fails to write itself
    // adds nothing to the stream.
    CErrorChain* error = record.write(body);
    if (!error)
        error = writeU32(stream, std::uint32_t(record.getType()));
    if (!error)
        error = writeU32(stream, std::uint32_t(body.getSize()));
    if (!error)
        error = body.writeTo(stream);
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizCollector::writeFrame(COutputStream& stream, const CFlexString& name, const CAudioVizData& record)
{
    // Has the same layout as writeFrames with a count of 1, so a reader needn't tell queued slot
    // records from pending ones.
    CErrorChain* error = writeFrameHeader(stream, 1, name);
    if (!error)
        error = writeRecord(stream, record);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

CErrorChain* CAudioVizCollector::writeFrames(COutputStream& stream, const CFlexString& name, const CRecords& records)
{
    CErrorChain* error = writeFrameHeader(stream, std::uint32_t(records.count()), name);
    // The header has already promised the full count, so after an error the frame is incomplete
    // and the stream can't be continued.
    for (const CAudioVizData* record : records) {
        if (error)
            break;
        error = writeRecord(stream, *record);
    }
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

CErrorChain* CAudioVizCollector::writeExportSlotNames(COutputStream& stream)
{
    // Without a manager a single u32 0 takes the place of the names, so the stream still gets a
    // value here.
    CErrorChain* error = mManager ? mManager->writeExportSlotNames(stream) : writeU32(stream, 0);
    return error ? QLX_PASS_OBJ(error, getFullName()) : nullptr;
}

} // namespace qlx
