// The codes a key-focus view gets: the editing shortcuts, and the Ctrl combinations dropped.
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Text/EKeyCode.h"

#include <gtest/gtest.h>

namespace qlx {
namespace {

// Runs a table of key codes with their Ctrl and Shift states through the static translateKeyCode,
// so no window is needed. With Ctrl held, the editing letters become command codes in either case,
// a few editing and movement keys pass unchanged, and the other combinations listed give 0.
// Without Ctrl, ordinary keys keep their code.
TEST(KeyShortcuts, EditingShortcutsAndDroppedCombinations)
{
    // Shift turns Ctrl+Z from undo into redo. With Insert, Ctrl wins over Shift: both together
    // copy, and only Shift alone pastes.
    const struct {
        const char* name;
        int32_t keyCode;
        bool isCtrl, isShift;
        // 0 marks a combination that is dropped.
        int32_t translated;
    } cases[] = {
        {"ctrl+a", 'A', true, false, keySelectAll},   {"ctrl+a lower case", 'a', true, false, keySelectAll},
        {"ctrl+c", 'C', true, false, keyCopy},        {"ctrl+v", 'v', true, false, keyPaste},
        {"ctrl+x", 'X', true, false, keyCut},         {"ctrl+y", 'Y', true, false, keyRedo},
        {"ctrl+z", 'Z', true, false, keyUndo},        {"ctrl+shift+z", 'z', true, true, keyRedo},
        {"shift+insert", keyInsert, false, true, keyPaste},
        {"ctrl+insert", keyInsert, true, false, keyCopy},
        {"ctrl+shift+insert", keyInsert, true, true, keyCopy},
        {"insert", keyInsert, false, false, keyInsert},
        {"ctrl+b", 'B', true, false, 0},              {"ctrl+5", '5', true, false, 0},
        {"ctrl+tab", keyTab, true, false, 0},         {"ctrl+enter", keyEnter, true, false, 0},
        {"ctrl+page up", keyPageUp, true, false, 0},  {"ctrl+down", keyDown, true, false, 0},
        {"ctrl+left", keyLeft, true, false, keyLeft}, {"ctrl+backspace", keyBackspace, true, false, keyBackspace},
        {"ctrl+home", keyHome, true, true, keyHome},  {"ctrl+delete", keyDelete, true, false, keyDelete},
        {"ctrl alone", keyCtrl, true, false, 0},      {"shift alone", keyShift, false, true, keyShift},
        {"alt alone", keyAlt, false, false, keyAlt},  {"plain letter", 'q', false, true, 'q'},
        {"no key gives 0xE00F", 0xE00F, false, false, 0},
    };
    for (const auto& test : cases) {
        // Names the failing row, since all rows share one check.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CWindowRenderer::translateKeyCode(test.keyCode, test.isCtrl, test.isShift), test.translated);
    }
}

} // namespace
} // namespace qlx
