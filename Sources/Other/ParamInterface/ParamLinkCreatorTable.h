// The creator tags of the parameter link library, for the program's creator tables.
#pragma once

#include "Core/Objects/CCreatorRegistry.h"

namespace qlx {

// Rows in ascending tag order, ended by the row with a null create function.
const CCreatorEntry* paramLinkCreatorTable();

} // namespace qlx
