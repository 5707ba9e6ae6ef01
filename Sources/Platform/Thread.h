// Threads of the system: start, join, ids, names and time slices. Every thread starts with the
// default floating-point control word, whatever its creator runs with.
#pragma once

#include <cstdint>

namespace qlx {

enum class ThreadHandle : uintptr_t { none = 0 };

using ThreadEntry = void (*)(void* argument);

// The longest thread name the system keeps, in bytes; longer names are cut at a character.
constexpr int kMaxThreadNameBytes = 15;

// Starts entry(argument) on a new thread; utf8Name may be empty. threadId is the new thread's
// system id (what currentThreadId gives on it). A time-critical thread asks for the highest
// real-time priority where the process may have it. Returns a system error code (0 = success).
[[nodiscard]] int startThread(ThreadEntry entry, void* argument, const char* utf8Name, bool isTimeCritical,
                              ThreadHandle& handle, uint32_t& threadId);
// Waits without time limit until the thread has ended, and releases the handle.
void joinThread(ThreadHandle handle);
uint32_t currentThreadId();
// Asks the scheduler to let the calling thread run up to this long at a time before another thread
// of its priority takes the processor; its priority and nice value stay. A hint: where the system
// has no such setting nothing changes, and the system may bound the length. Threads it starts later
// begin with the default slice.
void setCurrentThreadTimeSlice(double seconds);
// Lets the calling thread run only on processor time no other thread of the system wants (for
// background work a user need not wait for). For good: an ordinary thread cannot take its
// priority back.
void runCurrentThreadWhenIdle();

} // namespace qlx
