// The solver's four area queues and the areas' places in them, kept by area index.
#include "UI/Layout/CLayoutSolver.h"

#include "UI/Layout/CViewArea.h"

namespace qlx {

// Marks an area as queued with the queue's current serial and the position that add() gave, then
// tells membership by comparing serials alone. Taking a queue raises its serial, so a mark {1, 3}
// stops matching once the serial is 2. Area indices are reused last-freed first, and the mark
// arrays grow in step with mAreas.
int32_t CLayoutSolver::addArea(CViewArea* area)
{
    int32_t index;
    if (!mFreeAreaIndices.isEmpty()) {
        index = mFreeAreaIndices[mFreeAreaIndices.count() - 1];
        mFreeAreaIndices.setCount(mFreeAreaIndices.count() - 1);
        mAreas[index] = area;
    } else {
        index = mAreas.count();
        mAreas.append(area);
        for (CInlineArray<SQueueMark>& marks : mQueueMarks)
            marks.append(SQueueMark());
    }
    return index;
}

void CLayoutSolver::removeArea(int32_t index)
{
    // Must run before the entry is nulled, as the area is read from it. It also blanks the marks,
    // so the next area given this index starts unqueued.
    removeFromQueues(mAreas[index]);
    mAreas[index] = nullptr;
    mFreeAreaIndices.append(index);
}

int32_t CLayoutSolver::areaIndexOf(const CViewArea* area) { return area ? area->getAreaIndex() : -1; }

int32_t CLayoutSolver::queueArea(EAreaQueue kind, CViewArea* area) { return queueAreaAt(kind, area->getAreaIndex()); }

int32_t CLayoutSolver::addToQueue(EAreaQueue kind, int32_t areaIndex)
{
    SQueueMark& mark = mQueueMarks[kind][areaIndex];
    if (!mQueues[kind])
        mQueues[kind] = new CAreaQueue;
    mark = {mQueueSerials[kind], mQueues[kind]->add(mAreas[areaIndex])};
    return mark.position;
}

CAreaQueue* CLayoutSolver::takeQueue(EAreaQueue kind)
{
    CAreaQueue* queue = mQueues[kind];
    if (!queue)
        return nullptr;
    mQueues[kind] = nullptr;
    // Once in 2^32 takes the serial comes round again: no place may still carry it.
    if (++mQueueSerials[kind] == 0) {
        for (SQueueMark& mark : mQueueMarks[kind])
            mark = SQueueMark();
        // Serial 0 stays reserved for blank marks; a queue at 0 would count them all as queued at
        // position -1.
        mQueueSerials[kind] = 1;
    }
    return queue;
}

void CLayoutSolver::removeFromQueues(CViewArea* area)
{
    const int32_t index = area->getAreaIndex();
    for (int kind = 0; kind < kAreaQueueCount; ++kind) {
        SQueueMark& mark = mQueueMarks[kind][index];
        // A matching serial also proves that the queue exists: addToQueue creates it before
        // marking, and takeQueue drops the pointer and the match together.
        if (isQueued(mark, EAreaQueue(kind)))
            mQueues[kind]->removeAt(mark.position);
        mark = SQueueMark();
    }
}

} // namespace qlx
