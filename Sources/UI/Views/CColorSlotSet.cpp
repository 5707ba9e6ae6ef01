/*
 * Turns short colour names into palette colours and keeps the results in two flat tables, one for
 * colour names and one for slot names, with a row per state entered. Setters only change names or
 * bindings and raise the dirty flag; the reads that take an index call update() first, which
 * resolves everything again when the flag is up or the root set's palettes differ from the copies
 * held here. The root set must therefore be bound with setRootColors before the first read.
 */
#include "UI/Views/CColorSlotSet.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Other/Colour/CPaletteData.h"
#include "UI/Binding/CDynamicPalette.h"

#include <cstdio>

namespace qlx {

CColorSlotSet::CColorSlotSet(const CFlexString& ownerName) : mOwnerName(ownerName)
{
    // Enters the empty suffix as state 0; the empty names added below make index 0 valid from the
    // start, and they resolve to the prefix alone.
    setState(CFlexString());
    mColorNames.addNew();
    mSlotNames.addNew();
}

void CColorSlotSet::setName(COwnedArray<CFlexString>& names, int32_t index, const CFlexString& name, bool& isDirty)
{
    // Index 3 in a one-entry list adds three empty names, giving a count of 4. The count is also
    // the row length of the table, so growth moves the cells of later states and needs a new
    // resolve. The index must not be negative.
    while (names.count() <= index) {
        names.addNew();
        isDirty = true;
    }
    if (!(*names[index] == name)) {
        *names[index] = name;
        isDirty = true;
    }
}

void CColorSlotSet::setNamePrefix(const CFlexString& prefix)
{
    if (mNamePrefix == prefix)
        return;
    mNamePrefix = prefix;
    mIsDirty = true;
}

void CColorSlotSet::setSlotName(int32_t index, const CFlexString& name) { setName(mSlotNames, index, name, mIsDirty); }

void CColorSlotSet::setColorName(int32_t index, const CFlexString& name) { setName(mColorNames, index, name, mIsDirty); }

void CColorSlotSet::setDisabledNames(const CFlexString& name)
{
    // One name replaces both defaults, so the disabled fill and the disabled text then resolve to
    // the same colour.
    mDisabledName = name;
    mDisabledTextName = name;
    mIsDirty = true;
}

int32_t CColorSlotSet::findState(const CFlexString& suffix) const { return mStateSuffixes.indexOf(suffix); }

void CColorSlotSet::setState(const CFlexString& suffix)
{
    const int32_t index = findState(suffix);
    // The tables hold a row for every entered state, so going back to a known one only moves the
    // index and costs no resolve.
    if (index >= 0) {
        mCurrentState = index;
        return;
    }
    mStateSuffixes.addCopy(suffix);
    mCurrentState = mStateSuffixes.count() - 1;
    mIsDirty = true;
}

void CColorSlotSet::setPalette(const CPaletteData* palette)
{
    // For the root set, update() compares the pointer with itself, so this mark is what makes a
    // new palette take effect there.
    if (mPalette != palette)
        mIsDirty = true;
    mPalette = palette;
}

void CColorSlotSet::setDynamicPalette(const CDynamicPalette* palette)
{
    if (mDynamicPalette != palette)
        mIsDirty = true;
    mDynamicPalette = palette;
}

void CColorSlotSet::setGradientPosition(double position)
{
    // Marks the set even for an equal position, so callers that step often should compare first.
    mGradientPosition = position;
    mIsDirty = true;
}

CFlexString CColorSlotSet::composeName(const CFlexString& name, int32_t state) const
{
    CFlexString composed;
    // With prefix "Panel" and suffix "Hover", "Text" becomes "PanelText_Hover" and "/Text" becomes
    // "Text_Hover".
    if (name.startsWith("/")) {
        composed = name.substring(1);
    } else {
        composed = mNamePrefix;
        composed.append(name);
    }
    const CFlexString& suffix = *mStateSuffixes[state];
    if (!suffix.isEmpty()) {
        composed.appendChars("_");
        composed.append(suffix);
    }
    return composed;
}

const CColor* CColorSlotSet::lookUp(const CFlexString& name, double position) const
{
    // The fixed palette wins over the dynamic one. At least one must be set, which callers check
    // beforehand.
    return mPalette ? mPalette->findColor(name, position) : mDynamicPalette->findColor(name, position);
}

const CColor* CColorSlotSet::findNamedColor(const CFlexString& name, double position)
{
    update();
    return mPalette || mDynamicPalette ? lookUp(name, position) : nullptr;
}

const CColor* CColorSlotSet::getDefaultColor() const
{
    if (mPalette)
        return &const_cast<CPaletteData*>(mPalette)->getDefaultColor(); // its getter is not const
    return mDynamicPalette ? mDynamicPalette->getDefaultColor() : nullptr;
}

void CColorSlotSet::update()
{
    if (!mRootColors) {
        writeDebugLog(datafault::kRootColorsIsNull);
        return;
    }
    if (!mIsDirty && mPalette == mRootColors->mPalette && mDynamicPalette == mRootColors->mDynamicPalette)
        return;
    mPalette = mRootColors->mPalette;
    mDynamicPalette = mRootColors->mDynamicPalette;
    // Lowered before the palette check, so a missing palette is logged once per change and not at
    // every read.
    mIsDirty = false;
    if (!mPalette && !mDynamicPalette) {
        writeDebugLog(datafault::kPaletteIsNull);
        return;
    }
    const int stateCount = mStateSuffixes.count();
    // Cells lie state by state: with 3 names, index 1 in state 2 is at 1 + 2 * 3 = 7.
    mColorTable.setCount(stateCount * mColorNames.count());
    mSlotTable.setCount(stateCount * mSlotNames.count());
    for (int state = 0; state < stateCount; ++state) {
        for (int index = 0; index < mColorNames.count(); ++index)
            mColorTable[index + state * mColorNames.count()] = lookUp(composeName(*mColorNames[index], state), mGradientPosition);
        for (int index = 0; index < mSlotNames.count(); ++index)
            mSlotTable[index + state * mSlotNames.count()] = lookUp(composeName(*mSlotNames[index], state), mGradientPosition);
    }
    // Disabled names are looked up as they stand, without prefix or suffix, and at gradient
    // position 0.
    mDisabledColor = lookUp(mDisabledName, 0);
    mDisabledTextColor = lookUp(mDisabledTextName, 0);
}

const CColor* CColorSlotSet::getColorInState(int32_t index, int32_t state)
{
    update();
    // Computed in 64 bits so that a wild index or state cannot overflow before the range test.
    const int64_t position = int64_t(index) + int64_t(state) * mColorNames.count();
    if (position < 0 || position >= mColorTable.count()) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %i", datafault::kWrongColorIndex, index);
        writeDebugLog(line);
        return getDefaultColor();
    }
    return mColorTable[static_cast<int>(position)];
}

