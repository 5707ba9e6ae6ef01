/*
 * Converts between whole-number values and state names. Typed text is read as an integer first and
 * looked up as a name only when that fails, so digits give the value itself, not a state index.
 * The converter's own name lists are tried before those of the parameter description. A name's
 * index counts from a base: the rounded minimum for clamped parsing and for display, zero for
 * unclamped parsing.
 */
#include "Audio/Converters/CAudioParamConverterEnum.h"

#include "Audio/CAudioParamInfo.h"
#include "Audio/ParamNumbers.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"

namespace qlx {

namespace {

// Names taken from the attribute and typed text are both cut to this length before short names are
// compared, so the two cuts must stay equal.
constexpr int kShortNameLength = 7;

// The first name equal to the lower-cased text when lower-cased itself, or -1.
int indexOfFolded(const COwnedArray<CFlexString>& names, const CFlexString& folded)
{
    for (int index = 0; index < names.count(); ++index)
        if (names[index]->toLower() == folded)
            return index;
    return -1;
}

bool parseWholeInteger(const CFlexString& text, std::int32_t& value)
{
    bool isValid = false;
    value = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid;
}

} // namespace

void CAudioParamConverterEnum::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CAudioParamConverterEnum::attrIsBoolean>("is-boolean");
    table.addAttr<&CAudioParamConverterEnum::attrStateNames>("state-names");
}

CErrorChain* CAudioParamConverterEnum::attrIsBoolean(CAttrValue& value)
{
    mIsBoolean = value.getBool();
    return nullptr;
}

CErrorChain* CAudioParamConverterEnum::attrStateNames(CAttrValue& value)
{
    mStateNames.clear();
    mStateShortNames.clear();
    COwnedArray<CFlexString> parts;
    value.getText().split(';', parts, true, true);
    // Both lists grow in step, so one index serves both. "Volume|Vol;Frequency" gives the names
    // Volume and Frequency with the short names Vol and Frequen; pieces after the second are
    // dropped.
    for (const CFlexString* part : parts) {
        COwnedArray<CFlexString> pieces;
        part->split('|', pieces, true, true);
        if (pieces.count() >= 2) {
            mStateNames.addCopy(*pieces[0]);
            mStateShortNames.addNew(pieces[1]->substring(0, kShortNameLength));
        } else {
            mStateNames.addCopy(*part);
            mStateShortNames.addNew(part->substring(0, kShortNameLength));
        }
    }
    return nullptr;
}

bool CAudioParamConverterEnum::parseStateValue(const CFlexString& text, const CAudioParamInfo& info, double base,
                                               double& value) const
{
    const CFlexString folded = text.trim().toLower();
    if (mIsBoolean) {
        if (folded == "false" || folded == "0") {
            value = 0;
            return true;
        }
        if (folded == "true" || folded == "1") {
            value = 1;
            return true;
        }
    }
    int index = indexOfFolded(mStateNames, folded);
    if (index < 0)
        index = indexOfFolded(info.stateNames, folded);
    if (index < 0) {
        // Only the first seven characters count here, so "frequencies" still finds the short name
        // "Frequen".
        const CFlexString prefix = folded.substring(0, kShortNameLength);
        index = indexOfFolded(mStateShortNames, prefix);
        if (index < 0)
            index = indexOfFolded(info.stateShortNames, prefix);
    }
    if (index < 0)
        return false;
    value = base + index;
    return true;
}

double CAudioParamConverterEnum::parseText(const CAudioParamInfo& info, const CFlexString& text, double base,
                                           bool* isValid) const
{
    std::int32_t number = 0;
    // Stays at base when nothing matches, since parseStateValue leaves it untouched on failure.
    double value = base;
    bool found = true;
    if (parseWholeInteger(text, number))
        value = number;
    else
        found = parseStateValue(text, info, base, value);
    if (isValid)
        *isValid = found;
    return value;
}

double CAudioParamConverterEnum::textToValue(const CAudioParamInfo& info, int element, const CFlexString& text,
                                             bool* isValid) const
{
    // With a minimum of 2 the second state reads as 3. Text that matches nothing starts from the
    // rounded minimum, with isValid set to false.
    return clampToElement(info, element, parseText(info, text, roundHalfAwayNanAsZero(minimumOf(info, element)), isValid));
}

double CAudioParamConverterEnum::textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                                      bool* isValid) const
{
    return parseText(info, text, 0.0, isValid);
}

CFlexString CAudioParamConverterEnum::valueToText(const CAudioParamInfo& info, int element, double value,
                                                  const CAudioParamData* data, int form) const
{
    if (mStateNames.isEmpty() && info.stateNames.isEmpty())
        return formatInt64(roundToInt32(value));
    // Subtracted in 64 bits because the difference of two int32 values can overflow. With a
    // minimum of 2, a value of 3.4 rounds to 3 and gives state 1, the second name.
    const std::int64_t state = std::int64_t(roundToInt32(value)) - roundToInt32(minimumOf(info, element));
    const COwnedArray<CFlexString>* names = nullptr;
    const COwnedArray<CFlexString>* shortNames = nullptr;
    // A state past the converter's own names falls through to the description's list at the same
    // index: with two own names and four described ones, state 3 shows the fourth described name.
    if (state >= 0 && state < mStateNames.count()) {
        names = &mStateNames;
        shortNames = &mStateShortNames;
    } else if (state >= 0 && state < info.stateNames.count()) {
        names = &info.stateNames;
        shortNames = &info.stateShortNames;
    }
    if (!names)
        return form == kTextCompact ? CFlexString("Rsv") : CFlexString("Reserve");
    const int index = int(state);
    // A short list with fewer entries than names yields empty text instead of a read past its end.
    const CFlexString& shortName = index < shortNames->count() ? *shortNames->at(index) : getEmptyString();
    if (form == kTextShort)
        return shortName;
    if (form == kTextCompact)
        return shortName.substring(0, 3);
    return *names->at(index);
}

} // namespace qlx
