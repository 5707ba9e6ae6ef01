// The program's creator tables with a plain object in place of the window renderer, for benchmarks
// that time render passes of their own (RenderPass.h) on trees of the real data set, with no window
// opening.
#pragma once

#include "Core/Objects/CObject.h"
#include "support/ProgramCreators.h"

#include <vector>

namespace testsupport {

// The rows, ended by an empty one.
inline std::vector<qlx::CCreatorEntry> headlessCreators()
{
    return programCreatorsReplacing({{"ui:window-renderer", qlx::CObject::create, qlx::CObject::registerHandlers}});
}

} // namespace testsupport
