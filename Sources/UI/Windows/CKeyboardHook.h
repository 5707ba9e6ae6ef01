// CKeyboardHook: while a view holds the key focus, every key of the user-interface thread goes to
// that view's window as WM_HOOK_KEYDOWN or WM_HOOK_KEYUP (CWindowProc.h) and no other window sees
// it. One process-wide instance; the key focus moves it on the user-interface thread, and a window
// handling a hooked key may move it again (the lock admits its holder).
#pragma once

#include "Platform/CCriticalSection.h"
#include "Platform/MessageLoop.h"

namespace qlx {

struct CKeyEvent;

class CKeyboardHook {
public:
    static CKeyboardHook& instance();

    // Makes window the target and installs the hook; the current target is released first. The
    // same window again changes nothing.
    void setTargetWindow(WindowHandle window);
    // Clears the target and removes the hook, only when window is the target.
    void releaseTargetWindow(WindowHandle window);
    WindowHandle getTargetWindow();

    // The hook: sends the key to the target and swallows it; without a target the key goes on.
    static bool hookProc(const CKeyEvent& key);

    constexpr CKeyboardHook() = default;
    CKeyboardHook(const CKeyboardHook&) = delete;
    CKeyboardHook& operator=(const CKeyboardHook&) = delete;

private:
    void release();

    CCriticalSection mLock{2000};
    WindowHandle mTargetWindow = WindowHandle::none;
    bool mIsHookInstalled = false;
};

} // namespace qlx
