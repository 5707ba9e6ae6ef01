// Undoing and redoing a record: its snapshots applied to the collector's parameters. Apart from the
// record itself, which the parameters fill while they change.
#include "Audio/CAudioParamUndoRecord.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CPendingParamUpdate.h"

namespace qlx {

void CAudioParamUndoRecord::restore(CAudioParamCollector& collector, bool useAfter)
{
    auto* pending = new CPendingParamUpdateList;
    const CAudioParamEditContext context{nullptr, pending, false};
    for (const auto& node : mEntries) {
        CAudioParam& param = collector.getParam(node.key);
        for (const Snapshot* snapshot : node.value.snapshots) {
            CAudioParamUpdate update;
            update.group = snapshot->group;
            update.elementCount = useAfter ? snapshot->afterCount : snapshot->beforeCount;
            update.isReplacing = true;
            update.source = this;
            update.format = snapshot->format;
            update.values = update.elementCount ? (useAfter ? snapshot->after : snapshot->before).data() : nullptr;
            update.data = &snapshot->items;
            param.applyUpdate(update, nullptr, context);
        }
    }
    collector.queueUpdates(pending);
    delete pending;
}

} // namespace qlx
