// The solver's four area queues; each area keeps its position in every live queue.
#include "UI/Layout/CLayoutSolver.h"

#include "UI/Layout/CViewArea.h"

namespace qlx {

int32_t CLayoutSolver::queueArea(EAreaQueue kind, CViewArea* area)
{
    int32_t& position = area->queuePosition(kind);
    if (position >= 0)
        return position;
    if (!mQueues[kind])
        mQueues[kind] = new CAreaQueue;
    position = mQueues[kind]->add(area);
    return position;
}

CAreaQueue* CLayoutSolver::takeQueue(EAreaQueue kind)
{
    CAreaQueue* queue = mQueues[kind];
    mQueues[kind] = nullptr;
    if (queue)
        for (int32_t position = 0; position < queue->endPosition(); ++position)
            if (CViewArea* area = queue->at(position))
                area->queuePosition(kind) = -1;
    return queue;
}

void CLayoutSolver::removeFromQueues(CViewArea* area)
{
    for (int kind = 0; kind < kAreaQueueCount; ++kind) {
        int32_t& position = area->queuePosition(EAreaQueue(kind));
        if (position >= 0)
            mQueues[kind]->removeAt(position);
        position = -1;
    }
}

} // namespace qlx
