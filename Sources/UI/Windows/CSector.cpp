#include "UI/Windows/CSector.h"

#include <cassert>

namespace qlx {

CSector::~CSector()
{
    assert(!mBitmap && !mStaticCache && !mScratchBitmaps[0] && !mScratchBitmaps[1] && !mScratchBitmaps[2]);
}

} // namespace qlx
