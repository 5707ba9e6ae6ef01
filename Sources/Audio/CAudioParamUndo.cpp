/*
 * Keeps a linear undo history and moves through it by replaying records into the collector. A new
 * record either merges into the last one in effect or takes the place of the undone tail, after
 * which the position equals the record count. Whole histories can be copied out or exchanged by
 * pointer, and the list is created only when the first record with content arrives.
 */
#include "Audio/CAudioParamUndo.h"

namespace qlx {

CAudioParamUndoList::CAudioParamUndoList(const CAudioParamUndoList& other) : CPooled(), position(other.position)
{
    // Null records are copied as null so that the indexes still match the position.
    for (const CAudioParamUndoRecord* record : other.records)
        records.append(record ? new CAudioParamUndoRecord(*record) : nullptr);
}

CAudioParamUndo::~CAudioParamUndo()
{
    delete mHistory;
}

CErrorChain* CAudioParamUndo::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    const int maximum = getAttrInt("undo-count-max");
    mMaximum = maximum >= kMinimumMaximum ? maximum : kFallbackMaximum;
    return nullptr;
}

void CAudioParamUndo::addUndoRecord(CAudioParamUndoRecord* record)
{
    CCriticalSectionLock lock(mUndoLock);
    if (!record)
        return;
    if (record->getSnapshotCount() == 0) {
        delete record;
        return;
    }
    if (!mHistory)
        mHistory = new CAudioParamUndoList;
    COwnedArray<CAudioParamUndoRecord>& records = mHistory->records;
    if (mHistory->position > 0 && record->canMerge()) {
        CAudioParamUndoRecord* previous = records[mHistory->position - 1];
        if (previous->canMerge() && previous->getMergeId() == record->getMergeId() && previous->merge(*record)) {
            delete record;
            return;
        }
    }
    // Drops the undone records, since they no longer follow from the new state. With a maximum of
    // 5 and all 5 records in effect, the oldest goes and the position stays 5; with 2 of 4 in
    // effect, two are dropped and the position becomes 3.
    records.setCount(mHistory->position);
    if (records.count() >= mMaximum)
        records.removeAt(0);
    else
        ++mHistory->position;
    records.append(record);
    onUndoHistoryChanged();
}

void CAudioParamUndo::getUndoHistory(COwnedArray<CFlexString>& names, int& position)
{
    CCriticalSectionLock lock(mUndoLock);
    names.clear();
    names.addNew("Undo history start");
    // The extra first name shifts the records by one: position 0 names the start, position 2 names
    // records[1].
    position = mHistory ? mHistory->position : 0;
    if (mHistory)
        for (const CAudioParamUndoRecord* record : mHistory->records)
            names.addCopy(record->getName());
}

void CAudioParamUndo::setUndoHistoryPos(int position, bool notify)
{
    CCriticalSectionLock lock(mUndoLock);
    if (!mHistory || position < 0 || position > mHistory->records.count() || position == mHistory->position)
        return;
    // Redo takes the record at the position, undo the one before it. Going from 3 to 1 undoes
    // records[2], then records[1], newest first. Without a collector neither loop runs and the
    // position stays.
    while (mCollector && mHistory->position < position)
        mHistory->records[mHistory->position++]->redo(*mCollector);
    while (mCollector && mHistory->position > position)
        mHistory->records[--mHistory->position]->undo(*mCollector);
    if (notify)
        onUndoHistoryChanged();
}

void CAudioParamUndo::copyHistory(CAudioParamUndoList*& list)
{
    CCriticalSectionLock lock(mUndoLock);
    delete list;
    list = mHistory ? new CAudioParamUndoList(*mHistory) : nullptr;
}

void CAudioParamUndo::swapHistory(CAudioParamUndoList*& out, CAudioParamUndoList*& in)
{
    CCriticalSectionLock lock(mUndoLock);
    delete out;
    out = mHistory;
    mHistory = in;
    in = nullptr;
    onUndoHistoryChanged();
}

} // namespace qlx
