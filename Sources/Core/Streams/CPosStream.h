// The positioning role of a stream: where it stands and how large it is. Combined virtually with
// the input and output roles (CPosInputStream, CPosOutputStream) so that an object holds one
// CPosStream. A stream object is used by one thread at a time.
#pragma once

#include "Core/Memory/CCheckedObject.h"

#include <cstdint>

namespace qlx {

class CErrorChain;

class CPosStream : public virtual CCheckedObject {
public:
    // Positions and sizes in bytes from the start of the stream.
    [[nodiscard]] virtual CErrorChain* getPosition(std::int64_t& position) = 0;
    [[nodiscard]] virtual CErrorChain* setPosition(std::int64_t position) = 0;
    [[nodiscard]] virtual CErrorChain* getSize(std::int64_t& byteCount) = 0;

    // The same as 32-bit values, for readers that cannot address beyond 2 GB: a value outside
    // 0..0x7FFFFFFF fails and leaves the output untouched.
    [[nodiscard]] CErrorChain* getPositionInt(std::int32_t& position);
    [[nodiscard]] CErrorChain* getSizeInt(std::int32_t& byteCount);
};

} // namespace qlx
