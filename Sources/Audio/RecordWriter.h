// Writes a preset or bank file's compressed record straight from its form: the zlib form of
// CInputStream::readCompressedData, the form written once to count its bytes for the header and
// once into the deflater, with no copy of the content in between.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/COutputStream.h"

#include <cstdint>
#include <functional>

namespace qlx {

// writeForm writes the content to the stream it is given, the same bytes on every call. Content
// beyond what a record of that id holds (maxRecordByteCountFor) is refused, and nothing is written.
[[nodiscard]] CErrorChain* writeCompressedRecord(COutputStream& target, std::int32_t id,
                                                 const std::function<CErrorChain*(COutputStream&)>& writeForm);

} // namespace qlx
