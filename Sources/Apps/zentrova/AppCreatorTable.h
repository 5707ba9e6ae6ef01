// The creator tags the program adds to those of its layers, for the program's creator tables.
#pragma once

#include "Core/Objects/CCreatorRegistry.h"

#include <span>

namespace qlx {

// Rows in ascending tag order, ended by the row with a null create function.
const CCreatorEntry* appCreatorTable();
// The tables of the layers and the program's own, in the order they are registered.
std::span<const CCreatorEntry* const> programCreatorTables();

} // namespace qlx
