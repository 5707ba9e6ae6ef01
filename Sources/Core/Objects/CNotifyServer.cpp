// The process-wide registry map.
#include "Core/Objects/CNotifyServer.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

namespace {

// Constant-initialised, so trees made during static start-up find it.
struct RegistryMap {
    constexpr RegistryMap() = default;

    CCriticalSection lock{2000};
    int32_t lastRegistryId = 0; // under lock
    CTreeMap<int32_t, CListenerRegistry*> registries; // under lock
};

constinit RegistryMap gRegistryMap;

} // namespace

// The counter is raised under the lock and not lowered when a registry leaves, so a new tree does
// not take over the id of one that is gone.
int32_t CNotifyServer::enterRegistry(CListenerRegistry& registry)
{
    CCriticalSectionLock lock(gRegistryMap.lock);
    const int32_t registryId = ++gRegistryMap.lastRegistryId;
    gRegistryMap.registries.findOrInsert(registryId)->value = &registry;
    return registryId;
}

// Waits while another thread is inside visitRegistry, which holds the same lock until its callback
// returns.
void CNotifyServer::leaveRegistry(int32_t registryId)
{
    CCriticalSectionLock lock(gRegistryMap.lock);
    gRegistryMap.registries.eraseKey(registryId);
}

CErrorChain* CNotifyServer::visitRegistry(int32_t registryId, CErrorChain* (*visit)(CListenerRegistry&, void*),
                                          void* context)
{
    CCriticalSectionLock lock(gRegistryMap.lock);
    auto* node = gRegistryMap.registries.find(registryId);
    // An id without a registry is no error: the caller gets null, just as after a visit that
    // succeeded.
    if (!node)
        return nullptr;
    return visit(*node->value, context);
}

} // namespace qlx
