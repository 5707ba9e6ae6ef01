// The message loop on Linux: a queue per thread under a mutex, woken through an eventfd, waited on
// with poll() together with the next timer deadline and an optional input descriptor; the window
// class table and the per-handle paint state.
#include "Platform/MessageLoop.h"

#include "Platform/WindowMessages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qlx {

namespace {

using Clock = std::chrono::steady_clock;

// One thread's repeating timer. takeDueTimer moves the deadline on by the period each time it
// makes a WM_TIMER; the timer stays until killSystemTimer removes its id.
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
        // A move replaces a move of the same window still waiting behind nothing else.
        if (message.message == WM_MOUSEMOVE && !posted.empty() && posted.back().message == WM_MOUSEMOVE &&
            posted.back().window == message.window) {
            // The newest position goes into the old slot, so a slow thread handles one move
            // instead of many. A move, a button press and another move stay three messages,
            // because only the last entry is compared.
            posted.back() = message;
            return;
        }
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
        // A read resets the eventfd's counter to zero, so the next one fails and ends the loop.
        // Without this the descriptor would stay readable and each later poll would return at
        // once.
        while (::read(wakeDescriptor, &count, sizeof count) > 0) {
        }
    }

    const int wakeDescriptor;

    std::mutex mutex;
    std::deque<CWindowMessage> posted; // under mutex
    // A handle stays listed until its update rectangle is emptied or its window destroyed, not
    // just until its WM_PAINT is handed out; setPaintPending keeps the list free of duplicates.
    std::vector<uintptr_t> paintPending; // under mutex: handles whose update rectangle is not empty
    bool isQuitPosted = false;         // under mutex
    int quitCode = 0;                  // under mutex

    std::vector<SystemTimer> timers;
    int inputDescriptor = -1;
    LoopInputProc inputProcedure = nullptr;
    void* inputContext = nullptr;
};

// What the table keeps for one live handle. Whenever the table's mutex is free, updateRect is
// non-empty exactly if the handle stands in its queue's paintPending.
struct WindowRecord {
    WindowProc procedure;
    void* userData;
    // Keeps the queue alive for posts that race with the end of the owning thread.
    std::shared_ptr<MessageQueue> queue;
    uint32_t classStyle = 0;
    ECursorShape cursor = ECursorShape::none;
    uint64_t nativeId = 0;
    bool isInputDisabled = false;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    CPixelRect updateRect;
};

struct WindowClass {
    WindowProc procedure;
    uint32_t style;
    ECursorShape cursor;
};

// Every live handle and every class. Lock order: this table's mutex, then a queue's.
struct WindowTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, WindowRecord> windows;
    std::unordered_map<std::string, WindowClass> classes;
    std::unordered_map<uint64_t, uintptr_t> nativeIds;
    uintptr_t lastHandle = 0;

    // Under mutex; null for a handle that is gone.
    WindowRecord* find(WindowHandle window)
    {
        const auto found = windows.find(static_cast<uintptr_t>(window));
        return found != windows.end() ? &found->second : nullptr;
    }
};

// Never destroyed: threads that outlive static destruction may still post.
WindowTable& windowTable()
{
    static WindowTable* const table = new WindowTable;
    return *table;
}

// Shared by all threads, so that an id names one timer in the whole process. Counting starts at 1,
// which leaves 0 for setSystemTimer to report failure.
std::atomic<uintptr_t> gLastTimerId{0};

thread_local std::shared_ptr<MessageQueue> tQueue;

// The end requests: noted by a signal handler or the display, run by the watching thread's loop.
constexpr int kNoEndRequest = -1;
std::atomic<int> gEndRequest{kNoEndRequest};
// Kept apart from gEndQueue because a signal handler can load a lock-free atomic but must not copy
// a shared_ptr or take a mutex. It is -1 until watchEndRequests has run.
std::atomic<int> gEndWakeDescriptor{-1};
std::shared_ptr<MessageQueue> gEndQueue; // the watching thread's; kept for the signal's write
EndRequestProc gEndProcedure = nullptr;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores the end request");

void noteEndSignal(int signalNumber)
{
    requestProgramEnd(signalNumber);
}

// On the watching thread, after its wake descriptor was emptied: a request noted later wakes the
// wait again.
void runEndRequest(const MessageQueue& queue)
{
    if (&queue != gEndQueue.get() || gEndRequest.load() == kNoEndRequest)
        return;
    // The exchange takes the request and clears it in one step, so it runs once, and a signal that
    // comes in while the procedure runs is noted as a new request.
    const int signalNumber = gEndRequest.exchange(kNoEndRequest);
    if (signalNumber != kNoEndRequest && gEndProcedure)
        gEndProcedure(signalNumber);
}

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

