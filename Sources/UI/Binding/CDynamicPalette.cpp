#include "UI/Binding/CDynamicPalette.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"

#include <string>

namespace qlx {

namespace {

// "rrggbb" in hexadecimal; anything else is unset and gives white.
void parseTone(const CFlexString& text, int& red, int& green, int& blue)
{
    red = green = blue = 255;
    if (text.length() != 6)
        return;
    bool isValid = false;
    const int32_t packed = parseIntA(("0x" + text.toLowBytes()).c_str(), &isValid);
    if (!isValid)
        return;
    red = (packed >> 16) & 0xFF;
    green = (packed >> 8) & 0xFF;
    blue = packed & 0xFF;
}

double readNumber(const CObject& object, const char* name, double absentValue)
{
    const CAttrValue* value = object.findAttr(name);
    return value ? value->getDouble() : absentValue;
}

} // namespace

CObject* CDynamicPalette::create() { return new CDynamicPalette; }

void CDynamicPalette::registerHandlers(CClassEventTable& table) { CObject::registerHandlers(table); }

CErrorChain* CDynamicPalette::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mFallbackColor.buildGradient(69, 69, 69, 0.5, 1.0, 0);
    return nullptr;
}

CErrorChain* CDynamicPalette::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Minimal form: each child is one plain colour under its short name.
    for (CObject* child : getChildren()) {
        CFlexString name;
        child->getShortName(name);
        int red = 0, green = 0, blue = 0;
        parseTone(child->getAttrString("tone"), red, green, blue);
        mColors.findOrInsert(name)->value.buildGradient(red, green, blue, readNumber(*child, "contrast", 0.5),
                                                       readNumber(*child, "opacity", 1.0),
                                                       readNumber(*child, "brightness", 0));
    }
    return nullptr;
}

const CColor* CDynamicPalette::findColor(const CFlexString& name, double) const
{
    if (const auto* node = mColors.find(name))
        return &node->value;
    std::string line = "Color not found: '" + narrowForDebugLog(name) + "'";
    if (!getFullName().isEmpty())
        line += " // " + narrowForDebugLog(getFullName());
    writeDebugLog(line.c_str());
    return &mFallbackColor;
}

} // namespace qlx