bool CColorSlotSet::hasColor(int32_t index)
{
    update();
    const int64_t position = int64_t(index) + int64_t(mCurrentState) * mColorNames.count();
    if (position < 0 || position >= mColorTable.count() || (!mPalette && !mDynamicPalette))
        return false;
    // Compares addresses, not colour values: a named colour that merely equals the default still
    // counts as present.
    return mColorTable[static_cast<int>(position)] != getDefaultColor();
}

bool CColorSlotSet::hasOwnSlotColor(int32_t slot)
{
    update();
    const int64_t position = int64_t(slot) + int64_t(mCurrentState) * mSlotNames.count();
    if (position < 0 || position >= mSlotTable.count() || (!mPalette && !mDynamicPalette))
        return false;
    return mSlotTable[static_cast<int>(position)] != getDefaultColor();
}

const CColor* CColorSlotSet::getSlotColorInState(int32_t slot, int32_t state)
{
    update();
    // The slot table has its own row length, the slot-name count.
    const int64_t position = int64_t(slot) + int64_t(state) * mSlotNames.count();
    if (position < 0 || position >= mSlotTable.count()) {
        char line[96];
        std::snprintf(line, sizeof line, "WRONG SLOT INDEX %i (state %i) // %p", slot, state, static_cast<const void*>(this));
        writeDebugLog(line);
        return getDefaultColor();
    }
    return mSlotTable[static_cast<int>(position)];
}

} // namespace qlx
