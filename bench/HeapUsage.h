// Bytes malloc has handed out, all of the C heap (the pools take their chunks from it), for
// memory-per-item figures.
#pragma once

#include <malloc.h>

#include <cstddef>

inline std::size_t mallocBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
