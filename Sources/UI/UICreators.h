// The creator table of the view base and of the window objects it needs, for the program's tables.
#pragma once

#include "Core/Objects/CCreatorRegistry.h"

namespace qlx {

extern const CCreatorEntry kUiViewCreators[];

} // namespace qlx
