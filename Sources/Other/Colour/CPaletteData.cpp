#include "Other/Colour/CPaletteData.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Rounding.h"

#include <string>

namespace qlx {

const CColor* CPaletteData::findColor(const CFlexString& name, double position) const
{
    if (const auto* node = mColors.find(name))
        return &node->value;
    if (const auto* node = mGradients.find(name)) {
        // Nothing clamps the entry: a position outside 0..1 names an entry that is not there.
        CFlexString entryName = name;
        entryName.appendChars(("|" + std::to_string(roundHalfAway(position * (node->value - 1)))).c_str());
        return findColor(entryName, 0.0);
    }
    writeDebugLog((std::string(datafault::kColorNotFound) + ": '" + name.toLowBytes() + "'").c_str());
    return &mDefaultColor;
}

} // namespace qlx
