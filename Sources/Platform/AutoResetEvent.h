// An event that lets one waiter through per signal and then resets itself; a signal with no
// waiter stays set until the next wait. Any thread may signal; one thread waits.
#pragma once

#include <condition_variable>
#include <mutex>

namespace qlx {

class CAutoResetEvent {
public:
    CAutoResetEvent() = default; // not signalled
    CAutoResetEvent(const CAutoResetEvent&) = delete;
    CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;

    void signal();
    // Waits without time limit until signalled, then resets.
    void wait();

private:
    std::mutex mMutex;
    std::condition_variable mSignalled;
    bool mIsSignalled = false;
};

} // namespace qlx
