// The image sets of the catalog, drawn by code.
#pragma once

#include "Catalog.h"

#include <string>

namespace gfxgen {

// Draws the set and writes its ".is" file; false (with a message on stderr) on failure.
bool writeImageSet(const SImageSetDef& definition, const std::string& outPath);

} // namespace gfxgen
