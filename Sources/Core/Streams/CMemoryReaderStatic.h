// A memory reader over bytes that live as long as the program (the embedded resources). It hands
// out the unread bytes through getDataPtr, so large resources are used in place. Used by one thread
// at a time; several readers over the same bytes are independent.
#pragma once

#include "Core/Streams/CMemoryReader.h"

namespace qlx {

class CMemoryReaderStatic : public CMemoryReader {
public:
    using CMemoryReader::CMemoryReader;

    // The bytes from the position on; null at the end.
    const std::uint8_t* getDataPtr() override { return mPosition < mSize ? mData + mPosition : nullptr; }
};

} // namespace qlx
