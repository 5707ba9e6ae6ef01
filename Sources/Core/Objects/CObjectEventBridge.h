// The two sides of an event bridge: CObjectEventBridge carries a copy of an event to the thread
// that created the bridge, where CObjectEventBridgeHandler runs it.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"

namespace qlx {

class CAttrMap;

// The carrying side; postEvent may be called on any thread.
class CObjectEventBridge : public CCheckedObject {
public:
    // Copies every entry of parameters (which stay the caller's) before it returns, and later, on
    // the bridge's thread, hands the copy to its handler and frees it. Null when the event was
    // accepted, or dropped because the bridge was unregistered; an error only when it could not be
    // handed to that thread.
    [[nodiscard]] virtual CErrorChain* postEvent(const CAttrMap& parameters) = 0;
};

// The receiving side, run on the bridge's thread with the bridge's copy.
class CObjectEventBridgeHandler {
public:
    [[nodiscard]] virtual CErrorChain* handleBridgedEvent(CAttrMap& parameters) = 0;

protected:
    ~CObjectEventBridgeHandler() = default;
};

} // namespace qlx
