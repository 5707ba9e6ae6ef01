// UTF-8 at the edges of the program: characters encoded, and the bytes a CFlexString gives (UTF-8
// with the undecodable bytes of file names kept as they were) made valid, as the screen shows them,
// for other X clients (window names, the crash window's report). Inline: the crash window's own
// program shares it.
#pragma once

#include <string>
#include <string_view>

namespace qlx {

// Calls onCode(code) for each character of bytes: every byte that starts no valid UTF-8 sequence
// (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short) as U+FFFD.
template <typename OnCode>
void forEachUtf8Code(std::string_view bytes, OnCode&& onCode)
{
    constexpr char32_t kReplacement = 0xFFFD;
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        const int continuationCount = lead < 0x80                   ? 0
                                      : lead >= 0xC2 && lead <= 0xDF ? 1
                                      : (lead & 0xF0) == 0xE0        ? 2
                                      : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                                     : -1;
        char32_t code = continuationCount == 0 ? lead : lead & (0x7F >> (continuationCount + 1));
        bool isValid = continuationCount >= 0 && at + std::size_t(continuationCount) < bytes.size();
        for (int k = 1; isValid && k <= continuationCount; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[at + std::size_t(k)]);
            isValid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (isValid && continuationCount > 0)
            isValid = code >= kSmallest[continuationCount] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        onCode(isValid ? code : kReplacement);
        at += isValid ? std::size_t(continuationCount) + 1 : 1;
    }
}

// Appends one character (up to U+10FFFF) in UTF-8.
inline void appendUtf8(std::string& text, char32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

// The bytes as valid UTF-8.
inline std::string validUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    forEachUtf8Code(bytes, [&](char32_t code) { appendUtf8(text, code); });
    return text;
}

// The bytes as UTF-16, beyond U+FFFF as surrogate pairs.
inline std::u16string utf16FromUtf8(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    forEachUtf8Code(bytes, [&](char32_t code) {
        if (code >= 0x10000) {
            text += char16_t(0xD800 + ((code - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += char16_t(code);
        }
    });
    return text;
}

// The bytes as Latin-1 (the STRING type of X properties and selections): a character beyond it, and
// an undecodable byte, as '?'.
inline std::string latin1FromUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    forEachUtf8Code(bytes, [&](char32_t code) { text += code < 0x100 ? char(code) : '?'; });
    return text;
}

} // namespace qlx
