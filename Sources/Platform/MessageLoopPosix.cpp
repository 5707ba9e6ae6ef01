// The message loop on Linux: a queue per thread under a mutex, woken through an eventfd, waited on
// with poll() together with the next timer deadline and an optional input descriptor.
#include "Platform/MessageLoop.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qlx {

namespace {

using Clock = std::chrono::steady_clock;

struct SystemTimer {
    uintptr_t id;
    Clock::duration period;
    TimerProc procedure;
    Clock::time_point deadline;
};

// One thread's queue. Posted messages and the quit flag are shared with posting threads under
// the mutex; the timers and the input source belong to the owning thread alone.
struct MessageQueue {
    MessageQueue() : wakeDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~MessageQueue()
    {
        if (wakeDescriptor >= 0)
            ::close(wakeDescriptor);
    }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Under mutex. The eventfd is written only when the queue turns non-empty; the owner empties
    // the eventfd before it looks at the queue, so a wait never misses a message.
    void push(const CWindowMessage& message)
    {
        const bool wasEmpty = posted.empty();
        posted.push_back(message);
        if (wasEmpty) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor, &one, sizeof one);
        }
    }

    void emptyWakeDescriptor()
    {
        uint64_t count;
        while (::read(wakeDescriptor, &count, sizeof count) > 0) {
        }
    }

    const int wakeDescriptor;

    std::mutex mutex;
    std::deque<CWindowMessage> posted; // under mutex
    bool isQuitPosted = false;         // under mutex
    int quitCode = 0;                  // under mutex

    std::vector<SystemTimer> timers;
    int inputDescriptor = -1;
    LoopInputProc inputProcedure = nullptr;
    void* inputContext = nullptr;
};

struct WindowRecord {
    WindowProc procedure;
    void* userData;
    // Keeps the queue alive for posts that race with the end of the owning thread.
    std::shared_ptr<MessageQueue> queue;
};

// Every live handle. Lock order: this table's mutex, then a queue's.
struct WindowTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, WindowRecord> windows;
    uintptr_t lastHandle = 0;
};

// Never destroyed: threads that outlive static destruction may still post.
WindowTable& windowTable()
{
    static WindowTable* const table = new WindowTable;
    return *table;
}

std::atomic<uintptr_t> gLastTimerId{0};

thread_local std::shared_ptr<MessageQueue> tQueue;

// The calling thread's queue, made on first use; null when no eventfd can be had.
MessageQueue* currentQueue()
{
    if (!tQueue) {
        auto queue = std::make_shared<MessageQueue>();
        if (queue->wakeDescriptor < 0)
            return nullptr;
        tQueue = std::move(queue);
    }
    return tQueue.get();
}

// The due timer with the earliest deadline, rescheduled one period on (or one period from now
// when the loop fell further behind, so that a late loop sees one message, not a burst).
bool takeDueTimer(MessageQueue& queue, CWindowMessage& message)
{
    const Clock::time_point now = Clock::now();
    SystemTimer* due = nullptr;
    for (SystemTimer& timer : queue.timers)
        if (timer.deadline <= now && (!due || timer.deadline < due->deadline))
            due = &timer;
    if (!due)
        return false;
    due->deadline += due->period;
    if (due->deadline <= now)
        due->deadline = now + due->period;
    message = {WindowHandle::none, WM_TIMER, due->id, 0};
    return true;
}

// Milliseconds until the next timer deadline, rounded up; -1 without timers.
int waitTimeoutMs(const MessageQueue& queue)
{
    if (queue.timers.empty())
        return -1;
    Clock::time_point next = queue.timers.front().deadline;
    for (const SystemTimer& timer : queue.timers)
        if (timer.deadline < next)
            next = timer.deadline;
    const auto remaining = next - Clock::now();
    if (remaining <= Clock::duration::zero())
        return 0;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

void waitForWork(MessageQueue& queue)
{
    pollfd descriptors[2] = {{queue.wakeDescriptor, POLLIN, 0}, {queue.inputDescriptor, POLLIN, 0}};
    const nfds_t count = queue.inputDescriptor >= 0 ? 2 : 1;
    while (::poll(descriptors, count, waitTimeoutMs(queue)) < 0 && errno == EINTR) {
    }
}

// The next message in the order posted messages, quit, due timers; waits when asked to.
bool takeMessage(MessageQueue& queue, CWindowMessage& message, bool wait)
{
    for (;;) {
        if (queue.inputProcedure)
            queue.inputProcedure(queue.inputContext);
        queue.emptyWakeDescriptor();
        {
            std::lock_guard lock(queue.mutex);
            if (!queue.posted.empty()) {
                message = queue.posted.front();
                queue.posted.pop_front();
                return true;
            }
            if (queue.isQuitPosted) {
                queue.isQuitPosted = false;
                message = {WindowHandle::none, WM_QUIT, static_cast<uintptr_t>(queue.quitCode), 0};
                return true;
            }
        }
        if (takeDueTimer(queue, message))
            return true;
        if (!wait)
            return false;
        waitForWork(queue);
    }
}

} // namespace

