#include "UI/Windows/CSector.h"

#include "UI/Drawing/CLinearBitmap.h"

#include <cassert>

namespace qlx {

CSector::~CSector()
{
    assert(!mBitmap && !mStaticCache);
    for (CLinearBitmap* scratch : mScratchBitmaps)
        delete scratch;
}

CLinearBitmap& CSector::getScratchBitmap(int which)
{
    if (!mScratchBitmaps[which])
        mScratchBitmaps[which] = new CLinearBitmap;
    return *mScratchBitmaps[which];
}

} // namespace qlx
