// A short list of 32-bit ints for the records of the layout solver: InlineCount ints inside the
// object, a pooled buffer beyond that. It takes 4 + 4 x InlineCount bytes (the buffer's address
// shares the inline room, its capacity is the buffer's first int), so that a variable's code, its
// readers and its owner fill one cache line. One flag bit rides along with the count for the owner
// to use. Used on the solver's thread only.
#pragma once

#include "Core/Memory/CBlockPool.h"

#include <cstdint>
#include <cstring>

namespace qlx {

template <int InlineCount>
class CLayoutIntList {
    static_assert(InlineCount >= 2, "the inline room holds the buffer's address");

public:
    static constexpr int kInlineCount = InlineCount;

    CLayoutIntList() = default;
    CLayoutIntList(const CLayoutIntList&) = delete;
    CLayoutIntList& operator=(const CLayoutIntList&) = delete;
    ~CLayoutIntList() { release(); }

    int count() const { return int(mCount & kCountMask); }
    bool isEmpty() const { return count() == 0; }
    const int32_t* data() const { return isOnHeap() ? heap() + 1 : mInline; }
    int32_t at(int index) const { return data()[index]; }

    // Keeps the storage and the flag.
    void clear() { mCount &= ~kCountMask; }
    bool hasFlag() const { return (mCount & kFlag) != 0; }
    void setFlag(bool isSet) { mCount = isSet ? mCount | kFlag : mCount & ~kFlag; }
    // Empties the list, clears the flag and gives the buffer back.
    void release()
    {
        if (isOnHeap())
            freeBlock(heap());
        mCount = 0;
    }
    void append(int32_t value)
    {
        const int length = count();
        if (length == capacity())
            grow(length + 1);
        data()[length] = value;
        ++mCount;
    }
    // The storage when it holds count ints, else null: the caller writes them and sets the count.
    int32_t* roomFor(int count) { return count <= capacity() ? data() : nullptr; }
    void setCount(int count) { mCount = (mCount & ~kCountMask) | uint32_t(count); }
    // Keeps the order of the others.
    void removeAt(int position)
    {
        int32_t* values = data();
        std::memmove(values + position, values + position + 1, sizeof(int32_t) * (count() - position - 1));
        --mCount;
    }
    void assign(const int32_t* values, int length)
    {
        clear();
        if (length > capacity())
            grow(length);
        if (length)
            std::memcpy(data(), values, sizeof(int32_t) * length);
        mCount |= uint32_t(length);
    }
    // Takes the first length ints of values into the inline room, when the list keeps its ints there
    // and they fit; values holds at least InlineCount ints (those past length are copied unread).
    bool assignInline(const int32_t* values, int length)
    {
        if (isOnHeap() || length > InlineCount)
            return false;
        std::memcpy(mInline, values, sizeof mInline);
        setCount(length);
        return true;
    }
    bool equals(const int32_t* values, int length) const
    {
        return count() == length && (length == 0 || std::memcmp(data(), values, sizeof(int32_t) * length) == 0);
    }

private:
    // The buffer stays once taken (until release), so a list on the heap may hold few ints.
    static constexpr uint32_t kOnHeap = 0x80000000u; // in mCount: the ints lie in the buffer
    static constexpr uint32_t kFlag = 0x40000000u;
    static constexpr uint32_t kCountMask = kFlag - 1;

    bool isOnHeap() const { return (mCount & kOnHeap) != 0; }
    int32_t* heap() const
    {
        int32_t* block;
        std::memcpy(&block, mInline, sizeof block);
        return block;
    }
    int capacity() const { return isOnHeap() ? heap()[0] : InlineCount; }
    int32_t* data() { return isOnHeap() ? heap() + 1 : mInline; }
    // Room for at least count ints, the present ones kept; a capacity n grows to n + n * 10 / 16 + 1.
    void grow(int needed)
    {
        int newCapacity = capacity();
        while (newCapacity < needed)
            newCapacity += newCapacity * 10 / 16 + 1;
        int32_t* block;
        if (isOnHeap()) {
            block = static_cast<int32_t*>(reallocBlock(heap(), sizeof(int32_t) * (newCapacity + 1)));
        } else {
            block = static_cast<int32_t*>(poolAlloc(sizeof(int32_t) * (newCapacity + 1)));
            std::memcpy(block + 1, mInline, sizeof(int32_t) * count());
        }
        block[0] = newCapacity;
        std::memcpy(mInline, &block, sizeof block);
        mCount |= kOnHeap;
    }

    uint32_t mCount = 0; // with kOnHeap and kFlag
    int32_t mInline[InlineCount];
};

} // namespace qlx
