// CNotifyServer: the process-wide map from registry id to CListenerRegistry, through which a
// service reaches a tree by the id it kept (CListenerRegistry::sendEventById). It holds the
// registries by address only and never calls into them.
#pragma once

#include <cstdint>

namespace qlx {

class CErrorChain;
class CListenerRegistry;

// Any thread. The map's lock is taken before any lock of a registry.
class CNotifyServer {
public:
    // Enters the registry under the next id (1, 2, ...) and returns the id.
    static int32_t enterRegistry(CListenerRegistry& registry);
    static void leaveRegistry(int32_t registryId);
    // Calls visit with the registry entered under that id, holding the map's lock throughout so the
    // tree cannot take its registry away meanwhile; nothing when there is none. visit's error is
    // returned.
    [[nodiscard]] static CErrorChain* visitRegistry(int32_t registryId,
                                                    CErrorChain* (*visit)(CListenerRegistry&, void* context),
                                                    void* context);
};

} // namespace qlx
