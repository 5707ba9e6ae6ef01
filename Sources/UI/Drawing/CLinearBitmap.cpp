// The storage of the linear bitmap.
#include "UI/Drawing/CLinearBitmap.h"

#include "Core/Memory/CBlockPool.h"

#include <cstring>

namespace qlx {

CLinearBitmap::~CLinearBitmap()
{
    if (mBuffer)
        freeBlock(mBuffer);
}

CErrorChain* CLinearBitmap::resize(int32_t width, int32_t height, bool clear)
{
    if (width == mWidth && height == mHeight)
        return nullptr;
    if (mBuffer)
        freeBlock(mBuffer);
    mBuffer = nullptr;
    mWidth = mHeight = mStride = 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::size_t byteCount = std::size_t(width) * 4 * std::size_t(height);
    mBuffer = static_cast<uint8_t*>(poolAlloc(byteCount));
    mWidth = width;
    mHeight = height;
    mStride = width * 4;
    if (clear)
        std::memset(mBuffer, 0, byteCount);
    return nullptr;
}

} // namespace qlx
