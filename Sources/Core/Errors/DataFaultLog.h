// The starts of the debug-log lines that tell of something a data set names and the program lacks,
// or of a value it cannot read. The code that writes such a line starts it with its form from here,
// so that the checks of the data sets, which fail on each of them, know every one: a new form is
// added to this list.
#pragma once

#include <string_view>

namespace qlx::datafault {

inline constexpr char kRangeNotFound[] = "Range not found"; // an image set's range
inline constexpr char kColorNotFound[] = "Color not found"; // a palette's colour
inline constexpr char kPaletteIsNull[] = "PALETTE IS NULL"; // a view without its palette
inline constexpr char kRootColorsIsNull[] = "RootColors IS NULL"; // a view without its window's colours
inline constexpr char kWrongColorIndex[] = "WRONG COLOR INDEX"; // a colour slot past the set
inline constexpr char kInvalidNumberFormat[] = "Invalid number format"; // a list's number format
inline constexpr char kLayoutPassStopped[] = "Layout pass stopped"; // a layout that does not settle
inline constexpr char kCaptionErrors[] = "Errors in caption"; // a caption's markup
inline constexpr char kPlainObject[] = "Creating CObject"; // an element of no known class
inline constexpr char kNullPointer[] = "NULL pointer usage"; // a target named and not found
inline constexpr char kTargetNull[] = "target null"; // a colour picker without its target

inline constexpr const char* kForms[] = {kRangeNotFound,   kColorNotFound,       kPaletteIsNull,     kRootColorsIsNull,
                                         kWrongColorIndex, kInvalidNumberFormat, kLayoutPassStopped, kCaptionErrors,
                                         kPlainObject,     kNullPointer,         kTargetNull};

// Whether a line of the debug log has one of the forms.
inline bool isFaultLine(std::string_view line)
{
    for (const char* form : kForms)
        if (line.starts_with(form))
            return true;
    return false;
}

} // namespace qlx::datafault
