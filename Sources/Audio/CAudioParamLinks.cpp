// What a parameter does with its collector and registries: the collector's access count around
// its lock, the hand-off of every change (pending list, selector registry, listeners), and the
// preset-name parameters an edit renames to "User". Apart from the parameter's own values, which
// the collector and the registries themselves use.
#include "Audio/CAudioParam.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamUndoRecord.h"
#include "Audio/CPendingParamUpdate.h"

namespace qlx {

CAudioParamLock::CAudioParamLock(CAudioParam& param, CAudioParamLock* outer)
    : mParam(param), mOuter(outer && &outer->mParam == &param ? outer->getOutermost() : nullptr)
{
    if (mOuter)
        return;
    if (param.mCollector)
        param.mCollector->beginAccess();
    param.mLock.enter();
}

CAudioParamLock::~CAudioParamLock()
{
    if (mOuter)
        return;
    mParam.mLock.leave();
    if (mParam.mCollector)
        mParam.mCollector->endAccess(0);
}

void CAudioParam::handOff(const CAudioParamUpdate& update, CAudioParamLock& holder, const CAudioParamEditContext& context,
                          bool tellRegistry)
{
    if (context.pending)
        context.pending->appendCopy(*this, update);
    else if (mCollector)
        mCollector->queueUpdate(*this, update, context.immediate);
    if (tellRegistry && mRegistry)
        mRegistry->applyEnumeratedUpdate(update, context);
    if (mCollector) {
        CAudioParamNotification notification;
        notification.sender = update.source;
        notification.updateId = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(this));
        notification.param = this;
        notification.update = &update;
        notification.lock = &holder;
        notification.context = &context;
        mCollector->notifyListeners(&notification);
    }
}

void CAudioParam::findSelectorRegistry()
{
    mRegistry = nullptr;
    const CAudioParamInfo* description = mDescription;
    if (!description->registryName.isEmpty() && description->elementSize == 1 &&
        description->dataType == CAudioParamFormat::kTypeNumber && mCollector)
        mRegistry = dynamic_cast<CAudioParamRegistry*>(mCollector->findObject(description->registryName));
}

void CAudioParam::markPresetNamesUser(CAudioParamLock* holder, std::int32_t group, CAudioParamUndoRecord* undo)
{
    CAudioParamLock own(*this, holder);
    CCriticalSectionLock lock(mRegistryListLock);
    for (CAudioParamRegistry* registry : mPresetRegistries) {
        CAudioParam* presetName = registry->getPresetNameParam();
        if (!presetName || !registry->isParamStorable(own, false))
            continue;
        CAudioParamLock nameLock(*presetName, nullptr);
        const CAudioParamInfo* description = presetName->getDescription();
        if (!description || description->dataType != CAudioParamFormat::kTypeString ||
            presetName->getString(group, 0, &nameLock) == "User")
            continue;
        CAudioParamData items;
        const double id = items.addString("User");
        CAudioParamUpdate update = presetName->makeUpdate(group, 0, 1, false, &id, &items);
        update.source = this;
        update.format = description->getFormat();
        // Recorded whatever the name's own flags say (a scheme name is neither storable nor
        // persistent): undoing the change must bring the name back with the values.
        if (undo)
            undo->recordBefore(presetName->getName(), group, presetName->getValues(), false);
        presetName->applyUpdate(update, &nameLock, {undo, nullptr, false});
        if (undo)
            undo->recordAfter(presetName->getName(), group, presetName->getValues(), false);
    }
}

} // namespace qlx
