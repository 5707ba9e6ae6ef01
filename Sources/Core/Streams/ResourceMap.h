// The embedded resources: byte blocks compiled into the program (fonts, image sets, the two data
// sets, application-data defaults) and the process-wide map that finds them by name. The map is
// filled once on the user-interface thread during start-up, before other threads exist, and only
// read afterwards, without a lock.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

// One row of the embedded resource table. A block is a little-endian u32 byte count followed by
// that many bytes; a row whose block is null ends the table.
struct CEmbeddedResource {
    const std::uint8_t* block;
    const char* name; // the lookup key exactly as written, case-sensitive
};

// The program's table, generated at build time from Gfx/ and the compiled data sets.
const CEmbeddedResource* embeddedResourceTable();

// Enters every row of the table into the resource map in table order; a later row of a name
// replaces an earlier one. Running it again changes nothing.
void registerResources();

// The data bytes (past the count) and byte count of the resource of exactly that name; false when
// the map does not hold it.
bool findResource(const CFlexString& name, const std::uint8_t*& data, std::int32_t& byteCount);

} // namespace qlx
