// The keyboard-input service over the X11 layer's key state.
#include "Platform/KeyboardInput.h"

#include "Platform/NativeWindow.h"

namespace qlx {

namespace {

class CDisplayKeyboardInput final : public IKeyboardInput {
public:
    int getKeyCharacters(char16_t (&characters)[8]) override { return qlx::getKeyCharacters(characters); }
    int16_t getKeyState(uint32_t virtualKey) override { return qlx::getKeyState(virtualKey); }
};

} // namespace

template <>
IKeyboardInput& CServiceSlot<IKeyboardInput>::realBackend() noexcept
{
    static CDisplayKeyboardInput backend;
    return backend;
}

} // namespace qlx