int createMessageWindow(WindowProc procedure, WindowHandle& window)
{
    window = WindowHandle::none;
    if (!currentQueue())
        return errno ? errno : EMFILE;
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const uintptr_t handle = ++table.lastHandle;
    table.windows.emplace(handle, WindowRecord{procedure, nullptr, tQueue});
    window = static_cast<WindowHandle>(handle);
    return 0;
}

void destroyWindow(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    table.windows.erase(static_cast<uintptr_t>(window));
}

void setWindowUserData(WindowHandle window, void* userData)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.windows.find(static_cast<uintptr_t>(window));
    if (found != table.windows.end())
        found->second.userData = userData;
}

void* getWindowUserData(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.windows.find(static_cast<uintptr_t>(window));
    return found != table.windows.end() ? found->second.userData : nullptr;
}

int postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.windows.find(static_cast<uintptr_t>(window));
    if (found == table.windows.end())
        return EBADF;
    MessageQueue& queue = *found->second.queue;
    std::lock_guard queueLock(queue.mutex);
    queue.push({window, message, wParam, lParam});
    return 0;
}

void postQuitMessage(int exitCode)
{
    MessageQueue* queue = currentQueue();
    if (!queue)
        return;
    std::lock_guard lock(queue->mutex);
    queue->isQuitPosted = true;
    queue->quitCode = exitCode;
}

uintptr_t setSystemTimer(uint32_t periodMs, TimerProc procedure, int* errorCode)
{
    MessageQueue* queue = currentQueue();
    if (!queue) {
        if (errorCode)
            *errorCode = errno ? errno : EMFILE;
        return 0;
    }
    const Clock::duration period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
    const uintptr_t id = ++gLastTimerId;
    queue->timers.push_back({id, period, procedure, Clock::now() + period});
    return id;
}

bool killSystemTimer(uintptr_t timerId)
{
    if (!tQueue)
        return false;
    std::vector<SystemTimer>& timers = tQueue->timers;
    for (auto timer = timers.begin(); timer != timers.end(); ++timer)
        if (timer->id == timerId) {
            timers.erase(timer);
            return true;
        }
    return false;
}

int getMessage(CWindowMessage& message)
{
    MessageQueue* queue = currentQueue();
    if (!queue)
        return -1;
    takeMessage(*queue, message, true);
    return message.message == WM_QUIT && message.window == WindowHandle::none ? 0 : 1;
}

bool peekMessage(CWindowMessage& message)
{
    MessageQueue* queue = currentQueue();
    return queue && takeMessage(*queue, message, false);
}

intptr_t dispatchMessage(const CWindowMessage& message)
{
    if (message.window == WindowHandle::none) {
        if (message.message != WM_TIMER || !tQueue)
            return 0;
        for (const SystemTimer& timer : tQueue->timers)
            if (timer.id == message.wParam) {
                const TimerProc procedure = timer.procedure; // the callback may kill timers
                procedure(message.wParam);
                break;
            }
        return 0;
    }
    WindowProc procedure = nullptr;
    {
        WindowTable& table = windowTable();
        std::lock_guard lock(table.mutex);
        const auto found = table.windows.find(static_cast<uintptr_t>(message.window));
        if (found == table.windows.end())
            return 0;
        procedure = found->second.procedure;
    }
    return procedure(message.window, message.message, message.wParam, message.lParam);
}

void setLoopInputSource(int fileDescriptor, LoopInputProc procedure, void* context)
{
    MessageQueue* queue = currentQueue();
    if (!queue)
        return;
    queue->inputDescriptor = fileDescriptor;
    queue->inputProcedure = fileDescriptor >= 0 ? procedure : nullptr;
    queue->inputContext = context;
}

} // namespace qlx
