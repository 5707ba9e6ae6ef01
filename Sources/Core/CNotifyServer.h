// CNotifyServer: the process-wide map from registry id to CListenerRegistry, through which a
// service reaches a tree by the id it kept (CListenerRegistry::sendEventById).
#pragma once

#include <cstdint>

namespace qlx {

class CListenerRegistry;

// Any thread. The map's lock is taken before any lock of a registry.
class CNotifyServer {
public:
    // Enters the registry under the next id (1, 2, ...) and returns the id.
    static int32_t enterRegistry(CListenerRegistry& registry);
    static void leaveRegistry(int32_t registryId);
};

} // namespace qlx
