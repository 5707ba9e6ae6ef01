// Windows on the display for handles of a window class, and the input the layer turns into their
// messages (WindowMessages.h): buttons, double clicks, wheel, pointer leave, keys through an input
// method, focus, close requests and file drops. A service (CServiceSlot.h): the real backend puts
// the windows on the X display, a test sets one that keeps them in memory (tests/support);
// the functions below act on the current instance. Everything runs on the user-interface thread
// that opened the display (DisplayConnection.h); the procedures see only handles and messages.
#pragma once

#include "Platform/CServiceSlot.h"
#include "Platform/MessageLoop.h"
#include "Platform/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qlx {

// What a top-level window is to a window manager. The main window and every owned window that a
// user keeps open and moves by its title (settings, editors, the batch window, the process manager,
// messages, questions, errors) are managed: the manager keeps an owned window above its owner and
// below another program's windows once that program comes forward, minimises it and moves it
// between desktops with its owner, and gives its close requests to it alone. The program never
// activates an owned window itself (their keys reach them through the keyboard hook), but one
// takes the manager's focus (a click on it, a pager's activation) as any transient window does, so
// the manager's close (Alt+F4) reaches the window the user sees active. Only the popups of a
// control's moment (lists, the copy-and-paste popup, the on-screen keyboard) are override-redirect:
// placed against their opener and closed when the program loses the focus, they are nothing a
// manager should stack, decorate or focus meanwhile.
enum class EWindowKind {
    main,         // _NET_WM_WINDOW_TYPE_NORMAL
    dialog,       // owned and modal: _NET_WM_WINDOW_TYPE_DIALOG with _NET_WM_STATE_MODAL
    utility,      // owned, not modal: _NET_WM_WINDOW_TYPE_UTILITY
    dropDownMenu, // override-redirect: _NET_WM_WINDOW_TYPE_DROPDOWN_MENU
    popupMenu,    // override-redirect: _NET_WM_WINDOW_TYPE_POPUP_MENU
};

struct CNativeWindowParams {
    const char* className = nullptr; // a registered class (MessageLoop.h)
    const char* title = "";          // UTF-8
    int32_t x = 0;                   // screen pixels; for an embedded window, in its host
    int32_t y = 0;
    int32_t width = 1;               // at least 1
    int32_t height = 1;
    WindowHandle owner = WindowHandle::none; // the window manager keeps this window above its owner
    uint64_t hostNativeId = 0;       // not 0: embedded as a child of that display window
    EWindowKind kind = EWindowKind::main; // ignored for an embedded window
    bool isToolWindow = false;       // kept off the taskbar
    bool acceptsFiles = false;       // a drop target (WM_DROPFILES)
};

enum class EShowCommand { hide, show, showNoActivate, minimize };

// Keys. Each key event is offered to the thread's keyboard hook before it becomes WM_KEYDOWN or
// WM_KEYUP; a hook that returns true swallows it.
struct CKeyEvent {
    uint32_t virtualKey = 0; // VK_ code; 0 for a key without one
    intptr_t flags = 0;      // KF_REPEAT_BIT, KF_RELEASE_BIT
    WindowHandle window = WindowHandle::none; // the window with the focus
};
using KeyboardHookProc = bool (*)(const CKeyEvent& key);

// Pixel memory of a bitmap surface (BitmapSurface.h) as the backend that made it keeps it: what
// it puts lands on that backend's drawables only.
class ISurfaceImage {
public:
    virtual ~ISurfaceImage() = default;
    virtual uint8_t* pixels() const = 0;
    // The pixels lie in memory the display reads later (shared with the server).
    virtual bool isShared() const = 0;
    // Copies the rectangle (sourceX, sourceY, width, height), inside the image, to (x, y) of the drawable.
    virtual void put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                     int32_t y) = 0;
    // Waits until the display has carried out every put.
    virtual void flush() = 0;
};

// Where making a surface's pixels failed: the drawing context (no display, or the server refused the
// context), the pixel memory, or the image that describes it to the display.
enum class ESurfaceStage { context, memory, image };

class INativeWindows {
public:
    // A class handle with a window of its own: TrueColor, no background (nothing is ever erased),
    // undecorated, mapped by showWindow. A top-level window names its program for the desktop: the
    // class hint (instance: the program's file name; class: the window class's name), the process
    // id, the host name and the program's icon. EINVAL for a size below 1 or a host window that
    // does not exist; ENOENT for an unknown class; ENXIO without a display.
    [[nodiscard]] virtual CSystemError createNativeWindow(const CNativeWindowParams& params, WindowHandle& window) = 0;
    // The program's icon, given to every top-level window made afterwards: per size its width, its
    // height and then width x height pixels as 0xAARRGGBB with straight alpha, row by row, the
    // sizes one after another. Copied; no words, no icon.
    virtual void setApplicationIcon(const uint32_t* words, size_t wordCount) = 0;
    // Destroys the display window and the handle (any handle: message-only ones lose only the handle).
    virtual void destroyNativeWindow(WindowHandle window) = 0;

