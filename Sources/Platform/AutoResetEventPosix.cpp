// The auto-reset event on Linux: a mutex, a condition variable and a flag.
#include "Platform/AutoResetEvent.h"

namespace qlx {

void CAutoResetEvent::signal()
{
    // Notifying under the lock lets the waiter destroy the event as soon as it has woken.
    std::lock_guard lock(mMutex);
    mIsSignalled = true;
    mSignalled.notify_one();
}

void CAutoResetEvent::wait()
{
    std::unique_lock lock(mMutex);
    mSignalled.wait(lock, [this] { return mIsSignalled; });
    mIsSignalled = false;
}

} // namespace qlx
