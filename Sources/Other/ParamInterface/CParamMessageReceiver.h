// What a connector runs its messages on: the base or a client of the parameter link.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CMemoryReader.h"

namespace qlx {

class CParamMessageReceiver {
public:
    virtual ~CParamMessageReceiver() = default;
    // Under the receiver's own lock: reads the event name and runs that event, whose handler
    // reads its fields from the same reader.
    [[nodiscard]] virtual CErrorChain* runMessage(CMemoryReader& message) = 0;
    // The connector the receiver registered with goes first: it must not be used any more.
    virtual void dropConnector() {}
};

} // namespace qlx
