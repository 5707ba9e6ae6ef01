// "audio:param-initializer": at init, registers the process definition at "path" with the collector
// named by "param-collector" under "base-name", then lets the collector link its parameters.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CAudioParamInitializer : public CObject {
public:
    [[nodiscard]] CErrorChain* init() override;
};

} // namespace qlx
