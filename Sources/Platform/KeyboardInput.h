// What the key being handled typed and which modifiers and buttons are down, as the key's window
// procedure reads them. A service (CServiceSlot.h): the real backend asks the display layer
// (NativeWindow.h); tests set a fake to drive a procedure with synthetic key messages.
#pragma once

#include "Platform/CServiceSlot.h"

#include <cstdint>

namespace qlx {

class IKeyboardInput {
public:
    // UTF-16 units (up to 8) of the key event being handled: the count, 0 for a key that types
    // nothing, -1 for a dead key.
    virtual int getKeyCharacters(char16_t (&characters)[8]) = 0;
    // Bit 15 set while the key (VK_SHIFT, VK_CONTROL, VK_MENU, a mouse button) is down.
    virtual int16_t getKeyState(uint32_t virtualKey) = 0;

protected:
    ~IKeyboardInput() = default;
};

template <>
IKeyboardInput& CServiceSlot<IKeyboardInput>::realBackend() noexcept;

} // namespace qlx
