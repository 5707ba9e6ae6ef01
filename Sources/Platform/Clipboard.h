// The system clipboard as text: set it to UTF-16 text (with a PNG image beside it), or read its text
// waiting at most a timeout for the program that owns it. A service (CServiceSlot.h): tests set an in-memory fake; the real
// backend serves the CLIPBOARD selection of the X display from a hidden window and is used on the
// user-interface thread.
#pragma once

#include "Platform/CServiceSlot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlx {

class IClipboard {
public:
    // Replaces the clipboard's content; false when the clipboard could not be taken (no display).
    virtual bool setText(const std::u16string& text) = 0;
    // The clipboard's text; empty when it holds none, has no owner, or the owner does not answer
    // within timeoutMs.
    virtual std::u16string getText(std::uint32_t timeoutMs) = 0;
    // Offers a PNG image ("image/png") beside the text of the last setText, in the same ownership;
    // false when the clipboard is no longer this program's. The next setText drops it.
    virtual bool addImagePng(const std::vector<std::uint8_t>& png) = 0;

protected:
    ~IClipboard() = default;
};

// The real backend: the clipboard of the open display when the display layer gave one, else a
// clipboard of this process alone.
template <>
IClipboard& CServiceSlot<IClipboard>::realBackend() noexcept;
// For the display layer: the clipboard of the display it opened, null when it closes.
void setDisplayClipboard(IClipboard* clipboard);

// How long a paste waits for the owner of the clipboard.
constexpr std::uint32_t kClipboardTimeoutMs = 1000;

// A clipboard in memory, for tests and for a program without a display.
class CMemoryClipboard final : public IClipboard {
public:
    bool setText(const std::u16string& text) override
    {
        mText = text;
        mImagePng.clear();
        return true;
    }
    std::u16string getText(std::uint32_t) override { return mText; }
    bool addImagePng(const std::vector<std::uint8_t>& png) override
    {
        mImagePng = png;
        return true;
    }
    const std::vector<std::uint8_t>& getImagePng() const { return mImagePng; }

private:
    std::u16string mText;
    std::vector<std::uint8_t> mImagePng;
};

} // namespace qlx
