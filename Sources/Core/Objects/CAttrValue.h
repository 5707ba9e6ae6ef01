// CAttrValue: the typed value of one attribute or event parameter, with cached conversions.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CObject;
struct CAttrHandler;

// A value of one type (bool, double, int, text, pointer or empty) that converts itself on demand
// into the representations bool, double, int and text and keeps each one once computed. A read
// may fill a cache, so one value must not be read by two threads at once; it belongs to the
// thread of the map that holds it.
//
// Besides the value it carries the bookkeeping of the attribute it belongs to (the link in its
// object's queue of pending change handlers and the handler found in the class table), which
// stores and copies of other values leave alone.
class CAttrValue {
public:
    // Type ids
    static constexpr uint8_t kTypeBool = 0;
    static constexpr uint8_t kTypeDouble = 1;
    static constexpr uint8_t kTypeInt = 2;
    static constexpr uint8_t kTypeText = 3;
    static constexpr uint8_t kTypePointer = 4;
    static constexpr uint8_t kTypeEmpty = 5;

    // Flag bits: which representations hold valid contents ...
    static constexpr uint8_t kValidBool = 0x01;
    static constexpr uint8_t kValidDouble = 0x02;
    static constexpr uint8_t kValidInt = 0x04;
    static constexpr uint8_t kValidText = 0x08;
    static constexpr uint8_t kValidPointer = 0x10;
    static constexpr uint8_t kValidMask = 0x1F;
    // ... the attribute's own state, which survives every store and assign ...
    static constexpr uint8_t kQueued = 0x20;       // in its object's queue of pending handlers
    static constexpr uint8_t kHandlerKnown = 0x40; // the handler field was filled from the class table
    // ... and text from outside (a stored setting, a file path): it is never expanded as an
    // expression, also not when it is copied into another attribute or referenced from one.
    static constexpr uint8_t kLiteral = 0x80;

    // Empty: type empty, no flag, empty 8-bit text.
    CAttrValue() = default;
    // A copy of the type, the valid representations and the literal mark; neither queued nor
    // with a known handler (a map copy starts fresh bookkeeping).
    CAttrValue(const CAttrValue& other);
    // Stores go through assign, which keeps the bookkeeping.
    CAttrValue& operator=(const CAttrValue&) = delete;

    // Stores. Each replaces the value and its cached representations; the queued and
    // handler-known bits stay.
    // The canonical type of the text: the canonical decimal form of a signed 32-bit number
    // becomes int ("12", "-7"; not "012", "+3", "0x10"), "" empty, exactly "true" or "false"
    // bool, anything else text in its own width.
    void setText(const CFlexString& text);
    void setChars(const char* chars);
    // setText, marking the value as literal text (see kLiteral).
    void setLiteral(const CFlexString& text);
    void setInt(int32_t value);
    void setDouble(double value);
    // Type pointer: it converts to nothing; readers check getType() or use getPointer.
    void setPointer(void* pointer);
    // Copies the type, the valid representations and the literal mark of other.
    void assign(const CAttrValue& other);

    // Reads: the value in that representation, converted on first read and cached. A conversion
    // that fails caches nothing and gives false, 0, 0.0 or the shared empty text.
    // double -> int and double -> text round half away from zero (2.5 -> 3, -2.5 -> -3;
    // 0.1 -> "0.1000"); bool and double do not convert into each other; text -> bool knows only
    // "0", "1", "false" and "true"; text -> int takes the integer grammar of parseIntA
    // (hexadecimal too), text -> double that of parseDoubleA.
    bool getBool() const;
    int32_t getInt() const;
    double getDouble() const;
    // Valid until the value is stored again.
    const CFlexString& getText() const;
    // The pointer of a value of type pointer, else null.
    void* getPointer() const;

    // State
    uint8_t getType() const { return mType; }
    uint8_t getFlags() const { return mFlags; }
    bool isEmpty() const { return mType == kTypeEmpty; }
    bool isQueued() const { return (mFlags & kQueued) != 0; }
    bool isLiteral() const { return (mFlags & kLiteral) != 0; }

private:
    friend class CObject; // keeps the queue link and the handler of its attributes

    // Conversions from the current type; each writes its representation and reports success.
    bool convertToBool() const;
    bool convertToDouble() const;
    bool convertToInt() const;
    bool convertToText() const;
    // Clears the representation bits and the literal mark, then sets type and bits.
    void beginStore(uint8_t type, uint8_t validBits);
    void copyValueOf(const CAttrValue& other);

    CAttrValue* mNextQueued = nullptr;      // meaningful only while kQueued is set
    const CAttrHandler* mHandler = nullptr; // meaningful once kHandlerKnown is set; null: no handler
    mutable double mDouble = 0.0;
    void* mPointer = nullptr;
    mutable int32_t mInt = 0;
    mutable CFlexString mText;
    mutable bool mBool = false;
    uint8_t mType = kTypeEmpty;
    mutable uint8_t mFlags = 0;
};

} // namespace qlx
