// The fonts of the catalog, rendered from a TrueType file with FreeType at the design scale.
#pragma once

#include "Catalog.h"

#include <string>

namespace gfxgen {

// Writes one ".fnt" file; false (with a message on stderr) when FreeType or the writer fails.
bool writeFont(const SFontDef& font, const std::string& ttfPath, const std::string& outPath);

} // namespace gfxgen
