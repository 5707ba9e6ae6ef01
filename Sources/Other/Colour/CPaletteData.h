// CPaletteData: a fixed palette of named colours and named gradients. A gradient of n colours
// keeps colour k under its name followed by "|" and k. Filled once, then only read (by any thread).
#pragma once

#include "Core/CFlexString.h"
#include "Core/CTreeMap.h"
#include "Other/Colour/CColor.h"

#include <cstdint>

namespace qlx {

class CPaletteData {
public:
    // The colour of a name at a place along a gradient (0..1; 0 for plain colours). A plain colour
    // wins over a gradient of the same name; an unknown name writes "Color not found: '<name>'" to
    // the debug log and gives the default colour. Never null.
    const CColor* findColor(const CFlexString& name, double position) const;

    // Filling: the colour of a name (inserted when absent) and the entry count of a gradient.
    CColor& addColor(const CFlexString& name) { return mColors.findOrInsert(name)->value; }
    void addGradient(const CFlexString& name, std::int32_t colorCount) { mGradients.findOrInsert(name)->value = colorCount; }
    CColor& getDefaultColor() { return mDefaultColor; }

private:
    CColor mDefaultColor;
    CTreeMap<CFlexString, CColor> mColors;
    CTreeMap<CFlexString, std::int32_t> mGradients;
};

} // namespace qlx
