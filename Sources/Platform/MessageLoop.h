// The message loop of a thread: posted messages addressed to handles, the thread's system timers
// and the quit message. Every thread that creates a handle, sets a timer or asks for a message has
// its own queue; any thread may post to a handle, and the message runs on the handle's thread when
// that thread dispatches it. No display is needed: a message-only handle is a procedure with a
// user-data slot, and a display connection joins the loop through the input-source seam below.
#pragma once

#include <cstdint>

namespace qlx {

// A message target. Values are never reused, so a stale handle names nothing rather than a newer
// window.
enum class WindowHandle : uintptr_t { none = 0 };

// Numbers of the messages the loop itself produces; the system's private messages lie above
// WM_USER.
constexpr uint32_t WM_QUIT = 0x0012;  // wParam: the exit code
constexpr uint32_t WM_TIMER = 0x0113; // window none, wParam: the timer id
constexpr uint32_t WM_USER = 0x0400;

struct CWindowMessage {
    WindowHandle window = WindowHandle::none; // none for the quit message and system timers
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The procedure of a handle, run by dispatchMessage on the handle's thread; its result is what
// dispatchMessage returns.
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The callback of a system timer, run by dispatchMessage on the timer's thread.
using TimerProc = void (*)(uintptr_t timerId);
// Called on the loop's thread before each wait and when the input source's descriptor is
// readable: the display connection turns its pending input into posted messages here.
using LoopInputProc = void (*)(void* context);

// Handles. The handle belongs to the calling thread; destroy it on that thread. Messages still
// queued for a destroyed handle are dropped when they come up. Returns a system error code
// (0 = success).
[[nodiscard]] int createMessageWindow(WindowProc procedure, WindowHandle& window);
void destroyWindow(WindowHandle window);
// The handle's user-data slot (null at creation); a destroyed handle reads null.
void setWindowUserData(WindowHandle window, void* userData);
void* getWindowUserData(WindowHandle window);

// Posting, from any thread. Never waits and never runs the procedure. EBADF for a handle that was
// destroyed (or never existed): the message is dropped.
[[nodiscard]] int postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Asks the calling thread's loop to end: getMessage gives WM_QUIT once the messages posted so far
// have been taken, before any timer.
void postQuitMessage(int exitCode);

// System timers of the calling thread: every periodMs (at least 1) a WM_TIMER comes up for the
// timer, but only when no posted message waits, and never more than one per timer however late
// the loop is (missed periods are not made up). Returns the new timer's id, 0 when the thread has
// no queue (errorCode, when given, then receives the system error code). killSystemTimer on the same thread stops it at once, also a WM_TIMER already taken but
// not yet dispatched; false for an unknown id.
uintptr_t setSystemTimer(uint32_t periodMs, TimerProc procedure, int* errorCode = nullptr);
bool killSystemTimer(uintptr_t timerId);

// Taking messages. getMessage waits until there is one: 1 for a message, 0 for WM_QUIT (the
// message holds it, wParam the exit code), -1 when the thread's queue cannot be made.
// peekMessage never waits: true when it took a message, WM_QUIT included.
[[nodiscard]] int getMessage(CWindowMessage& message);
[[nodiscard]] bool peekMessage(CWindowMessage& message);
// Runs the message: a handle's procedure, or a system timer's callback; 0 when the handle or the
// timer is gone.
intptr_t dispatchMessage(const CWindowMessage& message);

// The seam for a display connection: the calling thread's loop also waits on fileDescriptor and
// calls procedure (see LoopInputProc). A descriptor of -1 removes the source.
void setLoopInputSource(int fileDescriptor, LoopInputProc procedure, void* context);

} // namespace qlx
