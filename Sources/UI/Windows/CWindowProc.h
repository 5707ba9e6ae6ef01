// The procedure of the UIWindow class and its message translator: each window message becomes a
// named event run, synchronously, on the window's CWindowRenderer, with the message's data as
// integer parameters (screen pixels, flags 0 or 1). User-interface thread.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Platform/MessageLoop.h"

#include <cstdint>

namespace qlx {

class CWindowRenderer;

// Private messages of the keyboard hook (CKeyboardHook): wParam the virtual key, lParam the
// keystroke flags (KF_RELEASE_BIT set for a release).
constexpr uint32_t WM_HOOK_KEYDOWN = WM_USER + 0x1001;
constexpr uint32_t WM_HOOK_KEYUP = WM_USER + 0x1002;

// The UIWindow procedure: the renderer in the user-data slot gets the message through
// handleWindowMessage (errors logged); a window without one gets the default procedure.
intptr_t uiWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the message's event on renderer; result (preset to 0 by the caller) is what the message
// answers. An event's error is returned with a location line.
[[nodiscard]] CErrorChain* handleWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                               intptr_t lParam, CWindowRenderer* renderer, intptr_t& result);

} // namespace qlx
