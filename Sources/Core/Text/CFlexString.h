// The string class of the whole system: 8-bit or UTF-16 text that widens itself when a character
// above 255 is stored, with short texts inside the object and longer ones in pooled buffers.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/COwnedArray.h"

#include <compare>
#include <cstdint>
#include <string>

namespace qlx {

// Holds 8-bit units (the characters 0 to 255, so 0x80 to 0xFF are Latin-1) or UTF-16 code units,
// always followed by a NUL unit of its width. Owns its heap buffer, which never shrinks: once on
// the heap a string stays there (a moved-from string is the exception: empty, 8-bit, inline).
// Indices, counts and lengths count units. Used by one thread at a time.
class CFlexString : public CPooled {
public:
    // Bytes inside the object: 26 8-bit units or 12 UTF-16 units, plus the NUL.
    static constexpr int kInlineBytes = 27;

    // Construction
    CFlexString() noexcept;
    // An 8-bit copy of a NUL-terminated text; null gives the empty string.
    CFlexString(const char* chars);
    // An 8-bit copy of count bytes (NULs inside are kept).
    CFlexString(const char* chars, int count);
    // A UTF-16 copy of a NUL-terminated text (UTF-16 even when every unit is below 256).
    CFlexString(const char16_t* text);
    CFlexString(const char16_t* text, int count);
    CFlexString(const CFlexString& other);
    CFlexString(CFlexString&& other) noexcept;
    CFlexString& operator=(const CFlexString& other);
    CFlexString& operator=(CFlexString&& other) noexcept;
    CFlexString& operator=(const char* chars);
    ~CFlexString();

    // A string of length units whose content the caller writes (the NUL is written): inline when
    // it fits, else a heap buffer with room to grow (length + 17 bytes, 2 x length + 34 for UTF-16).
    static CFlexString initNarrow(int length);
    static CFlexString initWide(int length);
    // Decodes UTF-8 (byteCount -1: up to the NUL). 8-bit when every character is below 256, else
    // UTF-16 with surrogate pairs. A byte that is not valid UTF-8 becomes the lone surrogate
    // U+DC00 + byte, so every byte string (a file name in another encoding) comes back unchanged
    // from toUtf8.
    static CFlexString fromUtf8(const char* bytes, int byteCount);

    // State
    int length() const { return mLength; }
    bool isEmpty() const { return mLength == 0; }
    bool isWide() const { return mWide != 0; }
    bool isInline() const { return mData == mInline.narrow; }
    // Bytes of the buffer in use: kInlineBytes while inline.
    int capacity() const { return isInline() ? kInlineBytes : mCapacity; }
    // The units of an 8-bit / UTF-16 string (asserted), NUL-terminated.
    const char* textA() const;
    const char16_t* textW() const;
    char* bufferA();
    char16_t* bufferW();
    // Unit index of either width as its unsigned value; index in 0 to length (the NUL).
    unsigned unitAt(int index) const;
    // The text in UTF-8: 8-bit units as Latin-1, surrogate pairs joined, the byte escapes of fromUtf8
    // (U+DC80 to U+DCFF) as their bytes, other lone surrogates as three-byte forms.
    std::string toUtf8() const;
    // Every unit reduced to its low byte: the 8-bit form of the debug log's lines.
    std::string toLowBytes() const;

    // Length and width
    // Sets the length and writes the NUL, growing the buffer; keepContent keeps the first
    // min(old length, newLength) units, else only the NUL is defined.
    void setLength(int newLength, bool keepContent);
    // Converts the 8-bit content to UTF-16 in place; for 8-bit strings only (asserted).
    void makeWide();
    // Becomes an 8-bit copy of count bytes at chars.
    void setNarrow(const char* chars, int count);
    // Takes other's width and content.
    void assign(const CFlexString& other);

    // Appending (the string keeps its width unless a wider character arrives)
    void append(const CFlexString& other);
    // A NUL-terminated 8-bit text; a UTF-16 string takes its bytes widened.
    void appendChars(const char* chars);
    // Codes of 256 and above widen an 8-bit string; a UTF-16 string stores the low 16 bits.
    void appendChar(unsigned code);

