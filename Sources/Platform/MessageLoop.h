// The message loop of a thread: posted messages addressed to handles, paint requests, the thread's
// system timers and the quit message. Every thread that creates a handle, sets a timer or asks for a message has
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
constexpr uint32_t WM_PAINT = 0x000F; // after the posted messages, one per window with an update rectangle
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

// Window classes: a procedure, class styles and a cursor shared by the handles made from them. The
// table is process-wide; names are compared exactly.
constexpr uint32_t CS_DBLCLKS = 0x0008; // presses become double clicks (the X11 layer synthesises them)
constexpr uint32_t CS_OWNDC = 0x0020;   // each window keeps its own drawing context

enum class ECursorShape { none, arrow };

struct CWindowClassInfo {
    const char* name = nullptr; // UTF-8, not empty; copied
    WindowProc procedure = nullptr;
    uint32_t style = 0; // CS_ flags
    ECursorShape cursor = ECursorShape::none;
};

// The error of a second registration of one name (EEXIST), for callers that accept it.
inline constexpr int kErrorClassExists = 17;
// kErrorClassExists when the name is registered already, EINVAL for an empty name or no procedure.
[[nodiscard]] int registerWindowClass(const CWindowClassInfo& info);
// ENOENT for a name that is not registered. Handles made from the class keep working.
[[nodiscard]] int unregisterWindowClass(const char* name);

// Integer rectangles of window pixels, empty when the width or the height is not positive.
struct CPixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Handles. The handle belongs to the calling thread; destroy it on that thread. Messages still
// queued for a destroyed handle are dropped when they come up. Returns a system error code
// (0 = success).
[[nodiscard]] int createMessageWindow(WindowProc procedure, WindowHandle& window);
// A message-only handle of a registered class (ENOENT when none has the name); the X11 layer gives
// it a window of its own (NativeWindow.h).
[[nodiscard]] int createClassWindow(const char* className, WindowHandle& window);
void destroyWindow(WindowHandle window);
// The class styles and cursor of a class handle; 0 and none for the other handles.
uint32_t getWindowClassStyle(WindowHandle window);
ECursorShape getWindowClassCursor(WindowHandle window);
// The id of the handle's window on the display (0 for a message-only handle), set by the X11 layer.
void setWindowNativeId(WindowHandle window, uint64_t nativeId);
uint64_t getWindowNativeId(WindowHandle window);
WindowHandle findWindowByNativeId(uint64_t nativeId);
// A disabled handle takes no mouse or key input (a modal dialog's owner); posted messages still come.
void setWindowInputDisabled(WindowHandle window, bool isDisabled);
bool isWindowInputDisabled(WindowHandle window);
// The handle's user-data slot (null at creation); a destroyed handle reads null.
void setWindowUserData(WindowHandle window, void* userData);
void* getWindowUserData(WindowHandle window);

// Posting, from any thread. Never waits and never runs the procedure. EBADF for a handle that was
// destroyed (or never existed): the message is dropped. A pointer move (WindowMessages.h) right
// behind a waiting move of the same window replaces it.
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
// Runs the handle's procedure at once; only on the handle's thread (0 elsewhere, and for a handle
// that is gone).
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a procedure does with a message it does not handle: WM_PAINT validates the window.
intptr_t defaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Paint requests, on the handle's thread. The update rectangle grows to the bounds of every rectangle
// invalidated (null: the whole client area), clipped to the client area; while it is not empty the
// loop gives one WM_PAINT for the window, after the posted messages and before the timers, until
// the window is validated.
void setWindowClientSize(WindowHandle window, int32_t width, int32_t height);
void invalidateWindowRect(WindowHandle window, const CPixelRect* rect);
// False when the window has nothing to paint.
bool getUpdateRect(WindowHandle window, CPixelRect& rect);
void validateWindow(WindowHandle window);

// Requests from outside to end the program: SIGTERM, SIGINT and SIGHUP once watchEndRequests has
// run, and requestProgramEnd (the display connection, when it is lost). A request is only noted
// and wakes the watching thread's loop: its getMessage or peekMessage runs procedure between two
// messages, never inside a signal handler. signalNumber: the signal, 0 for the lost display.
using EndRequestProc = void (*)(int signalNumber);
// On the thread whose loop is to run procedure (a later call moves the watch); a system error
// code when the thread has no queue or the signal actions cannot be set.
[[nodiscard]] int watchEndRequests(EndRequestProc procedure);
// Async-signal-safe, from any thread; the first request not yet run is the one procedure gets.
void requestProgramEnd(int signalNumber);

// The seam for a display connection: the calling thread's loop also waits on fileDescriptor and
// calls procedure (see LoopInputProc). A descriptor of -1 removes the source.
void setLoopInputSource(int fileDescriptor, LoopInputProc procedure, void* context);

} // namespace qlx
