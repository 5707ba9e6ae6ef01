// CPaletteObject: an object of the tree that holds a static palette, found by a root view under
// "pal." and the palette's name. No creator tag makes one from a data set; code that wants a static
// palette adds it to the tree. Lives on the thread of its tree; its palette is read by any thread.
#pragma once

#include "Core/CObject.h"
#include "Other/Colour/CPaletteData.h"

namespace qlx {

class CPaletteObject : public CObject {
public:
    CPaletteData& getPalette() { return mPalette; }
    const CPaletteData& getPalette() const { return mPalette; }

private:
    CPaletteData mPalette;
};

} // namespace qlx
