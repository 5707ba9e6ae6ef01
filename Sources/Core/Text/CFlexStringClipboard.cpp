// The string's clipboard copy and paste over the clipboard service.
#include "Core/Text/CFlexString.h"

#include "Platform/Clipboard.h"

namespace qlx {

void CFlexString::copyToClipboard() const
{
    std::u16string text;
    text.reserve(std::size_t(length()));
    for (int index = 0; index < length(); ++index)
        text.push_back(char16_t(unitAt(index)));
    CServiceSlot<IClipboard>::current().setText(text);
}

void CFlexString::pasteFromClipboard()
{
    const std::u16string text = CServiceSlot<IClipboard>::current().getText(kClipboardTimeoutMs);
    *this = CFlexString(text.c_str(), int(text.size()));
}

} // namespace qlx
