// Keys through the X11 layer's input method, made by XTest: the keyboard hook sees each key before it
// becomes a key message, with the characters it typed (a release repeats its press's), the modifier
// state after the event and the repeat flag of a held key.
#include "X11Fixture.h"

#include <string>

namespace qlx::test {
namespace {

// The event is held by value, so it can be examined after the hook has returned.
struct SeenKey {
    CKeyEvent key;
    std::u16string characters;
    int characterCount;
    bool isCtrl;
};

// Shared by the hook and the tests; entries stand in the order of arrival, presses and releases
// mixed.
std::vector<SeenKey> gKeys;
bool gIsSwallowing = false;

// Its result decides the key's fate: true swallows it, false lets it become a window message.
bool recordingHook(const CKeyEvent& key)
{
    char16_t characters[8];
    const int count = getKeyCharacters(characters);
    gKeys.push_back({key, std::u16string(characters, std::max(count, 0)), count,
                     (getKeyState(VK_CONTROL) & 0x8000) != 0});
    return gIsSwallowing;
}

class KeyInput : public X11Fixture {
protected:
    // Both globals outlive a test, so they are reset here before the hook is set; otherwise keys
    // or swallowing from an earlier test would carry over.
    void SetUp() override
    {
        X11Fixture::SetUp();
        gKeys.clear();
        gIsSwallowing = false;
        setKeyboardHook(recordingHook);
    }
    // The keys seen of one virtual key.
    std::vector<SeenKey> keysOf(uint32_t virtualKey) const
    {
        // Copies in order of arrival, so for one key pressed once, [0] is the press and [1] the
        // release.
        std::vector<SeenKey> found;
        for (const SeenKey& seen : gKeys)
            if (seen.key.virtualKey == virtualKey)
                found.push_back(seen);
        return found;
    }
};

TEST_F(KeyInput, CtrlATypesTheControlCodeWithCtrlDown)
{
    key(XK_Control_L, true);
    key(XK_a, true);
    key(XK_a, false);
    key(XK_Control_L, false);
    // The release of Ctrl is sent last, so once both Ctrl events are in, those of A are too.
    ASSERT_TRUE(pumpUntil([&] { return keysOf(VK_CONTROL).size() == 2; }));
    const auto keys = keysOf('A');
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].characters, u"\x01");
    EXPECT_TRUE(keys[0].isCtrl);
    EXPECT_EQ(keys[0].key.flags, 0);
    EXPECT_EQ(keys[0].key.window, window);
    EXPECT_EQ(keys[1].characters, u"\x01") << "a release repeats what its press typed";
    EXPECT_EQ(keys[1].key.flags, KF_RELEASE_BIT | KF_REPEAT_BIT) << "a release was down before";
    const auto control = keysOf(VK_CONTROL);
    EXPECT_TRUE(control[0].isCtrl) << "the state after the press";
    EXPECT_FALSE(control[1].isCtrl) << "the state after the release";
    // Not swallowed: the keys came as messages too.
    EXPECT_EQ(received({WM_KEYDOWN}).size(), 2u);
    EXPECT_EQ(received({WM_KEYUP}).size(), 2u);
}

TEST_F(KeyInput, KeysTypeTheirCharactersOrNoneWithTheirVirtualKeys)
{
    // The virtual key of a letter is its capital even when the small letter is typed: 'B' with
    // "b".
    const struct { KeySym keysym; uint32_t virtualKey; std::u16string typed; } cases[] = {
        {XK_Left, VK_LEFT, u""}, {XK_Home, VK_HOME, u""}, {XK_F5, VK_F1 + 4, u""}, {XK_Delete, VK_DELETE, u""},
        {XK_b, 'B', u"b"}, {XK_7, '7', u"7"}, {XK_Return, VK_RETURN, u"\r"}, {XK_BackSpace, VK_BACK, u"\b"},
        {XK_Escape, VK_ESCAPE, u"\x1b"}, {XK_Tab, VK_TAB, u"\t"},
    };
    for (const auto& c : cases) {
        gKeys.clear();
        key(c.keysym, true);
        key(c.keysym, false);
        // Waiting for the release as well keeps it from counting towards the next key.
        ASSERT_TRUE(pumpUntil([&] { return gKeys.size() == 2; })) << c.virtualKey;
        EXPECT_EQ(gKeys[0].key.virtualKey, c.virtualKey);
        EXPECT_EQ(gKeys[0].characters, c.typed) << c.virtualKey;
    }
}

TEST_F(KeyInput, HeldKeyRepeatsItsPressAndReleasesOnce)
{
    key(XK_x, true);
    // Long enough for the X server's auto-repeat to start; the events queue up meanwhile and are
    // handled by the wait below.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    key(XK_x, false);
    ASSERT_TRUE(pumpUntil([&] {
        const auto keys = keysOf('X');
        return !keys.empty() && (keys.back().key.flags & KF_RELEASE_BIT);
    }));
    const auto keys = keysOf('X');
    // Four is one first press, at least two repeats and the release.
    ASSERT_GE(keys.size(), 4u) << "a first press, repeats and one release";
    EXPECT_EQ(keys.front().key.flags, 0);
    // Skips the first and last entries. X may report a repeat as a release and a press, but a
    // release in between would carry KF_RELEASE_BIT and fail here.
    for (size_t i = 1; i + 1 < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key.flags, KF_REPEAT_BIT) << i;
        EXPECT_EQ(keys[i].characters, u"x");
    }
    EXPECT_EQ(keys.back().key.flags, KF_RELEASE_BIT | KF_REPEAT_BIT);
}

TEST_F(KeyInput, SwallowedKeyGivesNoMessage)
{
    gIsSwallowing = true;
    key(XK_Left, true);
    key(XK_Left, false);
    ASSERT_TRUE(pumpUntil([&] { return gKeys.size() == 2; }));
    // Leaves time for a message to turn up before its absence is checked.
    pumpFor(50);
    EXPECT_TRUE(received({WM_KEYDOWN, WM_KEYUP}).empty());
}

TEST_F(KeyInput, AltKeysComeAsSystemKeys)
{
    key(XK_Alt_L, true);
    key(XK_c, true);
    key(XK_c, false);
    key(XK_Alt_L, false);
    // The releases may come as either kind of message; only their number matters here.
    ASSERT_TRUE(pumpUntil([&] { return received({WM_SYSKEYUP, WM_KEYUP}).size() == 2; }));
    // Plain key messages are asked for too, so a key sent as the wrong kind shows up in the checks
    // below.
    const auto down = received({WM_SYSKEYDOWN, WM_KEYDOWN});
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(down[0].wParam, VK_MENU);
    EXPECT_EQ(down[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(down[1].wParam, uintptr_t('C'));
    EXPECT_NE(getKeyState(VK_MENU) & 0x8000, 0x8000) << "Alt is up again";
}

} // namespace
} // namespace qlx::test
