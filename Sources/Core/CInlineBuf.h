// A buffer of plain elements with 64 bytes (or InlineBytes) of storage inside the object, so that
// small buffers need no allocation; larger ones live in a pooled block. Used by one thread at a time.
#pragma once

#include "Core/CBlockPool.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace qlx {

// Owns its storage (inline or a pooled block); the elements are raw bytes: never constructed or
// destroyed, moved by copying bytes. Once on a heap block it stays on heap blocks when resized.
template <class T, std::size_t InlineBytes = 64>
class CInlineBuf : public CPooled {
    static_assert(std::is_trivially_copyable_v<T>, "CInlineBuf moves its elements as bytes");
    static_assert(alignof(T) <= 16, "pooled blocks are 16-byte aligned");

public:
    static constexpr std::size_t kInlineBytes = InlineBytes;
    static constexpr int kInlineCapacity = int(kInlineBytes / sizeof(T));

    // Size 0 and no data until the first allocate or resize.
    CInlineBuf() noexcept = default;
    CInlineBuf(const CInlineBuf& other) : CPooled() { copyFrom(other); }
    // The takeover: other is left with size 0 and no data.
    CInlineBuf(CInlineBuf&& other) noexcept : CPooled() { takeOver(other); }
    CInlineBuf& operator=(const CInlineBuf& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    CInlineBuf& operator=(CInlineBuf&& other) noexcept
    {
        takeOver(other);
        return *this;
    }
    ~CInlineBuf() { releaseBlock(); }

    // Sets up storage for elementCount elements without keeping anything: inline when they fit in
    // the inline bytes, else a block of exactly elementCount elements. A previous heap block is released.
    void allocate(int elementCount)
    {
        assert(elementCount >= 0);
        releaseBlock();
        mData = fitsInline(elementCount) ? inlineData() : static_cast<T*>(poolAlloc(byteCount(elementCount)));
        mSize = elementCount;
    }

    // Resizes to elementCount elements keeping the content that fits: a heap block is reallocated
    // (it never returns inline), inline data moves to a block only when it no longer fits.
    void resize(int elementCount)
    {
        assert(elementCount >= 0);
        if (!mData) {
            allocate(elementCount);
        } else if (!isInline()) {
            mData = static_cast<T*>(reallocBlock(mData, byteCount(elementCount)));
        } else if (!fitsInline(elementCount)) {
            T* block = static_cast<T*>(poolAlloc(byteCount(elementCount)));
            std::memcpy(block, mData, byteCount(std::min(mSize, elementCount)));
            mData = block;
        }
        mSize = elementCount;
    }

    // Frees this buffer's block and takes other's content: inline bytes are copied, a heap block is
    // taken over. other is left with size 0 and no data.
    void takeOver(CInlineBuf& other) noexcept
    {
        if (this == &other)
            return;
        releaseBlock();
        if (other.isInline()) {
            std::memcpy(mInline, other.mInline, byteCount(other.mSize));
            mData = inlineData();
        } else {
            mData = other.mData;
        }
        mSize = other.mSize;
        other.mData = nullptr;
        other.mSize = 0;
    }

    // Number of elements the storage holds.
    int size() const { return mSize; }
    // Null before the storage is set up.
    T* data() { return mData; }
    const T* data() const { return mData; }
    // True while the data lies in the object's own inline bytes.
    bool isInline() const { return mData == inlineData(); }

    T& operator[](int index)
    {
        assert(index >= 0 && index < mSize);
        return mData[index];
    }
    const T& operator[](int index) const
    {
        assert(index >= 0 && index < mSize);
        return mData[index];
    }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mSize; }

private:
    static bool fitsInline(int elementCount) { return byteCount(elementCount) <= kInlineBytes; }
    static std::size_t byteCount(int elementCount) { return std::size_t(elementCount) * sizeof(T); }
    T* inlineData() { return reinterpret_cast<T*>(mInline); }
    const T* inlineData() const { return reinterpret_cast<const T*>(mInline); }
    // An unset source gives an unset copy.
    void copyFrom(const CInlineBuf& other)
    {
        if (!other.mData) {
            releaseBlock();
            return;
        }
        allocate(other.mSize);
        if (other.mSize)
            std::memcpy(mData, other.mData, byteCount(other.mSize));
    }
    void releaseBlock()
    {
        if (mData && !isInline())
            freeBlock(mData);
        mData = nullptr;
        mSize = 0;
    }

    int mSize = 0;
    T* mData = nullptr;
    alignas(std::max(alignof(T), alignof(void*))) unsigned char mInline[kInlineBytes];
};

} // namespace qlx
