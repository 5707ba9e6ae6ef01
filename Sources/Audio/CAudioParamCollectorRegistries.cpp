// The collector's registries: kept in order of their prefix length, offered every parameter (an
// enumerated registry first takes what it claims), and loaded once every parameter was offered.
// Apart from the parameters themselves, which the registries use.
#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioParamRegistry.h"

namespace qlx {

void CAudioParamCollector::offerParam(CAudioParam& param, const CFlexString& name)
{
    for (CAudioParamRegistry* registry : mRegistries)
        if (registry->isEnumerated() && registry->addParam(name, param))
            return;
    for (CAudioParamRegistry* registry : mRegistries)
        if (!registry->isEnumerated())
            registry->addParam(name, param);
}

void CAudioParamCollector::linkParams()
{
    CCriticalSectionLock lock(mLock);
    if (mIsLinked)
        return;
    mIsLinked = true;
    for (auto& node : mParams)
        offerParam(node.value, node.key);
    // The registries may make parameters while they load (each is offered as it is made).
    CInlineArray<CAudioParamRegistry*> registries = mRegistries;
    for (CAudioParamRegistry* registry : registries)
        registry->loadInitialState();
}

void CAudioParamCollector::rebuildRegistries()
{
    mRegistries.clear();
    for (const auto& node : mRegistriesByPrefix)
        for (CAudioParamRegistry* registry : node.value)
            mRegistries.append(registry);
}

void CAudioParamCollector::addRegistry(CAudioParamRegistry& registry)
{
    CCriticalSectionLock lock(mLock);
    mRegistriesByPrefix.findOrInsert(registry.getHierarchyPrefix().length())->value.append(&registry);
    rebuildRegistries();
}

void CAudioParamCollector::removeRegistry(CAudioParamRegistry& registry)
{
    CCriticalSectionLock lock(mLock);
    if (auto* node = mRegistriesByPrefix.find(registry.getHierarchyPrefix().length())) {
        const int index = node->value.indexOf(&registry);
        if (index >= 0)
            node->value.removeAt(index);
    }
    rebuildRegistries();
}

CAudioParamRegistry* CAudioParamCollector::findRegistry(const CFlexString& fullName)
{
    CCriticalSectionLock lock(mLock);
    for (CAudioParamRegistry* registry : mRegistries)
        if (registry->getFullName() == fullName)
            return registry;
    return nullptr;
}

} // namespace qlx
