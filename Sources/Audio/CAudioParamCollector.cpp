#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParamRegistry.h"

namespace qlx {

CAudioParamCollector::~CAudioParamCollector()
{
    mSharedParams.clear();
    mRegistriesByPrefix.clear();
    mRegistries.clear();
    mParams.clear();
    delete mPending;
    mPending = nullptr;
    retire();
}

CErrorChain* CAudioParamCollector::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mEnv, "env", true))
        return QLX_PASS_OBJ(error, getFullName());
    mIsLinked = false;
    mRegistryDepth = mAccessDepth = 0;
    return nullptr;
}

CAudioParam& CAudioParamCollector::getParam(const CFlexString& name)
{
    CCriticalSectionLock lock(mLock);
    auto* node = mParams.findOrInsert(name);
    linkParam(node->value, node->key);
    return node->value;
}

CAudioParam* CAudioParamCollector::findParam(const CFlexString& name)
{
    CCriticalSectionLock lock(mLock);
    auto* node = mParams.find(name);
    return node ? &node->value : nullptr;
}

void CAudioParamCollector::linkParam(CAudioParam& param, const CFlexString& name)
{
    if (param.getCollector())
        return;
    param.link(*this, &name);
    if (mIsLinked)
        offerParam(param, name);
}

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

void CAudioParamCollector::queueUpdate(CAudioParam& param, const CAudioParamUpdate& update, bool immediate)
{
    if (immediate) {
        param.getProcessingCopy().applyUpdate(update);
        return;
    }
    auto* node = new CPendingParamUpdate(param, update);
    CCriticalSection* envLock = mEnv ? &mEnv->getLock() : nullptr;
    if (envLock)
        enterBySpinning(*envLock);
    if (!mPending)
        mPending = new CPendingParamUpdateList;
    if (!(mEnv && mEnv->isNoMerge()) && mPending->mergeUpdate(param, update))
        delete node;
    else
        mPending->appendNode(node);
    if (envLock)
        envLock->leave();
}

void CAudioParamCollector::queueUpdates(CPendingParamUpdateList*& list)
{
    if (!list)
        return;
    CCriticalSection* envLock = mEnv ? &mEnv->getLock() : nullptr;
    if (envLock)
        enterBySpinning(*envLock);
    if (!mPending) {
        mPending = list;
        list = nullptr;
    } else if (mEnv && mEnv->isNoMerge()) {
        mPending->append(*list);
    } else {
        mPending->mergeList(*list);
    }
    if (envLock)
        envLock->leave();
}

void CAudioParamCollector::beginAccess()
{
    CCriticalSectionLock lock(mAccessLock);
    ++mAccessDepth;
}

void CAudioParamCollector::beginRegistryOperation()
{
    CCriticalSectionLock lock(mAccessLock);
    ++mRegistryDepth;
}

void CAudioParamCollector::endAccess(int flag)
{
    CCriticalSectionLock lock(mAccessLock);
    if (flag)
        --mRegistryDepth;
    else
        --mAccessDepth;
}

void CAudioParamCollector::addSharedParam(const CFlexString& name, CAppData& store, const CFlexString& dataName)
{
    mSharedParams.addNew()->init(*this, name, store, dataName);
}

} // namespace qlx
