// Critical sections of the Linux layer: re-entry by the owner, exclusion of other threads.
#include "Platform/CCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qlx {
namespace {

// The owner itself could enter again, so the probe needs a thread of its own. The join makes
// entered safe to read, and a successful try is undone before the thread ends, so the probe leaves
// the section as it found it.
bool triesFromAnotherThread(CCriticalSection& section)
{
    bool entered = false;
    std::thread([&] {
        entered = section.tryEnter();
        if (entered)
            section.leave();
    }).join();
    return entered;
}

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilTheLastLeave)
{
    CCriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter());
    {
        CCriticalSectionLock again(section);
        // The owner is three entries deep here: enter, tryEnter and the lock object.
        EXPECT_FALSE(triesFromAnotherThread(section));
    }
    section.leave();
    // The lock object and one leave have taken back two of the three entries; the last still
    // excludes others.
    EXPECT_FALSE(triesFromAnotherThread(section));
    section.leave();
    EXPECT_TRUE(triesFromAnotherThread(section));
}

TEST(CriticalSection, SpinningEntriesStillExcludeEachOther)
{
    for (std::uint32_t spinCount : {0u, 2000u}) {
        SCOPED_TRACE(spinCount);
        CCriticalSection section(spinCount);
        constexpr int threadCount = 4;
        constexpr int incrementsPerThread = 50000;
        long long counter = 0; // deliberately not atomic: only the lock protects it
        std::vector<std::thread> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            threads.emplace_back([&] {
                for (int index = 0; index < incrementsPerThread; ++index) {
                    CCriticalSectionLock held(section);
                    ++counter;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // 4 threads of 50000 give 200000; two threads inside at once could lose an increment and
        // leave less.
        EXPECT_EQ(counter, threadCount * incrementsPerThread);
    }
}

} // namespace
} // namespace qlx
