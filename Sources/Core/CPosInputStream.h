// An input stream with a position and a size (files, memory, resources).
#pragma once

#include "Core/CInputStream.h"
#include "Core/CPosStream.h"

namespace qlx {

class CPosInputStream : public virtual CInputStream, public virtual CPosStream {
};

} // namespace qlx
