/*
 * Implements a string of 8-bit or 16-bit units that sits in a small inline buffer or in a heap
 * block, with a NUL kept after the last unit. visitUnits turns the width flag into a typed
 * pointer, so that one template body serves both widths. Edits go through setLength, which finds
 * the room, and makeWide, which widens the text when a unit no longer fits a byte. Since either
 * may move the buffer, edits that take a plain pointer first copy a source lying inside it, and
 * raw pointers are fetched again after resizing.
 */
#include "Core/Text/CFlexString.h"

#include "Platform/Utf8Text.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qlx {
namespace {

// Room a heap buffer gets beyond what it needs when it grows, so that appending rarely reallocates.
constexpr int kNarrowSlack = 16;
constexpr int kWideSlack = 32;
// Keeps every byte count of a buffer inside a signed 32-bit value.
constexpr int kMaxLength = (INT_MAX - 2 * kWideSlack) / 2;

template <class Unit>
int textLength(const Unit* text)
{
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

// Unsigned, so that a byte above 0x7F reads as 128 to 255 and equals the wide unit of the same
// value, instead of turning negative.
const unsigned char* asUnits(const char* chars) { return reinterpret_cast<const unsigned char*>(chars); }

// Unit by unit up to the first NUL, unsigned, whatever the two widths.
template <class A, class B>
int compareUnits(const A* a, const B* b)
{
    for (;; ++a, ++b) {
        const unsigned unitA = *a;
        const unsigned unitB = *b;
        // A prefix sorts first, because its NUL is smaller than any unit: "ab" against "abc"
        // differs at the third unit, 0 against 'c', and gives -1.
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
        if (!unitA)
            return 0;
    }
}

template <class Hay, class Needle>
bool unitsMatch(const Hay* hay, const Needle* needle, int count)
{
    // There is no bounds check here; the callers make sure that both sides have count units.
    for (int index = 0; index < count; ++index)
        if (unsigned(hay[index]) != unsigned(needle[index]))
            return false;
    return true;
}

// First position at or after start where the needle occurs. A needle of the string's own width is
// taken whole up to its NUL and looked for up to the string's first NUL (the C library's rule);
// across widths exactly needleLength units are compared, at positions start to length - needleLength.
template <class Hay, class Needle>
int findForward(const Hay* hay, int length, const Needle* needle, int needleLength, int start)
{
    if constexpr (std::is_same_v<Hay, Needle>) {
        needleLength = textLength(needle);
        length = start + textLength(hay + start);
    }
    // With length 10, three needle units and start 4, the positions 4 to 7 are tried. A needle
    // longer than the rest puts the bound below start, so nothing is compared.
    for (int position = start; position <= length - needleLength; ++position)
        if (unitsMatch(hay + position, needle, needleLength))
            return position;
    return -1;
}

template <class Hay, class Needle>
int findBackward(const Hay* hay, int length, const Needle* needle, int needleLength, int start)
{
    if (needleLength <= 0)
        return -1;
    // start is the highest position tried; -1 or one too far right becomes the last place where
    // the needle fits, 7 for length 10 and three units. If it fits nowhere, start is negative and
    // the loop does not run.
    if (start == -1 || start > length - needleLength)
        start = length - needleLength;
    for (int position = start; position >= 0; --position)
        if (unitsMatch(hay + position, needle, needleLength))
            return position;
    return -1;
}

// The whole text (index i onwards) against the mask: "*" any run, "?" one unit.
template <class Text, class Mask>
bool matchMask(const Text* text, int length, int i, const Mask* mask)
{
    // Settles the part before the first "*" unit by unit; a mask without one must end exactly
    // where the text ends.
    for (;; ++mask, ++i) {
        const unsigned maskUnit = *mask;
        if (!maskUnit)
            return i == length;
        if (maskUnit == '*')
            break;
        if (i == length || (maskUnit != '?' && maskUnit != unsigned(text[i])))
            return false;
    }
    while (*mask == '*')
        ++mask;
    const unsigned next = *mask;
    if (!next)
        return true;
    // The run may end before any unit that could start the rest of the mask, so each such place is
    // tried. For "a.txt" and "*.txt", j stops at 1, the dot, and the inner call reaches both ends
    // together. Each call consumes at least one "*", which bounds the depth of the recursion.
    for (int j = i; j < length; ++j)
        if ((next == '?' || unsigned(text[j]) == next) && matchMask(text, length, j, mask))
            return true;
    return false;
}

bool isBlank(unsigned unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r'; }

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Bytes that are not UTF-8 (file names written in another encoding) become the lone low surrogates
// U+DC80 to U+DCFF, which no valid text decodes to, so that toUtf8 gives the same bytes back.
constexpr unsigned kByteEscapeBase = 0xDC00;

bool isByteEscape(unsigned code) { return code >= kByteEscapeBase + 0x80 && code <= kByteEscapeBase + 0xFF; }

// One character at bytes (before end); a byte that starts no valid sequence (stray continuation,
// overlong form, surrogate, beyond U+10FFFF, cut short) is escaped as one character of its own.
unsigned decodeUtf8(const unsigned char* bytes, const unsigned char* end, int& byteCount)
{
    const unsigned lead = bytes[0];
    // Stays 1 on every failing return, so the caller moves on by one byte and tries the next as a
    // new start.
    byteCount = 1;
    int continuationCount;
    unsigned code;
    unsigned smallest;
    if (lead < 0x80)
        return lead;
    // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of codes below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuationCount = 1;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuationCount = 2;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuationCount = 3;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return kByteEscapeBase + lead;
    }
    // The lead and all its continuation bytes must lie before end: a three-byte lead with two
    // bytes left is escaped, and nothing beyond end is read.
    if (end - bytes <= continuationCount)
        return kByteEscapeBase + lead;
    for (int k = 1; k <= continuationCount; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return kByteEscapeBase + lead;
        // Each continuation byte adds six bits. E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (bytes[k] & 0x3F);
    }
    // E0 80 80 would give 0, below the smallest three-byte code 0x800, so E0 becomes U+DCE0 and
    // the two bytes after it are escaped on their own turns.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kByteEscapeBase + lead;
    byteCount = continuationCount + 1;
    return code;
}

} // namespace

// The visitor is compiled for both widths and must return the same type for each. It must not
// resize or widen the string it visits, since its pointer would go stale.
template <class Self, class Visitor>
decltype(auto) CFlexString::visitUnits(Self& self, Visitor&& visitor)
{
    using Narrow = std::conditional_t<std::is_const_v<Self>, const unsigned char, unsigned char>;
    using Wide = std::conditional_t<std::is_const_v<Self>, const char16_t, char16_t>;
    if (self.mWide)
        return visitor(static_cast<Wide*>(self.mData));
    return visitor(static_cast<Narrow*>(self.mData));
}

// Construction

CFlexString::CFlexString() noexcept : mData(mInline.narrow) { mInline.narrow[0] = 0; }

// Only the length, width and terminator are set; whoever uses this constructor fills in the units.
CFlexString::CFlexString(LengthTag, int length, bool wide) { initBuffer(length, wide); }

CFlexString::CFlexString(const char* chars) : CFlexString(chars, chars ? int(std::strlen(chars)) : 0) {}

CFlexString::CFlexString(const char* chars, int count)
{
    initBuffer(count, false);
    // The check keeps a null pointer with count 0 away from memcpy. A count given by the caller
    // may take in NULs, which then belong to the text.
    if (count)
        std::memcpy(mData, chars, count);
}

CFlexString::CFlexString(const char16_t* text) : CFlexString(text, text ? textLength(text) : 0) {}

CFlexString::CFlexString(const char16_t* text, int count)
{
    // The string becomes wide even if each unit would fit a byte; the units are not looked at,
    // unlike in fromUtf8.
    initBuffer(count, true);
    if (count)
        std::memcpy(mData, text, 2 * std::size_t(count));
}

CFlexString::CFlexString(const CFlexString& other) : CPooled()
{
    initBuffer(other.mLength, other.mWide);
    std::memcpy(mData, other.mData, (other.mWide ? 2 : 1) * std::size_t(other.mLength));
}

CFlexString::CFlexString(CFlexString&& other) noexcept : CPooled() { takeBuffer(other); }

CFlexString& CFlexString::operator=(const CFlexString& other)
{
    assign(other);
    return *this;
}

CFlexString& CFlexString::operator=(CFlexString&& other) noexcept
{
    // Without this test a self-move would free or empty the very text it is to keep.
    if (this == &other)
        return *this;
    // A heap block is only made when the inline room is too small, so inline text fits whatever
    // buffer this string has. It is copied there without allocating, and a heap block of this
    // string stays in use.
    if (other.isInline()) {
        assign(other);
        other.resetToEmpty();
    } else {
        releaseBuffer();
        takeBuffer(other);
    }
    return *this;
}

CFlexString& CFlexString::operator=(const char* chars)
{
    setNarrow(chars, chars ? int(std::strlen(chars)) : 0);
    return *this;
}

CFlexString::~CFlexString() { releaseBuffer(); }

CFlexString CFlexString::initNarrow(int length) { return CFlexString(LengthTag(), length, false); }

CFlexString CFlexString::initWide(int length) { return CFlexString(LengthTag(), length, true); }

// Decodes twice: the first pass counts the units and finds the largest code, the second writes
// into a buffer of exactly that size. The bytes C3 A9 give the single code 0xE9 and a narrow
// string. One code above 0xFF makes the whole string wide, and so does any escaped byte, as
// escapes start at 0xDC80.
CFlexString CFlexString::fromUtf8(const char* chars, int byteCount)
{
    // A negative count means that the text runs up to its NUL.
    if (byteCount < 0)
        byteCount = chars ? int(std::strlen(chars)) : 0;
    const unsigned char* bytes = asUnits(chars);
    const unsigned char* end = bytes + byteCount;

    int unitCount = 0;
    unsigned largest = 0;
    for (const unsigned char* at = bytes; at < end;) {
        int used;
        const unsigned code = decodeUtf8(at, end, used);
        at += used;
        unitCount += code > 0xFFFF ? 2 : 1;
        largest = std::max(largest, code);
    }

    CFlexString result(LengthTag(), unitCount, largest > 0xFF);
    visitUnits(result, [&](auto* units) {
        for (const unsigned char* at = bytes; at < end;) {
            int used;
            const unsigned code = decodeUtf8(at, end, used);
            at += used;
            using Unit = std::remove_reference_t<decltype(*units)>;
            // A narrow result has no code above 0xFF, so surrogate pairs concern only the wide
            // case.
            if constexpr (std::is_same_v<Unit, char16_t>) {
                // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D, its lower
                // ten 0x200 give 0xDE00. The first pass counted two units for it.
                if (code > 0xFFFF) {
                    *units++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
                    *units++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
                    continue;
                }
            }
            *units++ = Unit(code);
        }
    });
    return result;
}

// For a string that owns no heap block yet, since an old one would be lost without being freed.
void CFlexString::initBuffer(int length, bool wide)
{
    assert(length >= 0 && length <= kMaxLength);
    mWide = wide;
    mLength = length;
    // The size in bytes with the terminator: five wide units need 12. The length limit keeps this
    // sum plus the slack within an int.
    const int need = wide ? 2 * length + 2 : length + 1;
    if (need <= kInlineBytes) {
        mData = mInline.narrow;
    } else {
        mCapacity = need + (wide ? kWideSlack : kNarrowSlack);
        mData = poolAlloc(mCapacity);
    }
    if (wide)
        static_cast<char16_t*>(mData)[length] = 0;
    else
        static_cast<char*>(mData)[length] = 0;
}

void CFlexString::releaseBuffer()
{
    if (!isInline())
        freeBlock(mData);
    // Leaves a valid empty string, so the object can take another buffer afterwards.
    resetToEmpty();
}

// Forgets the buffer without freeing it; the callers have freed it or handed it over before.
void CFlexString::resetToEmpty() noexcept
{
    mData = mInline.narrow;
    mInline.narrow[0] = 0;
    mLength = 0;
    mWide = 0;
}

// For a string without a heap buffer of its own.
void CFlexString::takeBuffer(CFlexString& other) noexcept
{
    // Inline text has to be copied and mData aimed at this object's own room; the other's pointer
    // leads into the other object. A heap block just changes its owner.
    if (other.isInline()) {
        std::memcpy(&mInline, &other.mInline, sizeof mInline);
        mData = mInline.narrow;
    } else {
        mData = other.mData;
        mCapacity = other.mCapacity;
    }
    mLength = other.mLength;
    mWide = other.mWide;
    other.resetToEmpty();
}

bool CFlexString::overlapsBuffer(const void* address) const
{
    // Compared as integers, because an order between pointers into unrelated objects is not
    // defined. The range covers the whole capacity and not only the text.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(mData);
    return at >= start && at < start + std::uintptr_t(capacity());
}

// State

const char* CFlexString::textA() const
{
    assert(!mWide);
    return static_cast<const char*>(mData);
}

const char16_t* CFlexString::textW() const
{
    assert(mWide);
    return static_cast<const char16_t*>(mData);
}

char* CFlexString::bufferA()
{
    // The pointer holds until the length or width changes. Writing a NUL through it does not
    // shorten the string; that takes setLength.
    assert(!mWide);
    return static_cast<char*>(mData);
}

char16_t* CFlexString::bufferW()
{
    assert(mWide);
    return static_cast<char16_t*>(mData);
}

unsigned CFlexString::unitAt(int index) const
{
    // The index mLength is allowed and gives the terminator, 0.
    assert(index >= 0 && index <= mLength);
    return visitUnits(*this, [index](const auto* units) { return unsigned(units[index]); });
}

std::string CFlexString::toLowBytes() const
{
    std::string bytes(mLength, '\0');
    // Units above 0xFF lose their upper byte: 0x0141 becomes 0x41.
    for (int index = 0; index < mLength; ++index)
        bytes[index] = static_cast<char>(unitAt(index) & 0xFF);
    return bytes;
}

std::string CFlexString::toUtf8() const
{
    std::string out;
    out.reserve(mLength);
    visitUnits(*this, [&](const auto* units) {
        for (int index = 0; index < mLength; ++index) {
            unsigned code = units[index];
            // Joins a surrogate pair and steps over its second half: 0xD83D and 0xDE00 give
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (isHighSurrogate(code) && index + 1 < mLength && isLowSurrogate(units[index + 1]))
                code = 0x10000 + ((code - 0xD800) << 10) + (units[++index] - 0xDC00);
            // Reverses the escape made by decodeUtf8, so that U+DCE9 becomes the single byte E9
            // again.
            if (isByteEscape(code))
                out += char(code - kByteEscapeBase);
            else
                appendUtf8(out, code);
        }
    });
    return out;
}

// Length and width

void CFlexString::setLength(int newLength, bool keepContent)
{
    // Sets the length and writes the terminator there. Units added by growing are left for the
    // caller to fill, and without keepContent the old ones may be lost. Shortening keeps the
    // buffer, so a string emptied and filled again reuses it.
    assert(newLength >= 0 && newLength <= kMaxLength);
    const int unitBytes = mWide ? 2 : 1;
    const int need = unitBytes * (newLength + 1);
    if (isInline()) {
        if (need > kInlineBytes) {
            // The first step onto the heap takes just what is needed; the slack comes with later
            // growth. Growing is certain here, so the old text with its terminator fits the block.
            void* block = poolAlloc(need);
            if (keepContent)
                std::memcpy(block, mData, unitBytes * std::size_t(mLength + 1));
            mData = block;
            mCapacity = need;
        }
    } else if (mCapacity < need) {
        // Both slacks hold 16 more units, so after this growth 16 calls of appendChar pass without
        // reallocating.
        mCapacity = need + (mWide ? kWideSlack : kNarrowSlack);
        if (keepContent) {
            mData = reallocBlock(mData, mCapacity);
        } else {
            freeBlock(mData);
            mData = poolAlloc(mCapacity);
        }
    }
    mLength = newLength;
    if (mWide)
        static_cast<char16_t*>(mData)[newLength] = 0;
    else
        static_cast<char*>(mData)[newLength] = 0;
}

// Widens the text in place or in a larger block, byte value for unit value, with no decoding. The
// length in units stays the same while the bytes needed double.
void CFlexString::makeWide()
{
    assert(!mWide);
    const int need = 2 * mLength + 2;
    if (isInline() && need > kInlineBytes) {
        void* block = poolAlloc(need);
        std::memcpy(block, mData, mLength);
        mData = block;
        mCapacity = need;
    } else if (!isInline() && mCapacity < need) {
        mData = reallocBlock(mData, need);
        mCapacity = need;
    }
    // From the last unit to the first, so that the widening can share the buffer.
    const auto* narrow = static_cast<const unsigned char*>(mData);
    auto* wide = static_cast<char16_t*>(mData);
    // Unit 2 is written to bytes 4 and 5 while bytes 0 and 1 are still to be read. Going upwards,
    // writing unit 0 would overwrite byte 1 before it was read.
    for (int index = mLength - 1; index >= 0; --index)
        wide[index] = narrow[index];
    wide[mLength] = 0;
    mWide = 1;
}

void CFlexString::setNarrow(const char* chars, int count)
{
    // Resizing could free or overwrite the source, so it is copied first. The copy has its own
    // buffer, which ends the recursion after one step.
    if (count > 0 && overlapsBuffer(chars)) {
        const CFlexString copy(chars, count);
        setNarrow(copy.textA(), count);
        return;
    }
    // The wide text is dropped and the flag cleared before the new length is set, so that the
    // length counts single bytes. The buffer itself is kept for the narrow text.
    if (mWide) {
        setLength(0, false);
        mWide = 0;
    }
    setLength(count, false);
    if (count)
        std::memcpy(mData, chars, count);
}

void CFlexString::assign(const CFlexString& other)
{
    if (this == &other)
        return;
    if (!other.mWide) {
        setNarrow(other.textA(), other.mLength);
        return;
    }
    // Emptied first, so that makeWide has no old text to convert or make room for.
    if (!mWide) {
        setLength(0, false);
        makeWide();
    }
    setLength(other.mLength, false);
    std::memcpy(mData, other.mData, 2 * std::size_t(other.mLength));
}

// Appending

void CFlexString::append(const CFlexString& other)
{
    // Appending to itself would read other.mLength after setLength has already raised it, and
    // perhaps from a moved buffer.
    if (this == &other) {
        const CFlexString copy(other);
        append(copy);
        return;
    }
    if (!mWide && other.mWide)
        makeWide();
    const int oldLength = mLength;
    // Written as a subtraction, because the sum of the two lengths could overflow.
    assert(other.mLength <= kMaxLength - oldLength);
    setLength(oldLength + other.mLength, true);
    // Still narrow here means that both are narrow, as a wide other has widened this string above.
    if (!mWide) {
        std::memcpy(static_cast<char*>(mData) + oldLength, other.mData, other.mLength);
        return;
    }
    // Taken after setLength, which may have moved the buffer.
    char16_t* target = static_cast<char16_t*>(mData) + oldLength;
    visitUnits(other, [&](const auto* units) { std::copy(units, units + other.mLength, target); });
}

// A replacement of nothing at the end. In a wide string each byte becomes one unit, without UTF-8
// decoding.
void CFlexString::appendChars(const char* chars) { replaceUnits(mLength, 0, chars, int(std::strlen(chars))); }

// Adds one unit, not one character; a character beyond U+FFFF goes in as its two surrogates, one
// call each.
void CFlexString::appendChar(unsigned code)
{
    if (!mWide && code > 0xFF)
        makeWide();
    setLength(mLength + 1, true);
    if (mWide)
        static_cast<char16_t*>(mData)[mLength - 1] = char16_t(code);
    else
        static_cast<unsigned char*>(mData)[mLength - 1] = static_cast<unsigned char>(code);
}

// Comparison

int CFlexString::compare(const CFlexString& a, const CFlexString& b)
{
    // The nested visits cover the four pairs of widths, so equal texts compare equal whatever
    // their widths. The comparison ends at the first NUL, even when the length goes further.
    return visitUnits(a, [&](const auto* unitsA) {
        return visitUnits(b, [&](const auto* unitsB) { return compareUnits(unitsA, unitsB); });
    });
}

int CFlexString::compare(const CFlexString& a, const char* chars)
{
    return visitUnits(a, [&](const auto* units) { return compareUnits(units, asUnits(chars ? chars : "")); });
}

int compareTextWA(const char16_t* text16, const char* chars) { return compareUnits(text16, asUnits(chars)); }

bool CFlexString::startsWith(const char* chars) const
{
    const int prefixLength = textLength(chars);
    // Checking the length first keeps the comparison inside the text; an empty prefix fits every
    // string.
    return prefixLength <= mLength &&
           visitUnits(*this, [&](const auto* units) { return unitsMatch(units, asUnits(chars), prefixLength); });
}

bool CFlexString::startsWith(const char16_t* text) const
{
    const int prefixLength = textLength(text);
    return prefixLength <= mLength &&
           visitUnits(*this, [&](const auto* units) { return unitsMatch(units, text, prefixLength); });
}

// Searching

int CFlexString::findChar(char ch, int start) const
{
    assert(start >= 0);
    // Through unsigned char, since a negative char would become a huge number that no unit equals.
    const unsigned wanted = static_cast<unsigned char>(ch);
    return visitUnits(*this, [&](const auto* units) {
        for (int index = start; index < mLength; ++index)
            if (units[index] == wanted)
                return index;
        return -1;
    });
}

int CFlexString::findLast(char ch, int start) const
{
    assert(start >= -1);
    // For the empty string start becomes -1, so the loop does not run and -1 is returned.
    if (start < 0 || start >= mLength)
        start = mLength - 1;
    const unsigned wanted = static_cast<unsigned char>(ch);
    return visitUnits(*this, [&](const auto* units) {
        for (int index = start; index >= 0; --index)
            if (units[index] == wanted)
                return index;
        return -1;
    });
}

int CFlexString::find(const char* text, int textLength, int start) const
{
    assert(start >= 0);
    // An empty needle is never found, not even at start. In a narrow string the count serves only
    // for this test, as findForward then measures the needle itself.
    if (textLength <= 0 || start >= mLength)
        return -1;
    return visitUnits(*this, [&](const auto* units) { return findForward(units, mLength, asUnits(text), textLength, start); });
}

int CFlexString::findTextW(const char16_t* text, int textLength, int start) const
{
    assert(start >= 0);
    if (textLength <= 0 || start >= mLength)
        return -1;
    return visitUnits(*this, [&](const auto* units) { return findForward(units, mLength, text, textLength, start); });
}

int CFlexString::findLastTextA(const char* text, int textLength, int start) const
{
    return visitUnits(*this, [&](const auto* units) { return findBackward(units, mLength, asUnits(text), textLength, start); });
}

int CFlexString::findLastTextW(const char16_t* text, int textLength, int start) const
{
    return visitUnits(*this, [&](const auto* units) { return findBackward(units, mLength, text, textLength, start); });
}

// Editing

CFlexString CFlexString::unitsCopy(int start, int count) const
{
    // The part keeps this string's width, even if its units would fit bytes. The caller has
    // already kept start and count within the text.
    CFlexString result(LengthTag(), count, mWide);
    const int unitBytes = mWide ? 2 : 1;
    std::memcpy(result.mData, static_cast<const char*>(mData) + unitBytes * std::size_t(start), unitBytes * std::size_t(count));
    return result;
}

CFlexString CFlexString::substring(int start, int count) const
{
    assert(start >= 0);
    // Comparing with the rest avoids overflow in start + count. At length 12, start 8 and count 10
    // leave 4 units; a start beyond the end makes the count negative and the result empty.
    if (count == -1 || count > mLength - start)
        count = mLength - start;
    if (count <= 0)
        return CFlexString();
    return unitsCopy(start, count);
}

CFlexString CFlexString::trim() const
{
    int first = 0;
    while (first < mLength && isBlank(unitAt(first)))
        ++first;
    int end = mLength;
    // Stopping at first makes a text of nothing but blanks come out empty.
    while (end > first && isBlank(unitAt(end - 1)))
        --end;
    return substring(first, end - first);
}

// Empty parts come from two separators in a row or one at either end; they are kept only without
// skipEmpty. A string without the separator is its own only part; the empty string has no part.
void CFlexString::split(unsigned separator, COwnedArray<CFlexString>& list, bool skipEmpty, bool clearFirst) const
{
    if (clearFirst)
        list.clear();
    int scan = 0;
    bool passedSeparator = false;
    // "a,,b" gives "a" with scan 2, then an empty part with scan 3, and the remaining "b" after
    // the loop. With skipEmpty the middle part is left out.
    while (scan < mLength) {
        const int found = visitUnits(*this, [&](const auto* units) {
            for (int index = scan; index < mLength; ++index)
                if (units[index] == separator)
                    return index;
            return -1;
        });
        if (found < 0)
            break;
        passedSeparator = true;
        if (found > scan || !skipEmpty)
            list.addNew(unitsCopy(scan, found - scan));
        scan = found + 1;
    }
    // When the text is used up, passedSeparator tells "a,", which ends in an empty part, from the
    // empty string, which has none.
    if (scan < mLength)
        list.addNew(unitsCopy(scan, mLength - scan));
    else if (passedSeparator && !skipEmpty)
        list.addNew(unitsCopy(mLength, 0));
}

CFlexString CFlexString::toLower() const
{
    CFlexString result(*this);
    visitUnits(result, [&](auto* units) {
        // Changes only the ASCII letters A to Z; accented letters stay as they are, so the length
        // and width never change.
        for (int index = 0; index < mLength; ++index)
            if (units[index] >= 'A' && units[index] <= 'Z')
                units[index] += 'a' - 'A';
    });
    return result;
}

CFlexString CFlexString::format(const COwnedArray<CFlexString>& args) const
{
    // Starts narrow and turns wide only when a unit above 0xFF or a wide argument is appended.
    CFlexString result;
    visitUnits(*this, [&](const auto* pattern) {
        for (int index = 0; pattern[index]; ++index) {
            const unsigned unit = pattern[index];
            if (unit != '%') {
                result.appendChar(unit);
                continue;
            }
            const unsigned next = pattern[index + 1];
            if (!next)
                break;
            ++index;
            // "%1 of %2" with "3" and "10" gives "3 of 10". Only one digit is read, so "%12" is
            // the first argument followed by "2". A missing argument or another letter after "%"
            // adds nothing, and inserted text is not searched for "%" again.
            if (next == '%') {
                result.appendChar('%');
            } else if (next >= '1' && next <= '9') {
                const int argument = int(next - '1');
                if (argument < args.count() && args[argument])
                    result.append(*args[argument]);
            }
        }
    });
    return result;
}

void CFlexString::replace(int index, int count, const char* chars) { replaceUnits(index, count, chars, int(std::strlen(chars))); }

void CFlexString::replaceUnits(int index, int count, const char* chars, int charCount)
{
    if (charCount > 0 && overlapsBuffer(chars)) {
        const CFlexString copy(chars, charCount);
        replaceUnits(index, count, copy.textA(), charCount);
        return;
    }
    assert(index >= 0 && count >= 0);
    // An index beyond the end appends, and a count reaching beyond the end is cut to what is
    // there.
    index = std::min(index, mLength);
    count = std::min(count, mLength - index);
    const int oldLength = mLength;
    const int newLength = oldLength - count + charCount;
    assert(charCount <= kMaxLength - (oldLength - count));
    const int unitBytes = mWide ? 2 : 1;
    // Growing comes before the move so that the tail has room, shrinking after it, because
    // setLength writes a terminator that would otherwise land in the unmoved tail. In "abcdef",
    // replacing one unit at 2 by three gives length 8; "def" moves from 3 to 5 and the new units
    // fill 2 to 4.
    if (newLength > oldLength)
        setLength(newLength, true);
    char* bytes = static_cast<char*>(mData);
    std::memmove(bytes + unitBytes * std::size_t(index + charCount), bytes + unitBytes * std::size_t(index + count),
                 unitBytes * std::size_t(oldLength - index - count));
    if (newLength < oldLength)
        setLength(newLength, true);
    visitUnits(*this, [&](auto* units) { std::copy(asUnits(chars), asUnits(chars) + charCount, units + index); });
}

void CFlexString::replaceAll(const char* from, const char* to)
{
    const int fromLength = int(std::strlen(from));
    if (!fromLength)
        return;
    // The edits below shift and may move the buffer, so patterns lying in it are copied before the
    // first one.
    if (overlapsBuffer(from) || overlapsBuffer(to)) {
        const CFlexString fromCopy(from);
        const CFlexString toCopy(to);
        replaceAll(fromCopy.textA(), toCopy.textA());
        return;
    }
    const int toLength = int(std::strlen(to));
    for (int position = 0; position < mLength;) {
        const int found = find(from, fromLength, position);
        if (found < 0)
            break;
        replaceUnits(found, fromLength, to, toLength);
        // Going on behind the inserted text keeps it from being searched, so replacing "a" by "aa"
        // ends: "aa" becomes "aaa", then "aaaa".
        position = found + toLength;
    }
}

void CFlexString::replaceChar(char from, char to)
{
    const unsigned wanted = static_cast<unsigned char>(from);
    const unsigned replacement = static_cast<unsigned char>(to);
    // Both values fit a byte, so the string keeps its width and is changed in place.
    visitUnits(*this, [&](auto* units) {
        for (int index = 0; index < mLength; ++index)
            if (units[index] == wanted)
                units[index] = std::remove_reference_t<decltype(*units)>(replacement);
    });
}

// Wildcard masks

bool CFlexString::matchesMask(const char* mask) const
{
    // The mask has to cover the whole text, and upper and lower case differ.
    return visitUnits(*this, [&](const auto* units) { return matchMask(units, mLength, 0, asUnits(mask)); });
}

bool CFlexString::matchesMask(const CFlexString& mask) const
{
    return visitUnits(*this, [&](const auto* units) {
        return visitUnits(mask, [&](const auto* maskUnits) { return matchMask(units, mLength, 0, maskUnits); });
    });
}

const CFlexString& getEmptyString()
{
    // Built on the first call, so that constructors of static objects elsewhere can use it too.
    static const CFlexString empty;
    return empty;
}

} // namespace qlx
