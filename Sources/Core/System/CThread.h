// A thread object: a name, a wake-up event and a stop flag around a body (run) that the
// subclass gives. Every thread starts with the default floating-point control word, whatever
// its creator runs with. The owner starts and stops it from one thread; the body runs on its own.
// A subclass whose body reads its members calls stopThread in its own destructor, so the body has
// ended before those members go.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Text/CFlexString.h"
#include "Platform/AutoResetEvent.h"
#include "Platform/Thread.h"

#include <atomic>
#include <cstdint>

namespace qlx {

class CErrorChain;

class CThread : public CCheckedObject, public CPooled {
public:
    // name may be empty; a named thread is listed in the thread-name map while it runs.
    explicit CThread(const CFlexString& name);
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the body on a new thread. A time-critical thread asks for the highest priority.
    // Fails when it runs already (the first thread runs on) or when the system makes no thread.
    [[nodiscard]] CErrorChain* runThread(bool isTimeCritical = false);
    // Sets the stop flag, wakes the thread and waits without time limit until the body has
    // ended; nothing when it does not run. It may be started again afterwards.
    void stopThread();

    // Set from runThread until stopThread has joined it, also after the body ended by itself.
    bool isRunning() const { return mIsRunning; }
    // The system id of the running thread (0 before the first start).
    std::uint32_t getThreadId() const { return mThreadId; }
    const CFlexString& getName() const { return mName; }

    // The name of a running named thread of this kind, or the empty string.
    static CFlexString findThreadName(std::uint32_t threadId);

protected:
    // The body. An error it returns is written to the debug log and shown in the error window, on
    // this thread, which ends once the user has closed it.
    [[nodiscard]] virtual CErrorChain* run() = 0;

    // Bodies wait here; stopThread signals it after setting the stop flag.
    CAutoResetEvent& getWakeUpEvent() { return mWakeUpEvent; }
    void wakeUp() { mWakeUpEvent.signal(); }
    bool isStopRequested() const { return mIsStopRequested.load(std::memory_order_acquire); }

private:
    static void threadProc(void* thread);

    std::uint32_t mThreadId = 0;
    CAutoResetEvent mWakeUpEvent;
    ThreadHandle mHandle = ThreadHandle::none;
    bool mIsRunning = false;
    std::atomic<bool> mIsStopRequested{false};
    CFlexString mName;
};

} // namespace qlx
