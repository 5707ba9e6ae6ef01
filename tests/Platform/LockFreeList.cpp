// The lock-free list of the Linux layer: order, flush, and entries that many threads pop and push
// back at once, in the pattern (pop A, pop B, push A) that breaks a list without a version tag.
#include "Platform/CLockFreeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qlx {
namespace {

struct TestEntry {
    CLockFreeEntry link; // first, so an entry and its link share their address
    std::atomic<int> owners {0};
};

TestEntry* entryOf(CLockFreeEntry* link) { return reinterpret_cast<TestEntry*>(link); }

TEST(LockFreeList, PopsInReverseOrderOfPushAndFlushesAtOnce)
{
    TestEntry entries[3];
    CLockFreeList list;
    EXPECT_EQ(list.pop(), nullptr);
    for (TestEntry& entry : entries)
        list.push(&entry.link);
    EXPECT_EQ(list.pop(), &entries[2].link);
    list.push(&entries[2].link);

    CLockFreeEntry* first = list.flush();
    EXPECT_EQ(list.pop(), nullptr);
    ASSERT_EQ(first, &entries[2].link);
    ASSERT_EQ(first->next, &entries[1].link);
    ASSERT_EQ(first->next->next, &entries[0].link);
    EXPECT_EQ(first->next->next->next, nullptr);
}

TEST(LockFreeList, NoEntryIsEverHeldByTwoThreads)
{
    constexpr int threadCount = 8;
    constexpr int entryCount = 6; // few entries: the same ones come round again and again
    constexpr int roundsPerThread = 200000;
    std::vector<TestEntry> entries(entryCount);
    CLockFreeList list;
    for (TestEntry& entry : entries)
        list.push(&entry.link);

    std::atomic<int> doubleOwnerships {0};
    auto take = [&](CLockFreeEntry* link) {
        if (link && entryOf(link)->owners.fetch_add(1) != 0)
            doubleOwnerships.fetch_add(1);
        return link;
    };
    auto giveBack = [&](CLockFreeEntry* link) {
        if (!link)
            return;
        entryOf(link)->owners.fetch_sub(1);
        list.push(link);
    };

    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < roundsPerThread; ++round) {
                CLockFreeEntry* first = take(list.pop());
                CLockFreeEntry* second = take(list.pop());
                giveBack(first);
                giveBack(second);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(doubleOwnerships.load(), 0);

    // Every entry is back on the list exactly once (the bound stops at a list broken into a loop).
    int found = 0;
    while (CLockFreeEntry* link = found <= entryCount ? list.pop() : nullptr) {
        EXPECT_EQ(entryOf(link)->owners.load(), 0);
        entryOf(link)->owners.store(-1);
        ++found;
    }
    EXPECT_EQ(found, entryCount);
}

} // namespace
} // namespace qlx