bool isEmptyRect(const CPixelRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// The smallest rectangle round both, not their exact area: {0, 0, 10, 10} and {20, 5, 10, 10} give
// {0, 0, 30, 15}. An empty operand is left out, else its position would stretch the result.
// invalidateWindowRect passes rectangles already clipped to the client area, so the differences
// fit back into 32 bits.
CPixelRect unionRect(const CPixelRect& a, const CPixelRect& b)
{
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

// The edges are summed in 64 bits, because x + width of a large rectangle can overflow 32 bits. In
// a 100 x 50 client, {-5, 10, 20, 100} has the edges 0, 10, 15 and 50 and becomes {0, 10, 15, 40};
// without an overlap the result is empty.
CPixelRect clipToClient(const CPixelRect& rect, int32_t width, int32_t height)
{
    const int64_t left = std::max<int64_t>(rect.x, 0), top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, height);
    if (right <= left || bottom <= top)
        return {};
    return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

// Under the table's mutex: the record's paint request enters or leaves its queue's list.
void setPaintPending(uintptr_t handle, WindowRecord& record, bool isPending)
{
    MessageQueue& queue = *record.queue;
    std::lock_guard lock(queue.mutex);
    std::vector<uintptr_t>& pending = queue.paintPending;
    const auto found = std::find(pending.begin(), pending.end(), handle);
    if (isPending && found == pending.end()) {
        // Read before the push. If either list already held something, the owner has been woken
        // for it or will look at both lists again before it waits, so no second write is needed.
        const bool wasIdle = pending.empty() && queue.posted.empty();
        pending.push_back(handle);
        if (wasIdle) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(queue.wakeDescriptor, &one, sizeof one);
        }
    } else if (!isPending && found != pending.end()) {
        pending.erase(found);
    }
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
    // With a period of 10 and a deadline of 100, a loop that looks at 105 sets 110 and keeps the
    // rhythm; one that looks at 135 finds 110 already past and sets 145, dropping the missed
    // ticks.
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
    // Rounding down would turn the last 0.3 ms into a timeout of 0, and the loop would spin until
    // the deadline; rounding up waits 1 ms.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

void waitForWork(MessageQueue& queue)
{
    pollfd descriptors[2] = {{queue.wakeDescriptor, POLLIN, 0}, {queue.inputDescriptor, POLLIN, 0}};
    const nfds_t count = queue.inputDescriptor >= 0 ? 2 : 1;
    // A signal interrupts poll even with SA_RESTART. The retry computes the timeout afresh, so
    // interruptions do not push a timer back, and it returns at once if the handler wrote this
    // eventfd.
    while (::poll(descriptors, count, waitTimeoutMs(queue)) < 0 && errno == EINTR) {
    }
}

// The next message in the order posted messages, quit, due timers; waits when asked to.
bool takeMessage(MessageQueue& queue, CWindowMessage& message, bool wait)
{
    for (;;) {
        // Called on every pass, whether or not the descriptor is readable, and with no lock held,
        // so that messages it posts to this thread's windows are found further down in the same
        // pass.
        if (queue.inputProcedure)
            queue.inputProcedure(queue.inputContext);
        queue.emptyWakeDescriptor();
        runEndRequest(queue);
        {
            std::lock_guard lock(queue.mutex);
            if (!queue.posted.empty()) {
                message = queue.posted.front();
                queue.posted.pop_front();
                return true;
            }
            // Reached only once the posted messages are used up, so those are delivered before the
            // quit. The flag is cleared, so that the loop gets a single WM_QUIT for it.
            if (queue.isQuitPosted) {
                queue.isQuitPosted = false;
                message = {WindowHandle::none, WM_QUIT, static_cast<uintptr_t>(queue.quitCode), 0};
                return true;
            }
            if (!queue.paintPending.empty()) {
                // The handle is not taken off the list here. A procedure that leaves the update
                // rectangle standing gets WM_PAINT again on the next call, and due timers wait
                // meanwhile, as they are looked at only when no paint is pending.
                message = {static_cast<WindowHandle>(queue.paintPending.front()), WM_PAINT, 0, 0};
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

static_assert(kErrorClassExists == EEXIST);

int registerWindowClass(const CWindowClassInfo& info)
{
    if (!info.name || !*info.name || !info.procedure)
        return EINVAL;
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    return table.classes.emplace(info.name, WindowClass{info.procedure, info.style, info.cursor}).second ? 0 : EEXIST;
}

int unregisterWindowClass(const char* name)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    // Windows of the class go on working, as createHandle copied its values into their records.
    // ENOENT covers a null name as well as an unknown one.
    return name && table.classes.erase(name) ? 0 : ENOENT;
}

namespace {

// Needs the table's mutex held and a successful currentQueue call first: the record takes tQueue,
// and setPaintPending and postMessage use it without a null check. The creating thread is thus the
// one that receives the window's messages.
int createHandle(const WindowClass& windowClass, WindowHandle& window)
{
    WindowTable& table = windowTable();
    const uintptr_t handle = ++table.lastHandle;
    WindowRecord record;
    record.procedure = windowClass.procedure;
    record.userData = nullptr;
    record.queue = tQueue;
    record.classStyle = windowClass.style;
    record.cursor = windowClass.cursor;
    table.windows.emplace(handle, std::move(record));
    window = static_cast<WindowHandle>(handle);
    return 0;
}

} // namespace

int createMessageWindow(WindowProc procedure, WindowHandle& window)
{
    window = WindowHandle::none;
    if (!currentQueue())
        return errno ? errno : EMFILE;
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    return createHandle({procedure, 0, ECursorShape::none}, window);
}

int createClassWindow(const char* className, WindowHandle& window)
{
    window = WindowHandle::none;
    if (!currentQueue())
        return errno ? errno : EMFILE;
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const auto found = className ? table.classes.find(className) : table.classes.end();
    if (found == table.classes.end())
        return ENOENT;
    return createHandle(found->second, window);
}

// Messages already posted to the window stay in the queue; dispatchMessage finds no record for
// them and returns 0.
void destroyWindow(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    WindowRecord* record = table.find(window);
    if (!record)
        return;
    // Must come before the erase, which destroys the record. A handle left in paintPending would
    // be handed out as WM_PAINT again and again, with no record through which to validate it.
    setPaintPending(static_cast<uintptr_t>(window), *record, false);
    if (record->nativeId)
        table.nativeIds.erase(record->nativeId);
    table.windows.erase(static_cast<uintptr_t>(window));
}

uint32_t getWindowClassStyle(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const WindowRecord* record = table.find(window);
    return record ? record->classStyle : 0;
}

ECursorShape getWindowClassCursor(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const WindowRecord* record = table.find(window);
    return record ? record->cursor : ECursorShape::none;
}

void setWindowNativeId(WindowHandle window, uint64_t nativeId)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    WindowRecord* record = table.find(window);
    if (!record)
        return;
    // The old id is unmapped first, else findWindowByNativeId would still lead from it to this
    // window. An id of 0 means none: it clears the link and is not put in the map.
    if (record->nativeId)
        table.nativeIds.erase(record->nativeId);
    record->nativeId = nativeId;
    if (nativeId)
        table.nativeIds[nativeId] = static_cast<uintptr_t>(window);
}

uint64_t getWindowNativeId(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const WindowRecord* record = table.find(window);
    return record ? record->nativeId : 0;
}

WindowHandle findWindowByNativeId(uint64_t nativeId)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.nativeIds.find(nativeId);
    return found != table.nativeIds.end() ? static_cast<WindowHandle>(found->second) : WindowHandle::none;
}

void setWindowInputDisabled(WindowHandle window, bool isDisabled)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    if (WindowRecord* record = table.find(window))
        record->isInputDisabled = isDisabled;
}

bool isWindowInputDisabled(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const WindowRecord* record = table.find(window);
    return record && record->isInputDisabled;
}

void setWindowClientSize(WindowHandle window, int32_t width, int32_t height)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    WindowRecord* record = table.find(window);
    if (!record)
        return;
    record->clientWidth = std::max(width, 0);
    record->clientHeight = std::max(height, 0);
    // Shrinking cuts the update rectangle: {50, 0, 100, 20} in a client now 80 x 60 becomes {50,
    // 0, 30, 20}, and if nothing is left the paint request is withdrawn. Growing adds nothing, so
    // the new part is painted only after an invalidateWindowRect.
    record->updateRect = clipToClient(record->updateRect, record->clientWidth, record->clientHeight);
    setPaintPending(static_cast<uintptr_t>(window), *record, !isEmptyRect(record->updateRect));
}

void invalidateWindowRect(WindowHandle window, const CPixelRect* rect)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    WindowRecord* record = table.find(window);
    if (!record)
        return;
    // A null rect means the whole client area. Until setWindowClientSize has given the window a
    // size that area is 0 x 0, and the call has no effect.
    const CPixelRect whole{0, 0, record->clientWidth, record->clientHeight};
    const CPixelRect added = clipToClient(rect ? *rect : whole, record->clientWidth, record->clientHeight);
    if (isEmptyRect(added))
        return;
    record->updateRect = unionRect(record->updateRect, added);
    setPaintPending(static_cast<uintptr_t>(window), *record, true);
}

