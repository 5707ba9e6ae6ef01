// A lock-free last-in, first-out list of entries that the caller owns (the free lists of the
// pooled allocator). A version tag beside the head changes with every push and pop, so a
// compare-and-swap that read the head before another thread popped the same entry and pushed it
// back fails instead of corrupting the list. Needs the 16-byte compare-and-swap (-mcx16 on x86-64).
#pragma once

#include <cstdint>

namespace qlx {

// The link at the start of an entry; the list owns it only while the entry is on the list.
struct CLockFreeEntry {
    CLockFreeEntry* next;
};

// Any thread may push and pop at any time. An entry's memory must stay readable while the list
// is in use, even after it has been popped: a pop may read the link of an entry that another
// thread has just taken (the swap then fails and the pop starts again).
class alignas(16) CLockFreeList {
public:
    constexpr CLockFreeList() noexcept = default;
    CLockFreeList(const CLockFreeList&) = delete;
    CLockFreeList& operator=(const CLockFreeList&) = delete;

    void push(CLockFreeEntry* entry) noexcept
    {
        HeadAndTag seen = load();
        for (;;) {
            __atomic_store_n(&entry->next, entryOf(seen), __ATOMIC_RELAXED);
            const HeadAndTag before = swapIfUnchanged(seen, make(entry, tagOf(seen) + 1));
            if (before == seen)
                return;
            seen = before;
        }
    }

    // The entry pushed last, or null when the list is empty.
    CLockFreeEntry* pop() noexcept
    {
        HeadAndTag seen = load();
        for (;;) {
            CLockFreeEntry* first = entryOf(seen);
            if (!first)
                return nullptr;
            CLockFreeEntry* next = __atomic_load_n(&first->next, __ATOMIC_RELAXED);
            const HeadAndTag before = swapIfUnchanged(seen, make(next, tagOf(seen) + 1));
            if (before == seen)
                return first;
            seen = before;
        }
    }

    // Empties the list at once and returns what was its first entry (the others stay linked).
    CLockFreeEntry* flush() noexcept
    {
        HeadAndTag seen = load();
        for (;;) {
            const HeadAndTag before = swapIfUnchanged(seen, make(nullptr, tagOf(seen) + 1));
            if (before == seen)
                return entryOf(seen);
            seen = before;
        }
    }

private:
    using HeadAndTag = unsigned __int128;

    static HeadAndTag make(CLockFreeEntry* entry, std::uint64_t tag) noexcept
    {
        return HeadAndTag(tag) << 64 | reinterpret_cast<std::uintptr_t>(entry);
    }
    static CLockFreeEntry* entryOf(HeadAndTag value) noexcept
    {
        return reinterpret_cast<CLockFreeEntry*>(static_cast<std::uintptr_t>(value));
    }
    static std::uint64_t tagOf(HeadAndTag value) noexcept { return static_cast<std::uint64_t>(value >> 64); }

    // The two halves are read one by one: a torn pair only makes the following swap fail, and the
    // swap returns a consistent pair to go on with.
    HeadAndTag load() const noexcept
    {
        const std::uint64_t head = __atomic_load_n(&mWords[0], __ATOMIC_ACQUIRE);
        const std::uint64_t tag = __atomic_load_n(&mWords[1], __ATOMIC_ACQUIRE);
        return HeadAndTag(tag) << 64 | head;
    }
    // Returns the pair found; the swap happened when it equals expected.
    HeadAndTag swapIfUnchanged(HeadAndTag expected, HeadAndTag wanted) noexcept
    {
        return __sync_val_compare_and_swap(reinterpret_cast<HeadAndTag*>(mWords), expected, wanted);
    }

    std::uint64_t mWords[2] = {0, 0}; // the first entry's address, then the tag
};

} // namespace qlx
