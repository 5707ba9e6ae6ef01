// Threads of the system: start, join, ids and names. Every thread starts with the default
// floating-point control word, whatever its creator runs with.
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

} // namespace qlx
