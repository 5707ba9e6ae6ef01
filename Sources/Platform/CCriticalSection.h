// A recursive lock: event handlers may re-enter the lock of the code that called them.
// Constant-initialisable, so a lock in a static object works before any static constructor runs.
#pragma once

#include <cstdint>
#include <mutex>

namespace qlx {

// Any thread may enter; the thread that entered leaves, once per enter.
class CCriticalSection {
public:
    // spinCount: how many times enter() retries a lock held by another thread before it sleeps
    // (short sections then cost no kernel wait); 0 sleeps at once.
    constexpr explicit CCriticalSection(std::uint32_t spinCount = 0) noexcept : mSpinCount(spinCount) {}
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void enter();
    // Enters when the lock is free or already held by this thread; never waits.
    [[nodiscard]] bool tryEnter();
    void leave();

private:
    std::recursive_mutex mMutex;
    std::uint32_t mSpinCount;
};

// Enters a lock that is held for a few instructions at a time, yielding between attempts, so the
// thread never sleeps on the lock in the kernel.
void enterBySpinning(CCriticalSection& section);

// Holds a critical section entered by spinning for the lifetime of a scope.
class CSpinLock {
public:
    explicit CSpinLock(CCriticalSection& section) : mSection(section) { enterBySpinning(section); }
    ~CSpinLock() { mSection.leave(); }
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

private:
    CCriticalSection& mSection;
};

// Holds a critical section for the lifetime of a scope.
class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CCriticalSection& section) : mSection(section) { section.enter(); }
    ~CCriticalSectionLock() { mSection.leave(); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
    CCriticalSection& mSection;
};

} // namespace qlx
