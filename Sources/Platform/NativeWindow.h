// Windows on the X display for handles of a window class, and the input the layer turns into their
// messages (WindowMessages.h): buttons, double clicks, wheel, pointer leave, keys through an input
// method, focus, close requests and file drops. Everything runs on the user-interface thread that
// opened the display (DisplayConnection.h); the procedures see only handles and messages.
#pragma once

#include "Platform/MessageLoop.h"
#include "Platform/SystemError.h"

#include <cstddef>
#include <cstdint>

namespace qlx {

struct CNativeWindowParams {
    const char* className = nullptr; // a registered class (MessageLoop.h)
    const char* title = "";          // UTF-8
    int32_t x = 0;                   // screen pixels; for an embedded window, in its host
    int32_t y = 0;
    int32_t width = 1;               // at least 1
    int32_t height = 1;
    WindowHandle owner = WindowHandle::none; // the window manager keeps this window above its owner
    uint64_t hostNativeId = 0;       // not 0: embedded as a child of that display window
    bool isOverrideRedirect = false; // popups placed by us alone, never decorated or focused by a manager
    bool isToolWindow = false;       // kept off the taskbar
    bool acceptsFiles = false;       // a drop target (WM_DROPFILES)
};

// A class handle with a window of its own: TrueColor, no background (nothing is ever erased),
// undecorated, mapped by showWindow. A top-level window names its program for the desktop: the
// class hint (instance: the program's file name; class: the window class's name), the process id,
// the host name and the program's icon. EINVAL for a size below 1 or a host window that does not
// exist; ENOENT for an unknown class; XCreateWindow for a refused window.
[[nodiscard]] CSystemError createNativeWindow(const CNativeWindowParams& params, WindowHandle& window);
// The program's icon, given to every top-level window made afterwards: per size its width, its
// height and then width x height pixels as 0xAARRGGBB with straight alpha, row by row, the sizes one
// after another. Copied; no words, no icon.
void setApplicationIcon(const uint32_t* words, size_t wordCount);
// Destroys the display window and the handle (any handle: message-only ones lose only the handle).
void destroyNativeWindow(WindowHandle window);

enum class EShowCommand { hide, show, showNoActivate, minimize };
// show maps the window and gives it the focus: through the window manager when one runs, else
// directly once the window is viewable.
void showWindow(WindowHandle window, EShowCommand command);
// The window's rectangle in screen pixels (windows have no frame: it starts at the client area).
bool getWindowRect(WindowHandle window, CPixelRect& rect);
void moveWindow(WindowHandle window, const CPixelRect& rect);
void setWindowTitle(WindowHandle window, const char* utf8Title);
// Gives the window the keyboard focus (it gets WM_SETFOCUS, the one that had it WM_KILLFOCUS).
void setFocus(WindowHandle window);
WindowHandle getFocus();

// Painting. beginPaint gives the update rectangle (client pixels) and the drawable to put the
// pixels on (BitmapSurface.h); false when there is nothing to paint. endPaint validates.
bool beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable);
void endPaint(WindowHandle window);

// Pointer. After trackMouseLeave the window gets one WM_MOUSELEAVE when the pointer leaves it; a
// leave while a button is held comes when the button is released outside.
void trackMouseLeave(WindowHandle window);
// While captured, every pointer event goes to the window, wherever the pointer is.
void setCapture(WindowHandle window);
void releaseCapture();
WindowHandle getCapture();
void setCursorPos(int32_t screenX, int32_t screenY);
bool getCursorPos(int32_t& screenX, int32_t& screenY);
void setCursorVisible(bool isVisible);

// Keys. Each key event is offered to the thread's keyboard hook before it becomes WM_KEYDOWN or
// WM_KEYUP; a hook that returns true swallows it. During the hook call, and until the next key
// event, getKeyCharacters gives what the key typed.
struct CKeyEvent {
    uint32_t virtualKey = 0; // VK_ code; 0 for a key without one
    intptr_t flags = 0;      // KF_REPEAT_BIT, KF_RELEASE_BIT
    WindowHandle window = WindowHandle::none; // the window with the focus
};
using KeyboardHookProc = bool (*)(const CKeyEvent& key);
void setKeyboardHook(KeyboardHookProc hook);
// UTF-16 units into characters (up to 8): the count, 0 for a key that types nothing, -1 for a dead
// key (it composes with the next). A release gives what its press typed.
int getKeyCharacters(char16_t (&characters)[8]);
// Bit 15 set while the key (VK_SHIFT, VK_CONTROL, VK_MENU, a mouse button) is down, as of the event
// being handled.
int16_t getKeyState(uint32_t virtualKey);

} // namespace qlx