bool getUpdateRect(WindowHandle window, CPixelRect& rect)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    const WindowRecord* record = table.find(window);
    rect = record ? record->updateRect : CPixelRect{};
    return !isEmptyRect(rect);
}

void validateWindow(WindowHandle window)
{
    WindowTable& table = windowTable();
    std::lock_guard lock(table.mutex);
    WindowRecord* record = table.find(window);
    if (!record)
        return;
    record->updateRect = {};
    setPaintPending(static_cast<uintptr_t>(window), *record, false);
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

// May be called from any thread. The table's mutex is held across the push, so the window cannot
// be destroyed between the look-up and the push.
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

// Ends the calling thread's own loop, so no eventfd write is needed: this thread is not waiting
// now and looks at the flag before it next does.
void postQuitMessage(int exitCode)
{
    MessageQueue* queue = currentQueue();
    if (!queue)
        return;
    std::lock_guard lock(queue->mutex);
    queue->isQuitPosted = true;
    queue->quitCode = exitCode;
}

int watchEndRequests(EndRequestProc procedure)
{
    if (!currentQueue())
        return errno ? errno : EMFILE;
    // The procedure, queue and descriptor are stored before the handlers are installed, so a
    // signal that arrives straight after sigaction finds a descriptor to write to.
    gEndProcedure = procedure;
    gEndQueue = tQueue;
    gEndWakeDescriptor = tQueue->wakeDescriptor;
    struct sigaction action {};
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return errno;
    // A request noted before the watch began is run at the next look.
    if (gEndRequest.load() != kNoEndRequest)
        requestProgramEnd(gEndRequest.load());
    return 0;
}

void requestProgramEnd(int signalNumber)
{
    // The write may change errno, which the code interrupted by the signal may be about to read.
    // Only atomics and write are used here, as a handler must not lock or allocate.
    const int savedErrno = errno;
    int none = kNoEndRequest;
    // Stored only if no request is waiting: a SIGINT that comes after a SIGTERM, but before
    // runEndRequest took that one, is dropped, and the procedure is given SIGTERM.
    gEndRequest.compare_exchange_strong(none, signalNumber);
    if (const int descriptor = gEndWakeDescriptor.load(); descriptor >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
    }
    errno = savedErrno;
}

uintptr_t setSystemTimer(uint32_t periodMs, TimerProc procedure, int* errorCode)
{
    MessageQueue* queue = currentQueue();
    if (!queue) {
        if (errorCode)
            *errorCode = errno ? errno : EMFILE;
        return 0;
    }
    // A period of 0 becomes 1 ms; otherwise the timer would be due at every look and getMessage
    // would never wait.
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
    // The window is checked as well, because a WM_QUIT sent to a window through postMessage is an
    // ordinary message; only the one that takeMessage makes from the quit flag gives 0.
    return message.message == WM_QUIT && message.window == WindowHandle::none ? 0 : 1;
}

// Takes a posted message off the queue as getMessage does, but WM_QUIT also comes back as true, so
// the caller has to check for it. The input procedure and a noted end request run here too, even
// when the result is false.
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
        // The timer is looked up by its id, so one that was killed after its WM_TIMER was taken is
        // not found and not called.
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
        // The lock ends before the call: a procedure may post, invalidate or destroy, and each of
        // these takes the same non-recursive mutex, so calling it locked would deadlock.
        procedure = found->second.procedure;
    }
    return procedure(message.window, message.message, message.wParam, message.lParam);
}

// Calls the procedure directly, ahead of anything queued, and only on the thread that created the
// window. From another thread, or for an unknown handle, the result is 0, which looks the same as
// a procedure's own 0.
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowProc procedure = nullptr;
    {
        WindowTable& table = windowTable();
        std::lock_guard lock(table.mutex);
        const WindowRecord* record = table.find(window);
        if (!record || !tQueue || record->queue != tQueue)
            return 0;
        procedure = record->procedure;
    }
    return procedure(window, message, wParam, lParam);
}

intptr_t defaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A window that leaves painting to this procedure would otherwise stay in paintPending and get
    // WM_PAINT without end.
    if (message == WM_PAINT)
        validateWindow(window);
    return 0;
}

void setLoopInputSource(int fileDescriptor, LoopInputProc procedure, void* context)
{
    MessageQueue* queue = currentQueue();
    if (!queue)
        return;
    queue->inputDescriptor = fileDescriptor;
    // A negative descriptor takes the source away: waitForWork then polls the eventfd alone and
    // takeMessage skips the procedure. The call acts on the calling thread's loop.
    queue->inputProcedure = fileDescriptor >= 0 ? procedure : nullptr;
    queue->inputContext = context;
}

} // namespace qlx
