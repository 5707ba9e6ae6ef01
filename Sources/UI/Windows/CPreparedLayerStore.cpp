/*
 * Hands out layer records from a free list and takes them all back at once. take moves a record
 * from the free list to the handed-out list, and recycleHandedOut splices that whole list back, so
 * a record's mNext belongs to the store in both states.
 */
#include "UI/Windows/CPreparedLayerStore.h"

#include "UI/Drawing/CPreparedLayer.h"

namespace qlx {

CPreparedLayerStore::~CPreparedLayerStore()
{
    for (CPreparedLayer* block : mBlocks)
        delete[] block;
}

CPreparedLayer* CPreparedLayerStore::take()
{
    if (!mFreeHead) {
        CPreparedLayer* block = new CPreparedLayer[kBlockRecordCount];
        mBlocks.append(block);
        for (int index = 0; index < kBlockRecordCount; ++index) {
            block[index].mNext = mFreeHead;
            mFreeHead = &block[index];
        }
    }
    CPreparedLayer* record = mFreeHead;
    mFreeHead = record->mNext;
    record->mNext = mHandedOutHead;
    mHandedOutHead = record;
    // The first record taken after a recycle stays the tail, which lets recycleHandedOut join the
    // lists without walking them.
    if (!mHandedOutTail)
        mHandedOutTail = record;
    return record;
}

void CPreparedLayerStore::recycleHandedOut()
{
    if (!mHandedOutHead)
        return;
    mHandedOutTail->mNext = mFreeHead;
    mFreeHead = mHandedOutHead;
    mHandedOutHead = mHandedOutTail = nullptr;
}

} // namespace qlx
