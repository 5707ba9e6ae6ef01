// A growable array of plain values (numbers, pointers, small records) on a CInlineBuf, so that up
// to 64 bytes (or InlineBytes) of elements need no allocation. Used by one thread at a time.
#pragma once

#include "Core/Memory/CInlineBuf.h"

#include <cassert>
#include <concepts>
#include <cstring>
#include <utility>

namespace qlx {

// Owns its storage, not what pointer elements point to (COwnedArray does that). The capacity is
// the storage's size; it grows by about 1.6 times and never drops.
template <class T, std::size_t InlineBytes = 64>
class CInlineArray : public CPooled {
public:
    // The capacity after one growth step: 1, 2, 4, 7, 12, 20, 33, 54, 88, 144, ... from 0.
    static constexpr int grownCapacity(int capacity) { return capacity + capacity * 10 / 16 + 1; }

    // Capacity 0 and no storage until the first growth.
    CInlineArray() noexcept = default;
    CInlineArray(const CInlineArray& other) : CPooled() { assign(other); }
    CInlineArray(CInlineArray&& other) noexcept : CPooled(), mStorage(std::move(other.mStorage)), mCount(other.mCount)
    {
        other.mCount = 0;
    }
    CInlineArray& operator=(const CInlineArray& other)
    {
        assign(other);
        return *this;
    }
    CInlineArray& operator=(CInlineArray&& other) noexcept
    {
        if (this != &other) {
            mStorage = std::move(other.mStorage);
            mCount = other.mCount;
            other.mCount = 0;
        }
        return *this;
    }

    int count() const { return mCount; }
    int capacity() const { return mStorage.size(); }
    bool isEmpty() const { return mCount == 0; }
    // True while the elements lie in the array's own inline bytes (also before any storage exists).
    bool isInline() const { return !mStorage.data() || mStorage.isInline(); }
    T* data() { return mStorage.data(); }
    const T* data() const { return mStorage.data(); }

    // Element access; index must lie in 0 to count - 1 (asserted).
    T& at(int index)
    {
        assert(index >= 0 && index < mCount);
        return mStorage.data()[index];
    }
    const T& at(int index) const
    {
        assert(index >= 0 && index < mCount);
        return mStorage.data()[index];
    }
    T& operator[](int index) { return at(index); }
    const T& operator[](int index) const { return at(index); }
    T* begin() { return mStorage.data(); }
    T* end() { return mStorage.data() + mCount; }
    const T* begin() const { return mStorage.data(); }
    const T* end() const { return mStorage.data() + mCount; }

    // Appends a zeroed element and returns its address (valid until the array grows again).
    T* add()
    {
        if (mCount == capacity())
            setCapacity(grownCapacity(capacity()));
        T* element = mStorage.data() + mCount++;
        std::memset(static_cast<void*>(element), 0, sizeof(T));
        return element;
    }
    // Appends a copy of value (which may be an element of this array) and returns its address.
    T* append(const T& value)
    {
        const T copy = value;
        T* element = add();
        *element = copy;
        return element;
    }
    // Inserts a copy of value before index (count: at the end), moving the later elements up.
    T* insertAt(int index, const T& value)
    {
        assert(index >= 0 && index <= mCount);
        const T copy = value;
        add();
        T* elements = mStorage.data();
        std::memmove(static_cast<void*>(elements + index + 1), elements + index, sizeof(T) * (mCount - 1 - index));
        elements[index] = copy;
        return elements + index;
    }

    // Closes the gap by moving the later elements down one place.
    void removeAt(int index)
    {
        assert(index >= 0 && index < mCount);
        T* elements = mStorage.data();
        std::memmove(static_cast<void*>(elements + index), elements + index + 1, sizeof(T) * (mCount - index - 1));
        --mCount;
    }

    // Index of the first element equal to value, or -1.
    int indexOf(const T& value) const
        requires std::equality_comparable<T>
    {
        for (int index = 0; index < mCount; ++index)
            if (mStorage.data()[index] == value)
                return index;
        return -1;
    }

    // Grows by growth steps until the capacity reaches minimum, resizing once; returns the data.
    T* ensureCapacity(int minimum)
    {
        if (capacity() < minimum) {
            int grown = capacity();
            while (grown < minimum)
                grown = grownCapacity(grown);
            setCapacity(grown);
        }
        return mStorage.data();
    }
    // Resizes the storage to exactly elementCount elements; elements beyond it are dropped.
    void setCapacity(int elementCount)
    {
        mStorage.resize(elementCount);
        if (mCount > elementCount)
            mCount = elementCount;
    }
    // Sets the count, growing by growth steps; new elements are zeroed.
    void setCount(int newCount)
    {
        assert(newCount >= 0);
        ensureCapacity(newCount);
        if (newCount > mCount)
            std::memset(static_cast<void*>(mStorage.data() + mCount), 0, sizeof(T) * (newCount - mCount));
        mCount = newCount;
    }
    // Count 0; the storage stays.
    void clear() { mCount = 0; }

    // Becomes a copy of other's elements, growing by growth steps to at least other's count.
    void assign(const CInlineArray& other)
    {
        if (this == &other)
            return;
        mCount = 0;
        ensureCapacity(other.mCount);
        if (other.mCount)
            std::memcpy(static_cast<void*>(mStorage.data()), other.mStorage.data(), sizeof(T) * other.mCount);
        mCount = other.mCount;
    }

private:
    CInlineBuf<T, InlineBytes> mStorage;
    int mCount = 0;
};

} // namespace qlx
