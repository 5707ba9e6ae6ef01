// Writing a data set to a file through a memory stream of ours.
#pragma once

#include "Core/CDataSet.h"

#include <string>

namespace gfxgen {

// Saves the data set into memory, then writes the bytes to path (making its folders); false with a
// message on stderr on any failure.
bool writeDataSet(qlx::CDataSet& dataSet, const std::string& path);

} // namespace gfxgen
