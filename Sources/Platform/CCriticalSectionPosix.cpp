// Critical sections on the standard recursive mutex (a futex underneath on Linux).
#include "Platform/CCriticalSection.h"

#include <thread>

namespace qlx {

namespace {

// Tells the processor that this is a spin-wait loop, which frees resources for a sibling thread.
inline void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

void CCriticalSection::enter()
{
    for (std::uint32_t attempt = 0; attempt < mSpinCount; ++attempt) {
        if (mMutex.try_lock())
            return;
        relaxWhileSpinning();
    }
    mMutex.lock();
}

bool CCriticalSection::tryEnter() { return mMutex.try_lock(); }

void CCriticalSection::leave() { mMutex.unlock(); }

void enterBySpinning(CCriticalSection& section)
{
    while (!section.tryEnter())
        std::this_thread::yield();
}

} // namespace qlx
