// The keyboard-input service for tests: the characters the key being handled typed and the keys
// held, set by the test before it sends a synthetic key message.
#pragma once

#include "Platform/KeyboardInput.h"

#include <algorithm>
#include <set>
#include <string>

namespace qlx::test {

class CFakeKeyboardInput final : public IKeyboardInput {
public:
    // characters: what the key typed; isDeadKey: it typed nothing yet and composes with the next.
    void setTyped(std::u16string characters, bool isDeadKey = false)
    {
        mCharacters = std::move(characters);
        mIsDeadKey = isDeadKey;
    }
    void setHeld(std::set<uint32_t> virtualKeys) { mHeld = std::move(virtualKeys); }

    int getKeyCharacters(char16_t (&characters)[8]) override
    {
        if (mIsDeadKey)
            return -1;
        const size_t count = std::min<size_t>(mCharacters.size(), 8);
        std::copy_n(mCharacters.begin(), count, characters);
        return int(count);
    }
    int16_t getKeyState(uint32_t virtualKey) override { return mHeld.count(virtualKey) ? int16_t(0x8000) : 0; }

private:
    std::u16string mCharacters;
    bool mIsDeadKey = false;
    std::set<uint32_t> mHeld;
};

} // namespace qlx::test
