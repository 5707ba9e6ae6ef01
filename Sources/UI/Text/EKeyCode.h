// The private key codes that key events ("key-press", "key-release": "keycode") carry beside Unicode
// characters below 0xE000: keys without a character and the editing shortcuts the window renderer
// makes of Ctrl and Shift combinations.
#pragma once

#include <cstdint>

namespace qlx {

enum EKeyCode : std::int32_t {
    keyFirstCode = 0xE000, // codes from here up are no characters
    keyEscape = 0xE001,
    keyInsert = 0xE002,
    keyDelete = 0xE003,
    keyBackspace = 0xE004, // Ctrl+Backspace arrives as this code with "is-ctrl"
    keyTab = 0xE005,
    keyEnter = 0xE006,
    keyHome = 0xE007,
    keyEnd = 0xE008,
    keyPageUp = 0xE009,
    keyPageDown = 0xE00A,
    keyLeft = 0xE00B,
    keyRight = 0xE00C,
    keyUp = 0xE00D,
    keyDown = 0xE00E,
    keyReserved1 = 0xE00F, // never produced; a key event carrying it is dropped
    keyReserved2 = 0xE010,
    keyAlt = 0xE011,
    keyCtrl = 0xE012,
    keyShift = 0xE013,
    keySelectAll = 0xE014,
    keyCut = 0xE015,
    keyCopy = 0xE016,
    keyPaste = 0xE017,
    keyUndo = 0xE018,
    keyRedo = 0xE019,
    keyLastCode = keyRedo,
};

} // namespace qlx
