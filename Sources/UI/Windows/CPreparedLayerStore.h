// CPreparedLayerStore: the CPreparedLayer records that views take while they prepare a render pass,
// in blocks of 2048 that live as long as the store. A free list and the list of records handed out
// since the last prepare pass, both linked through the records' mNext; the prepare pass gives the
// handed-out records back, so that preparing allocates nothing in the steady state. Owns the
// blocks; user-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"

namespace qlx {

class CPreparedLayer;

class CPreparedLayerStore {
public:
    static constexpr int kBlockRecordCount = 2048;

    CPreparedLayerStore() = default;
    ~CPreparedLayerStore();
    CPreparedLayerStore(const CPreparedLayerStore&) = delete;
    CPreparedLayerStore& operator=(const CPreparedLayerStore&) = delete;

    // The head of the free list (a new block when it is empty, its last record first), now also
    // the front of the handed-out list.
    CPreparedLayer* take();
    // Puts every handed-out record back in front of the free list; their contents stay until taken.
    void recycleHandedOut();

private:
    CInlineArray<CPreparedLayer*> mBlocks; // owned, kBlockRecordCount records each
    CPreparedLayer* mFreeHead = nullptr;
    CPreparedLayer* mHandedOutHead = nullptr;
    CPreparedLayer* mHandedOutTail = nullptr;
};

} // namespace qlx
