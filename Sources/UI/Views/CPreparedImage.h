// CPreparedImage: one image of a view's image set made ready for drawing in the current render pass:
// its size in display pixels and one prepared layer per image layer, in layer order. Owned by the
// view that prepares it; the layer records belong to the window shared data's pool, so a prepared
// image is drawn only in the pass that prepared it. Prepared on the user-interface thread, then read
// by any render thread.
#pragma once

#include "Core/Memory/CInlineArray.h"

#include <cstdint>

namespace qlx {

class CPreparedLayer;

struct CPreparedImage {
    int32_t width = 0; // display pixels
    int32_t height = 0;
    CInlineArray<CPreparedLayer*, 8 * sizeof(CPreparedLayer*)> layers; // not owned
};

} // namespace qlx