    // show maps the window and gives it the focus: through the window manager when one runs, else
    // directly once the window is viewable. An owned managed window opened while its owner is
    // minimised or on another desktop comes up minimised or on that desktop, with its owner.
    virtual void showWindow(WindowHandle window, EShowCommand command) = 0;
    // The window's rectangle in screen pixels (windows have no frame: it starts at the client area).
    virtual bool getWindowRect(WindowHandle window, CPixelRect& rect) = 0;
    virtual void moveWindow(WindowHandle window, const CPixelRect& rect) = 0;
    virtual void setWindowTitle(WindowHandle window, const char* utf8Title) = 0;
    // Gives the window the keyboard focus (it gets WM_SETFOCUS, the one that had it WM_KILLFOCUS).
    virtual void setFocus(WindowHandle window) = 0;
    virtual WindowHandle getFocus() = 0;

    // Painting. beginPaint gives the update rectangle (client pixels) and the drawable to put the
    // pixels on (BitmapSurface.h); false when there is nothing to paint. endPaint validates.
    virtual bool beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable) = 0;
    virtual void endPaint(WindowHandle window) = 0;
    // Pixels of width x height (both > 0) for a bitmap surface; on failure, the stage that failed.
    [[nodiscard]] virtual CSystemError createSurfaceImage(int32_t width, int32_t height,
                                                          std::unique_ptr<ISurfaceImage>& image,
                                                          ESurfaceStage& failedStage) = 0;

    // Pointer. After trackMouseLeave the window gets one WM_MOUSELEAVE when the pointer leaves it;
    // a leave while a button is held comes when the button is released outside.
    virtual void trackMouseLeave(WindowHandle window) = 0;
    // While captured, every pointer event goes to the window, wherever the pointer is.
    virtual void setCapture(WindowHandle window) = 0;
    virtual void releaseCapture() = 0;
    virtual WindowHandle getCapture() = 0;
    virtual void setCursorPos(int32_t screenX, int32_t screenY) = 0;
    virtual bool getCursorPos(int32_t& screenX, int32_t& screenY) = 0;
    virtual void setCursorVisible(bool isVisible) = 0;

    virtual void setKeyboardHook(KeyboardHookProc hook) = 0;

    // Whether a window manager runs: its close requests then are a user's (Alt+F4, a taskbar's
    // close) for the window it holds active. Backends without one say no.
    virtual bool hasWindowManager() { return false; }

protected:
    ~INativeWindows() = default;
};

// The windows of the X display.
template <>
INativeWindows& CServiceSlot<INativeWindows>::realBackend() noexcept;

inline INativeWindows& nativeWindows() { return CServiceSlot<INativeWindows>::current(); }

[[nodiscard]] inline CSystemError createNativeWindow(const CNativeWindowParams& params, WindowHandle& window)
{
    return nativeWindows().createNativeWindow(params, window);
}
inline void setApplicationIcon(const uint32_t* words, size_t wordCount)
{
    nativeWindows().setApplicationIcon(words, wordCount);
}
inline void destroyNativeWindow(WindowHandle window) { nativeWindows().destroyNativeWindow(window); }
inline void showWindow(WindowHandle window, EShowCommand command) { nativeWindows().showWindow(window, command); }
inline bool getWindowRect(WindowHandle window, CPixelRect& rect) { return nativeWindows().getWindowRect(window, rect); }
inline void moveWindow(WindowHandle window, const CPixelRect& rect) { nativeWindows().moveWindow(window, rect); }
inline void setWindowTitle(WindowHandle window, const char* utf8Title)
{
    nativeWindows().setWindowTitle(window, utf8Title);
}
inline void setFocus(WindowHandle window) { nativeWindows().setFocus(window); }
inline bool hasWindowManager() { return nativeWindows().hasWindowManager(); }
inline WindowHandle getFocus() { return nativeWindows().getFocus(); }
inline bool beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable)
{
    return nativeWindows().beginPaint(window, updateRect, drawable);
}
inline void endPaint(WindowHandle window) { nativeWindows().endPaint(window); }
inline void trackMouseLeave(WindowHandle window) { nativeWindows().trackMouseLeave(window); }
inline void setCapture(WindowHandle window) { nativeWindows().setCapture(window); }
inline void releaseCapture() { nativeWindows().releaseCapture(); }
inline WindowHandle getCapture() { return nativeWindows().getCapture(); }
inline void setCursorPos(int32_t screenX, int32_t screenY) { nativeWindows().setCursorPos(screenX, screenY); }
inline bool getCursorPos(int32_t& screenX, int32_t& screenY) { return nativeWindows().getCursorPos(screenX, screenY); }
inline void setCursorVisible(bool isVisible) { nativeWindows().setCursorVisible(isVisible); }
inline void setKeyboardHook(KeyboardHookProc hook) { nativeWindows().setKeyboardHook(hook); }

// What the key being handled typed and which keys are down, on the X display; read through
// IKeyboardInput (KeyboardInput.h), whose real backend these are. During the keyboard hook's call,
// and until the next key event, getKeyCharacters gives what the key typed: UTF-16 units into
// characters (up to 8), the count, 0 for a key that types nothing, -1 for a dead key (it composes
// with the next). A release gives what its press typed.
int getKeyCharacters(char16_t (&characters)[8]);
// Bit 15 set while the key (VK_SHIFT, VK_CONTROL, VK_MENU, a mouse button) is down, as of the event
// being handled.
int16_t getKeyState(uint32_t virtualKey);

} // namespace qlx
