// A queue of layout areas, each at most once, kept in the order they were added. Taking an area out
// leaves a gap, so positions never move: an area remembers its position in every queue and batch that
// holds it and leaves each in one step. User-interface thread only.
#pragma once

#include "Core/Memory/CInlineArray.h"

#include <cstdint>

namespace qlx {

class CViewArea;

// The solver's four live queues.
enum EAreaQueue : int {
    queueRelayout = 0,    // areas whose children must be placed again
    queueCompactSize = 1, // areas whose view must measure itself again
    queueChanged = 2,     // areas that need a clip update
    queueRedraw = 3,      // areas whose rectangles changed, for the window's dirty sectors
    kAreaQueueCount = 4
};

class CAreaQueue : public CPooled {
public:
    // Appends area and returns its position.
    int32_t add(CViewArea* area)
    {
        mEntries.append(area);
        ++mCount;
        return mEntries.count() - 1;
    }
    void removeAt(int32_t position)
    {
        if (mEntries[position]) {
            mEntries[position] = nullptr;
            --mCount;
        }
    }

    int count() const { return mCount; }
    bool isEmpty() const { return mCount == 0; }
    // Positions run from 0 to endPosition() - 1; a position left by its area holds null.
    int32_t endPosition() const { return mEntries.count(); }
    CViewArea* at(int32_t position) const { return mEntries[position]; }

    // The position of the area nearest the front, or endPosition(); the area stays in the queue.
    int32_t firstPosition()
    {
        while (mHead < mEntries.count() && !mEntries[mHead])
            ++mHead;
        return mHead;
    }
    // Takes out the area nearest the end and returns it, or null.
    CViewArea* takeLast()
    {
        while (!mEntries.isEmpty()) {
            CViewArea* area = mEntries[mEntries.count() - 1];
            mEntries.setCount(mEntries.count() - 1);
            if (area) {
                --mCount;
                return area;
            }
        }
        return nullptr;
    }

private:
    CInlineArray<CViewArea*> mEntries;
    int32_t mHead = 0; // no area stands before it
    int mCount = 0;
};

// Where an area stands in a detached batch: the batch and the position, or no batch.
struct CAreaQueueSlot {
    CAreaQueue* queue = nullptr;
    int32_t position = -1;
};

} // namespace qlx
