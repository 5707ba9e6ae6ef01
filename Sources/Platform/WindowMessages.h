// The messages that the X11 layer makes of display events for a window's procedure, with their
// parameter flags, and the virtual-key codes of the keys. The numbers are those of the window
// messages the user interface was written for, so its procedures read them unchanged.
#pragma once

#include "Platform/MessageLoop.h"

#include <cstdint>

namespace qlx {

constexpr uint32_t WM_ACTIVATE = 0x0006;     // wParam: WA_ACTIVE or WA_INACTIVE
constexpr uint32_t WM_SETFOCUS = 0x0007;     // wParam: the handle that lost the focus, or none
constexpr uint32_t WM_KILLFOCUS = 0x0008;    // wParam: the handle that takes the focus, or none
constexpr uint32_t WM_CLOSE = 0x0010;        // the window manager's close request
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;  // wParam: 1 when the program gains the focus, 0 when it loses it
constexpr uint32_t WM_MOUSEACTIVATE = 0x0021; // sent before a press; an MA_NOACTIVATE answer keeps the focus away
constexpr uint32_t WM_KEYDOWN = 0x0100;      // wParam: virtual key; lParam: keystroke flags
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;   // the same while Alt is down
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;    // wParam: MK_ flags; lParam: client point (makePointParam); coalesced
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;   // wParam: delta (high word, ±120) and MK_ flags; lParam: screen point
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;  // wParam: XBUTTON1/2 (high word) and MK_ flags; lParam: client point
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr uint32_t WM_DROPFILES = 0x0233;    // wParam: the DropHandle (Drop.h)
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;   // once after trackMouseLeave, when the pointer left

constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
constexpr intptr_t MA_ACTIVATE = 1;
constexpr intptr_t MA_NOACTIVATE = 3;
constexpr intptr_t MA_NOACTIVATEANDEAT = 4;

// Button and modifier flags in the low word of a mouse message's wParam: the state after the event.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
constexpr uintptr_t MK_XBUTTON1 = 0x0020;
constexpr uintptr_t MK_XBUTTON2 = 0x0040;
constexpr uint16_t XBUTTON1 = 1; // pointer button 8
constexpr uint16_t XBUTTON2 = 2; // pointer button 9
constexpr int16_t WHEEL_DELTA = 120;

// Keystroke flags in a key message's lParam.
constexpr intptr_t KF_REPEAT_BIT = intptr_t(1) << 30;   // the key was down before: a repeat, and every release
constexpr intptr_t KF_RELEASE_BIT = intptr_t(1) << 31;  // the key goes up

// Virtual keys: letters and digits are their upper-case ASCII codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_XBUTTON1 = 0x05;
constexpr uint32_t VK_XBUTTON2 = 0x06;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_F1 = 0x70; // to VK_F1 + 23

// A client or screen point packed as two signed 16-bit halves (x low, y high).
constexpr intptr_t makePointParam(int32_t x, int32_t y)
{
    return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
constexpr int32_t pointParamX(intptr_t lParam) { return int16_t(uint16_t(uint32_t(lParam) & 0xFFFF)); }
constexpr int32_t pointParamY(intptr_t lParam) { return int16_t(uint16_t(uint32_t(lParam) >> 16)); }

} // namespace qlx
