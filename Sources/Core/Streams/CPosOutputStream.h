// An output stream with a position and a size (files).
#pragma once

#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CPosStream.h"

namespace qlx {

class CPosOutputStream : public virtual COutputStream, public virtual CPosStream {
};

} // namespace qlx
