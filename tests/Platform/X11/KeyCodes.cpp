// The keys of the X11 layer against the key codes that text editing expects: what each key gives
// (its characters, else its virtual key), run through the rules of the key codes and the editing
// shortcuts written out here as the judge, must be the code the table names.
#include "X11Fixture.h"

#include <string>

namespace qlx::test {
namespace {

// The private key codes (the text engine's EKeyCode), and 0 for a key that is dropped.
enum : std::int32_t {
    // Unlisted values count up by one, so kInsert is 0xE002 and kDown 0xE00E; kAlt then restarts
    // at 0xE011, which makes kRedo 0xE019. All lie in Unicode's private use area, so a code and a
    // typed character can share one integer without colliding.
    kEscape = 0xE001, kInsert, kDelete, kBackspace, kTab, kEnter, kHome, kEnd, kPageUp, kPageDown, kLeft, kRight,
    kUp, kDown, kAlt = 0xE011, kCtrl, kShift, kSelectAll, kCut, kCopy, kPaste, kUndo, kRedo, kDropped = 0,
};

// A key as it reaches the window: the code of its first character or of its virtual key, then the
// shortcuts of Ctrl and Shift.
std::int32_t expectedCode(std::uint32_t virtualKey, const std::u16string& typed, bool isCtrl, bool isShift)
{
    // A virtual key with no entry below leaves this at 0, which is kDropped: that is how F5 comes
    // out as dropped.
    std::int32_t code = 0;
    if (typed.empty()) {
        const std::pair<std::uint32_t, std::int32_t> keys[] = {
            {VK_INSERT, kInsert}, {VK_DELETE, kDelete}, {VK_HOME, kHome}, {VK_END, kEnd}, {VK_PRIOR, kPageUp},
            {VK_NEXT, kPageDown}, {VK_LEFT, kLeft},     {VK_RIGHT, kRight}, {VK_UP, kUp},  {VK_DOWN, kDown},
            {VK_MENU, kAlt},      {VK_CONTROL, kCtrl},  {VK_SHIFT, kShift}};
        for (const auto& [key, value] : keys)
            if (key == virtualKey)
                code = value;
    } else {
        // Only the first UTF-16 unit is judged; further characters of the same key don't count.
        const char16_t c = typed[0];
        // The four named control characters are tested before the Ctrl letters, so 8, 9 and 13
        // stay Backspace, Tab and Enter even with Ctrl down. Other codes from 1 to 26 are turned
        // back into capitals: Ctrl+A types 1, 1 + 64 is 65, 'A', which the switch below makes
        // kSelectAll.
        code = c == 8 || c == 127 ? kBackspace : c == 9 ? kTab : c == 13 ? kEnter : c == 27 ? kEscape
             : isCtrl && c >= 1 && c <= 26 ? c + 64 : c;
    }
    // With Ctrl down only the listed codes survive. Shortcuts are replaced, the deleting and
    // sideways moving keys pass unchanged, and the rest, such as Ctrl+Tab, Ctrl+Enter or Ctrl+Up,
    // is dropped.
    if (isCtrl) {
        switch (code) {
        case 'A': case 'a': code = kSelectAll; break;
        case 'C': case 'c': case kInsert: code = kCopy; break;
        case 'V': case 'v': code = kPaste; break;
        case 'X': case 'x': code = kCut; break;
        case 'Y': case 'y': code = kRedo; break;
        case 'Z': case 'z': code = isShift ? kRedo : kUndo; break;
        case kDelete: case kBackspace: case kHome: case kEnd: case kLeft: case kRight: break;
        default: code = kDropped;
        }
    }
    // This runs after the Ctrl rules: Ctrl+Shift+Insert is already kCopy here and stays so, while
    // Shift+Insert alone is still kInsert and becomes kPaste.
    if (isShift && code == kInsert)
        code = kPaste;
    else if (isShift && code == kUndo)
        code = kRedo;
    return code;
}

// One key press with the modifier state read while the hook ran; typed is empty for a key without
// characters, which sends expectedCode to the virtual key.
struct SPress {
    std::uint32_t virtualKey;
    std::u16string typed;
    bool isCtrl, isShift;
};
// Global because the hook is a plain function without a context; each case clears it before it
// sends keys.
std::vector<SPress> gPresses;

// Records presses only and returns false, so the key still goes on to become a message.
bool recordPress(const CKeyEvent& key)
{
    if (key.flags & KF_RELEASE_BIT)
        return false;
    char16_t characters[8];
    const int count = getKeyCharacters(characters);
    // A negative count is raised to 0, since as a string length it would turn into a huge unsigned
    // number. The high bit of a key state means the key is down.
    gPresses.push_back({key.virtualKey, std::u16string(characters, std::max(count, 0)),
                        (getKeyState(VK_CONTROL) & 0x8000) != 0, (getKeyState(VK_SHIFT) & 0x8000) != 0});
    return false;
}

using KeyCodes = X11Fixture;

TEST_F(KeyCodes, EveryKeyGivesTheCodeOfTheTable)
{
    // Bits, so that ctrl | shift asks for both.
    enum { none = 0, shift = 1, ctrl = 2 };
    const struct { KeySym keysym; int modifiers; std::int32_t code; } cases[] = {
        {XK_a, none, 'a'}, {XK_a, shift, 'A'}, {XK_space, none, ' '}, {XK_7, none, '7'},
        {XK_a, ctrl, kSelectAll}, {XK_c, ctrl, kCopy}, {XK_v, ctrl, kPaste}, {XK_x, ctrl, kCut},
        {XK_y, ctrl, kRedo}, {XK_z, ctrl, kUndo}, {XK_z, ctrl | shift, kRedo}, {XK_b, ctrl, kDropped},
        {XK_BackSpace, none, kBackspace}, {XK_BackSpace, ctrl, kBackspace},
        {XK_Tab, none, kTab}, {XK_Tab, shift, kTab}, // Shift+Tab: the keysym ISO_Left_Tab
        {XK_Tab, ctrl, kDropped}, {XK_Return, none, kEnter}, {XK_KP_Enter, none, kEnter},
        {XK_Return, ctrl, kDropped}, {XK_Escape, none, kEscape},
        {XK_Delete, none, kDelete}, {XK_Delete, ctrl, kDelete}, {XK_Insert, none, kInsert},
        {XK_Insert, ctrl, kCopy}, {XK_Insert, shift, kPaste}, {XK_Insert, ctrl | shift, kCopy},
        {XK_Home, none, kHome}, {XK_End, ctrl, kEnd}, {XK_Prior, none, kPageUp}, {XK_Next, none, kPageDown},
        {XK_Left, ctrl, kLeft}, {XK_Up, ctrl, kDropped}, {XK_Down, none, kDown},
        // the keypad without Num Lock
        {XK_KP_Left, none, kLeft}, {XK_KP_Right, none, kRight}, {XK_KP_Up, none, kUp}, {XK_KP_Down, none, kDown},
        {XK_KP_Home, none, kHome}, {XK_KP_End, none, kEnd}, {XK_KP_Prior, none, kPageUp},
        {XK_KP_Next, none, kPageDown}, {XK_KP_Insert, none, kInsert}, {XK_KP_Delete, none, kDelete},
        {XK_F5, none, kDropped},
    };
    setKeyboardHook(recordPress);
    for (const auto& c : cases) {
        gPresses.clear();
        // Modifiers go down before the key and up after it, so their state is set when the hook
        // sees the key's press.
        if (c.modifiers & ctrl)
            key(XK_Control_L, true);
        if (c.modifiers & shift)
            key(XK_Shift_L, true);
        key(c.keysym, true);
        key(c.keysym, false);
        if (c.modifiers & shift)
            key(XK_Shift_L, false);
        if (c.modifiers & ctrl)
            key(XK_Control_L, false);
        // Each modifier adds a press of its own: Ctrl+Shift+Z makes 1 + 1 + 1 = 3. The key is
        // pressed last, so its record is the back one. Releases still on their way add nothing to
        // the next case.
        const std::size_t presses = 1 + ((c.modifiers & ctrl) != 0) + ((c.modifiers & shift) != 0);
        ASSERT_TRUE(pumpUntil([&] { return gPresses.size() == presses; })) << XKeysymToString(c.keysym);
        const SPress& press = gPresses.back();
        EXPECT_EQ(expectedCode(press.virtualKey, press.typed, press.isCtrl, press.isShift), c.code)
            << XKeysymToString(c.keysym) << " modifiers " << c.modifiers << " virtual key " << press.virtualKey;
        // The state is checked apart from the code, as some codes come out the same with and
        // without a modifier, such as kDelete with Ctrl.
        EXPECT_EQ(press.isCtrl, (c.modifiers & ctrl) != 0);
        EXPECT_EQ(press.isShift, (c.modifiers & shift) != 0);
    }
    // The modifiers alone.
    const struct { KeySym keysym; std::int32_t code; } modifiers[] = {
        {XK_Shift_L, kShift}, {XK_Control_R, kCtrl}, {XK_Alt_L, kAlt}};
    for (const auto& c : modifiers) {
        gPresses.clear();
        key(c.keysym, true);
        key(c.keysym, false);
        ASSERT_TRUE(pumpUntil([&] { return gPresses.size() == 1; }));
        // The state is passed as false on purpose: the press of Ctrl already records Ctrl as down,
        // and the Ctrl rules would then drop kCtrl.
        EXPECT_EQ(expectedCode(gPresses[0].virtualKey, gPresses[0].typed, false, false), c.code)
            << XKeysymToString(c.keysym);
    }
}

} // namespace
} // namespace qlx::test
