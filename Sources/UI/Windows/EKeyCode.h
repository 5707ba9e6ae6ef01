// The private key codes of "key-press" and "key-release" for keys that type no character, and the
// editing codes the window renderer makes of shortcuts. Above the characters of the keyboard, in
// the private-use area.
#pragma once

#include <cstdint>

namespace qlx {

enum EKeyCode : int32_t {
    keyEscape = 0xE001,
    keyInsert = 0xE002,
    keyDelete = 0xE003,
    keyBackspace = 0xE004,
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
    keyAlt = 0xE011,
    keyCtrl = 0xE012,
    keyShift = 0xE013,
    keySelectAll = 0xE014,
    keyCut = 0xE015,
    keyCopy = 0xE016,
    keyPaste = 0xE017,
    keyUndo = 0xE018,
    keyRedo = 0xE019,
};

} // namespace qlx
