// The string's clipboard copy and paste over the clipboard service.
#include "Core/Text/CFlexString.h"

#include "Platform/Clipboard.h"

namespace qlx {

// Exchanges text with the clipboard service as whole UTF-16 strings; copying reads through unitAt,
// so one loop serves both widths.
void CFlexString::copyToClipboard() const
{
    constexpr char16_t kReplacement = 0xFFFD;
    const auto isHigh = [](unsigned unit) { return unit >= 0xD800 && unit < 0xDC00; };
    const auto isLow = [](unsigned unit) { return unit >= 0xDC00 && unit < 0xE000; };
    std::u16string text;
    text.reserve(std::size_t(length()));
    for (int index = 0; index < length(); ++index) {
        const unsigned unit = unitAt(index);
        // D83D DE00 passes as a pair; D83D 0041 becomes FFFD 0041, since only the high unit is
        // consumed.
        if (isHigh(unit) && index + 1 < length() && isLow(unitAt(index + 1))) {
            text.push_back(char16_t(unit));
            // The extra increment skips the low half, which the next pass would otherwise replace
            // as a lone surrogate.
            text.push_back(char16_t(unitAt(++index)));
        } else {
            text.push_back(isHigh(unit) || isLow(unit) ? kReplacement : char16_t(unit));
        }
    }
    CServiceSlot<IClipboard>::current().setText(text);
}

// The old content stays until the clipboard's text has been fetched completely.
void CFlexString::pasteFromClipboard()
{
    const std::u16string text = CServiceSlot<IClipboard>::current().getText(kClipboardTimeoutMs);
    *this = CFlexString(text.c_str(), int(text.size()));
}

} // namespace qlx
