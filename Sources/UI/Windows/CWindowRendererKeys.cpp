// The window renderer's key translation: editing shortcuts into the codes text views act on.
#include "UI/Windows/CWindowRenderer.h"

#include "UI/Text/EKeyCode.h"

namespace qlx {

namespace {

constexpr int32_t kDropped = 0;
// Codes between the navigation keys and the modifiers that no key gives.
constexpr int32_t kUnusedCode1 = 0xE00F;
constexpr int32_t kUnusedCode2 = 0xE010;

int32_t translateCtrlKey(int32_t keyCode, bool isShift)
{
    switch (keyCode) {
    case 'A': case 'a': return keySelectAll;
    case 'C': case 'c': case keyInsert: return keyCopy;
    case 'V': case 'v': return keyPaste;
    case 'X': case 'x': return keyCut;
    case 'Y': case 'y': return keyRedo;
    case 'Z': case 'z': return isShift ? keyRedo : keyUndo;
    // Word-wise editing is the receiver's business.
    case keyDelete: case keyBackspace: case keyHome: case keyEnd: case keyLeft: case keyRight: return keyCode;
    default: return kDropped;
    }
}

} // namespace

int32_t CWindowRenderer::translateKeyCode(int32_t keyCode, bool isCtrl, bool isShift)
{
    if (isCtrl)
        keyCode = translateCtrlKey(keyCode, isShift);
    if (isShift && keyCode == keyInsert)
        keyCode = keyPaste;
    else if (isShift && keyCode == keyUndo)
        keyCode = keyRedo;
    return keyCode == kUnusedCode1 || keyCode == kUnusedCode2 ? kDropped : keyCode;
}

} // namespace qlx
