// The clipboard's real backend: the display's clipboard while a display is open, else one in memory.
#include "Platform/Clipboard.h"

#include <atomic>

namespace qlx {

namespace {

// Calls reach the real backend through one forwarding object, which picks its target anew on each
// call: the clipboard registered here, not owned, or its own memory when this is null.
std::atomic<IClipboard*> gDisplayClipboard{nullptr};

class CSystemClipboard final : public IClipboard {
public:
    bool setText(const std::u16string& text) override
    {
        // One load serves both the test and the call, so a null stored in between cannot be
        // dereferenced.
        IClipboard* display = gDisplayClipboard.load();
        return display ? display->setText(text) : mMemory.setText(text);
    }
    std::u16string getText(std::uint32_t timeoutMs) override
    {
        IClipboard* display = gDisplayClipboard.load();
        return display ? display->getText(timeoutMs) : mMemory.getText(timeoutMs);
    }
    bool addImagePng(const std::vector<std::uint8_t>& png) override
    {
        IClipboard* display = gDisplayClipboard.load();
        return display ? display->addImagePng(png) : mMemory.addImagePng(png);
    }

private:
    // Nothing is copied between the two: text set while a display clipboard is registered is not
    // found here after it goes.
    CMemoryClipboard mMemory;
};

} // namespace

void setDisplayClipboard(IClipboard* clipboard) { gDisplayClipboard.store(clipboard); }

template <>
IClipboard& CServiceSlot<IClipboard>::realBackend() noexcept
{
    // Built on the first call, so it does not depend on the order of static initialisation.
    static CSystemClipboard clipboard;
    return clipboard;
}

} // namespace qlx
