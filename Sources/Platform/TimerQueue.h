// Timer queues: each queue runs the callbacks of its timers on one thread of its own, at their due
// times and then every period, with the precision of the monotonic clock. The callbacks run one
// after the other on that thread, so they must be short. Any thread may create and delete queues
// and timers.
#pragma once

#include <cstdint>

namespace qlx {

enum class TimerQueueHandle : uintptr_t { none = 0 };
enum class QueueTimerHandle : uintptr_t { none = 0 };

// Runs on the queue's thread with the parameter given to createQueueTimer.
using QueueTimerProc = void (*)(void* parameter);

// Starts the queue's thread. Returns a system error code (0 = success).
[[nodiscard]] int createTimerQueue(TimerQueueHandle& queue);
// Cancels the timers still on the queue, ends its thread (after a callback running at that moment
// has returned) and frees the queue. Not to be called from one of its callbacks.
void deleteTimerQueue(TimerQueueHandle queue);

// The first callback comes after dueMs (0: at once), the later ones every periodMs (at least 1) on
// the grid of the first due time; a callback that comes late is not made up by a burst. Returns
// a system error code (0 = success).
[[nodiscard]] int createQueueTimer(TimerQueueHandle queue, QueueTimerProc procedure, void* parameter, uint32_t dueMs,
                                   uint32_t periodMs, QueueTimerHandle& timer);
// Removes the timer and waits until a callback of it that runs at that moment has returned, so no
// callback of it runs afterwards; called from that callback itself, it does not wait.
void deleteQueueTimer(TimerQueueHandle queue, QueueTimerHandle timer);

} // namespace qlx
