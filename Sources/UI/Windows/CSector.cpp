/*
 * Frees the sector's owned bitmaps and creates each scratch bitmap on first request, so unused
 * ones cost only a null pointer.
 */
#include "UI/Windows/CSector.h"

namespace qlx {

CSector::~CSector()
{
    delete mBitmap;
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
