// The 32-bit drawing surface of the user interface: pixels blue, green, red, alpha, rows from the top,
// stride width x 4, from the pooled allocator. Only the storage that the device-context form builds
// on is here; the drawing operations are added beside it. One thread at a time.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"

#include <cstdint>

namespace qlx {

class CLinearBitmap : public CCheckedObject {
public:
    CLinearBitmap() = default;
    ~CLinearBitmap() override;
    CLinearBitmap(const CLinearBitmap&) = delete;
    CLinearBitmap& operator=(const CLinearBitmap&) = delete;

    // Keeps the pixels when the size is unchanged; a zero side empties the bitmap; otherwise new
    // pixels, zeroed when clear is set. Never fails.
    [[nodiscard]] virtual CErrorChain* resize(int32_t width, int32_t height, bool clear);

    uint8_t* buffer() const { return mBuffer; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t stride() const { return mStride; }

protected:
    uint8_t* mBuffer = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mStride = 0;
};

} // namespace qlx
