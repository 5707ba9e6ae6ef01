// The check that every reader of parameter records makes before it reserves room for a count read
// from its stream: the announced items must fit in the bytes the stream still holds.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CInputStream.h"

#include <cstdint>

namespace qlx {

// Whether count items of at least itemByteCount bytes each can still come from the stream. A
// positioned stream (memory, file, resource) bounds them by the bytes left; any other stream by the
// largest record the framework stores. A negative count or one beyond the bound fails.
[[nodiscard]] CErrorChain* checkStreamCount(CInputStream& stream, std::int64_t count, std::int64_t itemByteCount);

} // namespace qlx
