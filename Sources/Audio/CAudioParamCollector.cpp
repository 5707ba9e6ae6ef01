/*
 * Creates parameters on first request, links each one once and gathers changes into one pending
 * list. Lookups run under the collector's lock; linking stores the back pointer and map key, then
 * offers the parameter to the registries if linkParams has already begun. Changes arrive singly or
 * as whole lists, under the environment's lock when an environment is bound. The depth counters
 * use a separate lock.
 */
#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioEnv.h"

namespace qlx {

CAudioParamCollector::~CAudioParamCollector()
{
    // Shared parameters point at entries of mParams, so they go first, while those still exist.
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
    // Passes the node's key, not name: the parameter keeps the address, and the caller's string
    // may not live as long.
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
    // A set collector marks a parameter linked earlier, so repeated getParam calls don't offer it
    // again.
    if (param.getCollector())
        return;
    param.link(*this, &name);
    if (mIsLinked)
        offerParam(param, name);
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
    // With merging off, mergeUpdate isn't called and the node is appended; a merged change no
    // longer needs its node.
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
        // Ownership moves here, so the caller's pointer is nulled; in the other branches it stays
        // set.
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
