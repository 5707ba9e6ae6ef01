// An array of pointers that owns the items they point to: string lists (COwnedArray<CFlexString>),
// lists of records and of objects with virtual destructors. Used by one thread at a time.
#pragma once

#include "Core/Memory/CInlineArray.h"

#include <cassert>
#include <type_traits>
#include <utility>

namespace qlx {

// Items are made with new and deleted with delete, so they live in the pools when T derives from
// CPooled (or, for a class with a virtual destructor, when the item's own class does). A slot may
// hold null; null slots are skipped. Items are deleted from the last slot to the first.
template <class T>
class COwnedArray : public CPooled {
public:
    COwnedArray() noexcept = default;
    // Storage for exactly other's count, then a copy of each item in order.
    COwnedArray(const COwnedArray& other) : CPooled()
    {
        mSlots.setCapacity(other.count());
        appendCopies(other);
    }
    COwnedArray(COwnedArray&& other) noexcept : CPooled(), mSlots(std::move(other.mSlots)) {}
    // Deletes the own items, grows by growth steps to other's count and appends copies.
    COwnedArray& operator=(const COwnedArray& other)
    {
        if (this != &other) {
            clear();
            mSlots.ensureCapacity(other.count());
            appendCopies(other);
        }
        return *this;
    }
    COwnedArray& operator=(COwnedArray&& other) noexcept
    {
        if (this != &other) {
            clear();
            mSlots = std::move(other.mSlots);
        }
        return *this;
    }
    ~COwnedArray() { deleteItems(0, count()); }

    int count() const { return mSlots.count(); }
    int capacity() const { return mSlots.capacity(); }
    bool isEmpty() const { return mSlots.isEmpty(); }
    bool isInline() const { return mSlots.isInline(); }

    // The item in slot index (possibly null); index must lie in 0 to count - 1 (asserted).
    T* at(int index) const { return mSlots.at(index); }
    T* operator[](int index) const { return mSlots.at(index); }
    // The slots themselves, for callers that reorder them; ownership stays with the array.
    T** slots() { return mSlots.data(); }
    T* const* begin() const { return mSlots.begin(); }
    T* const* end() const { return mSlots.end(); }

    // Appends a new item constructed from args (addNew() on a string list adds an empty 8-bit
    // string, addNew("text") an 8-bit copy of the text) and returns it.
    template <class... Args>
    T* addNew(Args&&... args)
    {
        return append(new T(std::forward<Args>(args)...));
    }
    // Appends a new item that is a copy of item.
    T* addCopy(const T& item) { return addNew(item); }
    // Takes ownership of item (may be null) and appends it.
    T* append(T* item)
    {
        *mSlots.add() = item;
        return item;
    }

    // Deletes the item at index, then closes the gap.
    void removeAt(int index)
    {
        deleteItem(mSlots.at(index));
        mSlots.removeAt(index);
    }
    // Shrinking deletes the items beyond newCount (last first); growing adds null slots.
    void setCount(int newCount)
    {
        if (newCount < count())
            deleteItems(newCount, count());
        mSlots.setCount(newCount);
    }
    // Deletes every item; the storage stays.
    void clear() { setCount(0); }
    void ensureCapacity(int minimum) { mSlots.ensureCapacity(minimum); }

    // Index of the first item equal to probe under T::compare (a string list takes any text a
    // CFlexString compares with), or -1.
    template <class Probe>
    int indexOf(const Probe& probe) const
        requires requires(const T& item) { T::compare(item, probe); }
    {
        for (int index = 0; index < count(); ++index) {
            const T* item = mSlots.at(index);
            if (item && T::compare(*item, probe) == 0)
                return index;
        }
        return -1;
    }

private:
    static void deleteItem(T* item)
    {
        static_assert(std::is_base_of_v<CPooled, T> || std::has_virtual_destructor_v<T>,
                      "owned items come from the pools: derive the item's class from CPooled");
        delete item;
    }
    // Deletes the items of [start, end) from end - 1 down to start; the slots keep stale pointers.
    void deleteItems(int start, int end)
    {
        for (int index = end - 1; index >= start; --index)
            deleteItem(mSlots.at(index));
    }
    void appendCopies(const COwnedArray& other)
    {
        static_assert(!std::is_polymorphic_v<T>, "a copy would slice items of derived classes");
        for (const T* item : other)
            append(item ? new T(*item) : nullptr);
    }

    CInlineArray<T*> mSlots;
};

} // namespace qlx
