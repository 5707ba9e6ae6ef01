// A FIFO for tests of code that must not wait on one: should the code under test still block in
// opening it after a while, the watchdog opens the other end, so that the test fails instead of
// hanging. Removed with its folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string path) : mPath(std::move(path))
    {
        mIsMade = ::mkfifo(mPath.c_str(), 0600) == 0;
        mWatch = std::thread([this] {
            std::unique_lock<std::mutex> lock(mLock);
            if (mDone.wait_for(lock, std::chrono::seconds(2), [this] { return mIsDone; }))
                return;
            // Nobody else has it open for writing: this open meets the blocked reader.
            const int end = ::open(mPath.c_str(), O_WRONLY);
            if (end >= 0)
                ::close(end);
        });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mIsDone = true;
        }
        mDone.notify_one();
        mWatch.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool isMade() const { return mIsMade; }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
    bool mIsMade = false;
    std::mutex mLock;
    std::condition_variable mDone;
    bool mIsDone = false;
    std::thread mWatch;
};

} // namespace testsupport
