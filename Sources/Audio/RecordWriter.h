// Writes a preset or bank file's compressed record straight from the buffer its form was written
// into: the zlib form of CInputStream::readCompressedData, deflated chunk by chunk, with no copy of
// the content in between.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <cstdint>

namespace qlx {

// Content beyond what a record of that id holds (maxRecordByteCountFor) is refused, and nothing is
// written.
[[nodiscard]] CErrorChain* writeCompressedRecord(COutputStream& target, const CWriteSeqBuffer& content, std::int32_t id);

} // namespace qlx
