/*
 * Reads a colour's settings from its attributes, registers it with its palette and has its data
 * record recomputed when they change. init() takes the defaults and either fetches a record from
 * the palette or, for a copying colour, registers the parent under this colour's names. The
 * attribute handlers do nothing until the colour is marked ready; then they go through update(),
 * which tells the palette only of a real rebuild. Lookups first climb to the colour that is not a
 * copy and read its record.
 */
#include "UI/Binding/CDynamicColor.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Binding/CDynamicColorData.h"
#include "UI/Binding/CDynamicColorRegistry.h"

#include <string>

namespace qlx {

namespace {

// Panel gives Panel_Hover; a name of several "_" parts (Panel_Text) gives Panel_TextHover.
CFlexString hoverNameOf(const CFlexString& name)
{
    COwnedArray<CFlexString> parts;
    name.split('_', parts, true, true);
    CFlexString hoverName = name;
    hoverName.appendChars(parts.count() == 1 ? "_Hover" : "Hover");
    return hoverName;
}

} // namespace

void CDynamicColor::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CDynamicColor::attrAdjustment>("brightness");
    table.addAttr<&CDynamicColor::attrAdjustment>("contrast");
    // Has a handler of its own because it matters only to a hoverable colour.
    table.addAttr<&CDynamicColor::attrHoverBrightness>("hover-brightness");
    table.addAttr<&CDynamicColor::attrAdjustment>("opacity");
    table.addAttr<&CDynamicColor::attrAdjustment>("tone");
    table.addAttr<&CDynamicColor::attrAdjustment>("tone2");
    table.addAttr<&CDynamicColor::attrAdjustment>("tone3");
}

// The "$" put in front makes parseIntA read hexadecimal: "ff8000" becomes "$ff8000" and gives
// 0xFF8000, while "#ff8000" becomes "$#ff8000" and is unset.
std::int32_t CDynamicColor::parseTone(const CFlexString& text)
{
    bool isValid = false;
    const std::int32_t tone = parseIntA(("$" + text.toLowBytes()).c_str(), &isValid);
    return isValid && !text.isWide() ? tone : CDynamicColorData::kUnsetTone;
}

CErrorChain* CDynamicColor::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = findObjectByAttr(mPalette, "palette", true))
        return QLX_PASS_OBJ(error, getFullName());
    mCopyDefaultFrom = getAttrString("copy-default-from");
    // Keeps the handlers from computing anything before the palette's apply pass.
    mIsReady = false;
    mIsCopyParent = getAttrBool("is-copy-parent-color");
    auto* parentColor = dynamic_cast<CDynamicColor*>(getParent());
    if (mIsCopyParent && !parentColor)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CDynamicColor_init_NoParentColor Parent dynamic color not found.");
    // Taken once here, so the palette can still read the initial values after the attributes have
    // changed.
    mDefaultBrightness = getAttrDouble("brightness");
    mDefaultContrast = getAttrDouble("contrast");
    mDefaultOpacity = getAttrDouble("opacity");
    mDefaultTone = parseTone(getAttrString("tone"));
    mDefaultTone2 = parseTone(getAttrString("tone2"));
    mDefaultTone3 = parseTone(getAttrString("tone3"));
    mIsOn = false;
    if (CErrorChain* error = parseEditableFeatures(getAttrString("editable-features")))
        return QLX_PASS_OBJ(error, getFullName());
    mEditableBrightnessMin = getAttrDouble("editable-brightness-min");
    mEditableBrightnessMax = getAttrDouble("editable-brightness-max");
    // Both names must be set before either registerColor call below, which passes them on.
    getShortName(mName);
    mHoverName = hoverNameOf(mName);
    if (mIsCopyParent) {
        // The parent is registered under this colour's names. mData stays null, so a copy needs no
        // gradient size and update() computes nothing for it.
        mPalette->registerColor(*parentColor, mName, mHoverName);
        return nullptr;
    }
    bool isInteger = false;
    const std::int32_t gradientSize = parseIntA(getAttrString("gradient-size").toLowBytes().c_str(), &isInteger);
    if (!isInteger || gradientSize < 1)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CDynamicColor_init_BadGradientSize Gradient size not defined.");
    mData = mPalette->getColorData(mName, gradientSize, getAttrBool("is-hoverable"));
    mPalette->registerColor(*this, mName, mHoverName);
    return nullptr;
}

// Reads letters from left to right; "+" and "-" switch the mode for those that follow, and the
// mode starts as on. "bo-b" allows brightness and opacity, then takes brightness back, leaving
// opacity alone. An empty text allows nothing.
CErrorChain* CDynamicColor::parseEditableFeatures(const CFlexString& features)
{
    mIsBrightnessEditable = mIsContrastEditable = mIsEnableEditable = mIsOpacityEditable = mIsToneEditable = false;
    bool mode = true;
    for (const char letter : features.toLowBytes()) {
        switch (letter) {
        case '+': mode = true; break;
        case '-': mode = false; break;
        case 'b': mIsBrightnessEditable = mode; break;
        case 'c': mIsContrastEditable = mode; break;
        case 'e': mIsEnableEditable = mode; break;
        case 'o': mIsOpacityEditable = mode; break;
        case 't': mIsToneEditable = mode; break;
        default:
            return QLX_ERROR("@qlxstr_CDynamicColor_init_BadEditableFeatures Invalid characters in editable-features "
                             "attribute.");
        }
    }
    return nullptr;
}

// The value passed in is not used; update() reads all the attributes again.
CErrorChain* CDynamicColor::attrAdjustment(CAttrValue&)
{
    if (!mIsReady)
        return nullptr;
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicColor::attrHoverBrightness(CAttrValue&)
{
    if (!mIsReady || !getAttrBool("is-hoverable"))
        return nullptr;
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicColor::update()
{
    // Comes before the early return, so a copying colour keeps an on/off state of its own, from
    // its own brightness.
    mIsOn = getAttrDouble("brightness") > 0;
    if (mIsCopyParent || !mData)
        return nullptr;
    const bool isRebuilt = mData->update(getAttrDouble("brightness"), getAttrDouble("contrast"),
                                         getAttrDouble("opacity"), parseTone(getAttrString("tone")),
                                         parseTone(getAttrString("tone2")), parseTone(getAttrString("tone3")),
                                         getAttrDouble("hover-brightness"));
    // An unchanged record ends here, which spares the palette a needless notification.
    if (!isRebuilt)
        return nullptr;
    if (CErrorChain* error = mPalette->onColorChanged())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Climbs parent by parent, so a copy of a copy also reaches the original. Without a dynamic parent
// it stops at the copy itself, whose missing record makes the lookups give null; init() refuses
// such a colour.
const CDynamicColor& CDynamicColor::source() const
{
    const CDynamicColor* color = this;
    while (color->mIsCopyParent) {
        auto* parent = dynamic_cast<const CDynamicColor*>(color->getParent());
        if (!parent)
            break;
        color = parent;
    }
    return *color;
}

CColor* CDynamicColor::colorAt(double position) const
{
    const CDynamicColorData* data = source().mData;
    return data ? data->gradientEntry(position) : nullptr;
}

CColor* CDynamicColor::hoverColorAt(double position) const
{
    const CDynamicColorData* data = source().mData;
    if (!data)
        return nullptr;
    // A record without a hover colour answers with its normal gradient colour; a hover colour is
    // the same at every position.
    return data->getHoverColor() ? data->getHoverColor() : data->gradientEntry(position);
}

} // namespace qlx