    // Comparison: unit by unit up to the NUL, unsigned, mixed widths by value, no locale;
    // -1, 0 or 1. The key order of every string-keyed map.
    static int compare(const CFlexString& a, const CFlexString& b);
    static int compare(const CFlexString& a, const char* chars);
    friend bool operator==(const CFlexString& a, const CFlexString& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const CFlexString& a, const CFlexString& b) { return compare(a, b) <=> 0; }
    friend bool operator==(const CFlexString& a, const char* chars) { return compare(a, chars) == 0; }
    friend std::strong_ordering operator<=>(const CFlexString& a, const char* chars) { return compare(a, chars) <=> 0; }
    // Whether the string begins with the NUL-terminated text, unit by unit.
    bool startsWith(const char* chars) const;
    bool startsWith(const char16_t* text) const;

    // Searching: a unit index or -1. start lies in 0 to length; the characters are taken as 8-bit
    // values and match UTF-16 units of the same value.
    int findChar(char ch, int start = 0) const;
    // start -1 or at or beyond the end: from the last unit.
    int findLast(char ch, int start = -1) const;
    // text is NUL-terminated and textLength its length (0 finds nothing).
    int find(const char* text, int textLength, int start = 0) const;
    int findTextW(const char16_t* text, int textLength, int start = 0) const;
    // The last occurrence at or before start; start -1, or one that leaves no room for the text,
    // means length - textLength.
    int findLastTextA(const char* text, int textLength, int start = -1) const;
    int findLastTextW(const char16_t* text, int textLength, int start = -1) const;

    // Editing: new strings
    // count -1 or past the end: to the end; nothing left gives the empty 8-bit string.
    CFlexString substring(int start, int count = -1) const;
    // Without leading and trailing spaces, tabs, line feeds and carriage returns.
    CFlexString trim() const;
    // Appends copies of the parts between separators (each of the string's width) to list. Empty
    // parts (two separators in a row, one at either end) are added only without skipEmpty; the
    // empty string has no part. clearFirst deletes list's items first.
    void split(unsigned separator, COwnedArray<CFlexString>& list, bool skipEmpty, bool clearFirst) const;
    // "A" to "Z" lowered, every other unit kept.
    CFlexString toLower() const;
    // The string as a pattern: "%1" to "%9" the arguments (absent ones vanish), "%%" a percent
    // sign, "%" before anything else vanishes with it, a final "%" is dropped.
    CFlexString format(const COwnedArray<CFlexString>& args) const;

    // Editing in place
    // Units [index, index + count) become the 8-bit text; an index at or past the end appends.
    void replace(int index, int count, const char* chars);
    // Every occurrence of from becomes to; inserted text is not searched again; empty from: nothing.
    void replaceAll(const char* from, const char* to);
    void replaceChar(char from, char to);

    // Whole-string match against a NUL-terminated mask: "*" any run of units, "?" one unit,
    // everything else itself (case-sensitive).
    bool matchesMask(const char* mask) const;
    bool matchesMask(const CFlexString& mask) const;

    // The system clipboard (Platform/Clipboard.h): copy puts the text there as UTF-16, replacing its
    // content, each lone surrogate (the byte escapes of fromUtf8 among them) as U+FFFD, so that other
    // programs get valid text; paste replaces the string by the clipboard's text, empty when it
    // holds none.
    void copyToClipboard() const;
    void pasteFromClipboard();

private:
    struct LengthTag {};
    CFlexString(LengthTag, int length, bool wide);
    void initBuffer(int length, bool wide);
    void releaseBuffer();
    void takeBuffer(CFlexString& other) noexcept;
    void replaceUnits(int index, int count, const char* chars, int charCount);
    CFlexString unitsCopy(int start, int count) const;
    bool overlapsBuffer(const void* address) const;
    void resetToEmpty() noexcept;
    // Calls visitor with the units as unsigned char* or char16_t* (const when self is).
    template <class Self, class Visitor>
    static decltype(auto) visitUnits(Self& self, Visitor&& visitor);

    // The first unit: the inline buffer or a pooled heap buffer.
    void* mData;
    // Heap buffer bytes; meaningful only while mData is on the heap.
    int mCapacity = 0;
    int mLength = 0;
    union {
        char narrow[kInlineBytes];
        char16_t wide[kInlineBytes / 2];
    } mInline;
    std::uint8_t mWide = 0;
};

// The process-wide empty 8-bit string, for absent texts; nobody writes to it.
const CFlexString& getEmptyString();

// compare between a NUL-terminated UTF-16 text and a NUL-terminated 8-bit text.
int compareTextWA(const char16_t* text16, const char* chars);

} // namespace qlx
