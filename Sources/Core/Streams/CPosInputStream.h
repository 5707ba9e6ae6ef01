// An input stream with a position and a size (files, memory, resources).
#pragma once

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/CPosStream.h"

namespace qlx {

class CPosInputStream : public virtual CInputStream, public virtual CPosStream {
};

} // namespace qlx
