/*
 * Sends keys to one target window through a hook that is installed only while there is a target.
 * setTargetWindow installs hookProc, which turns each key into a message for that window. The
 * target and mIsHookInstalled change together under mLock, so hookProc sees a consistent pair.
 */
#include "UI/Windows/CKeyboardHook.h"

#include "Platform/NativeWindow.h"
#include "Platform/WindowMessages.h"
#include "UI/Windows/CWindowProc.h"

namespace qlx {

namespace {

// constinit makes this constant-initialised, so instance() works from other static initialisers in
// any order.
constinit CKeyboardHook gKeyboardHook;

} // namespace

CKeyboardHook& CKeyboardHook::instance() { return gKeyboardHook; }

void CKeyboardHook::setTargetWindow(WindowHandle window)
{
    CCriticalSectionLock lock(mLock);
    if (window == mTargetWindow)
        return;
    release();
    mTargetWindow = window;
    if (window != WindowHandle::none) {
        setKeyboardHook(hookProc);
        mIsHookInstalled = true;
    }
}

void CKeyboardHook::releaseTargetWindow(WindowHandle window)
{
    CCriticalSectionLock lock(mLock);
    if (window == mTargetWindow)
        release();
}

WindowHandle CKeyboardHook::getTargetWindow()
{
    CCriticalSectionLock lock(mLock);
    return mTargetWindow;
}

// The caller must hold mLock. The flag keeps setKeyboardHook(nullptr) from running when no hook
// was installed here.
void CKeyboardHook::release()
{
    mTargetWindow = WindowHandle::none;
    if (mIsHookInstalled) {
        setKeyboardHook(nullptr);
        mIsHookInstalled = false;
    }
}

bool CKeyboardHook::hookProc(const CKeyEvent& key)
{
    CKeyboardHook& hook = instance();
    // Held while the target handles the key, which may move the key focus and so the hook.
    CCriticalSectionLock lock(hook.mLock);
    if (hook.mTargetWindow == WindowHandle::none)
        return false;
    const uint32_t message = (key.flags & KF_RELEASE_BIT) ? WM_HOOK_KEYUP : WM_HOOK_KEYDOWN;
    (void)sendMessage(hook.mTargetWindow, message, key.virtualKey, key.flags);
    return true;
}

} // namespace qlx
