// The conversion settings as numbers: the readers of the local store's number items that the main,
// batch and process-manager windows share, and the number syntax they read. The items are texts
// the user types; a text that is no number of the item's kind gives the item's "not a number"
// value. User-interface thread.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CConversionSettings {
public:
    // Number texts
    // A frequency or decimal text: optional sign, digits, optionally "." or "," and at least one
    // digit, optionally an exponent after a digit ("5", ".5", "5,5E-1"; not "5.", "5.e3", "e3").
    static bool parseDecimal(const CFlexString& text, double& value);
    // A sample rate: a whole number (decimal, or hexadecimal after "0x", "0X", "#", "$") of at
    // least 1 and within the int32 range; -1 for any other text.
    static std::int32_t parseSampleRate(const CFlexString& text);

    // Items of the local store, each read anew
    // "resample-freq-value" (default "44100") when a number above 0, else -1.
    static double getResampleFreq();
    // "out-sample-rate" (default "44100") by parseSampleRate.
    static std::int32_t getOutSampleRate();
    // "bit-depth" (default "16") rounded half away from zero; 0 (the input's depth) when no number.
    static std::int32_t getBitDepth();
    // "bandwidth" (default "99") in percent; 0 when no number.
    static double getBandwidth();
    // Any item as text: defaultValue when missing, empty when unreadable.
    static CFlexString readText(const char* name, const char* defaultValue);
    // Stores an item; its bound boxes show the text. A failed write keeps the old value.
    static void writeText(const char* name, const CFlexString& value);
    // Only the exact text "true" is true.
    static bool readFlag(const char* name, const char* defaultValue);
};

} // namespace qlx
