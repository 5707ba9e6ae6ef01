// CColorSlotSet: the colours of one view (or of the views that share it), composed from a name
// prefix, slot or colour names and the colour-state suffix, resolved in the window's palette for
// every state entered so far. Owns its names and tables, not the palettes or colours.
//
// Changed on the user-interface thread only. While sectors are drawn, threads read the resolved
// tables with the state index they were given (findState), and nothing is written.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>

namespace qlx {

class CColor;
class CDynamicPalette;
class CPaletteData;

class CColorSlotSet : public CPooled {
public:
    explicit CColorSlotSet(const CFlexString& ownerName);
    CColorSlotSet(const CColorSlotSet&) = delete;
    CColorSlotSet& operator=(const CColorSlotSet&) = delete;

    // Names; each change marks the set for a new resolve.
    void setNamePrefix(const CFlexString& prefix);
    void setSlotName(int32_t index, const CFlexString& name);
    void setColorName(int32_t index, const CFlexString& name);
    void setDisabledNames(const CFlexString& name);
    // Selects the state of that suffix, entering it (and marking the set) when new.
    void setState(const CFlexString& suffix);
    // The index of an entered state, or -1; reads nothing shared but the suffix list.
    int32_t findState(const CFlexString& suffix) const;
    int32_t getCurrentState() const { return mCurrentState; }

    // Palettes: the root set's binding reaches every set of the window at its next update.
    void setRootColors(CColorSlotSet* rootColors) { mRootColors = rootColors; }
    void setPalette(const CPaletteData* palette);
    void setDynamicPalette(const CDynamicPalette* palette);
    void setGradientPosition(double position);
    double getGradientPosition() const { return mGradientPosition; }
    void markDirty() { mIsDirty = true; }

    // Resolves the tables when a name, a state or the root's palettes changed.
    void update();
    // Reads (after update): the colour of an index in the current state or in a given one; a
    // position outside the table writes a line and gives the palette's default colour.
    const CColor* getColor(int32_t index) { return getColorInState(index, mCurrentState); }
    const CColor* getColorInState(int32_t index, int32_t state);
    bool hasColor(int32_t index);
    const CColor* getSlotColor(int32_t slot) { return getSlotColorInState(slot, mCurrentState); }
    const CColor* getSlotColorInState(int32_t slot, int32_t state);
    // The slot resolves to a colour of its own, not to the palette's default.
    bool hasOwnSlotColor(int32_t slot);
    // A colour of the palette by its full name, unprefixed (after update); null without a palette.
    const CColor* findNamedColor(const CFlexString& name, double position);
    const CColor* getDisabledColor() const { return mDisabledColor; }
    const CColor* getDisabledTextColor() const { return mDisabledTextColor; }

    int getSlotCount() const { return mSlotNames.count(); }
    int getStateCount() const { return mStateSuffixes.count(); }
    const CFlexString& getSlotName(int32_t index) const { return *mSlotNames[index]; }
    const CFlexString& getOwnerName() const { return mOwnerName; }
    // The palette name of a slot or colour name in a state: prefix (unless "/"), name, "_" suffix.
    CFlexString composeName(const CFlexString& name, int32_t state) const;

private:
    const CColor* lookUp(const CFlexString& name, double position) const;
    const CColor* getDefaultColor() const;
    static void setName(COwnedArray<CFlexString>& names, int32_t index, const CFlexString& name, bool& isDirty);

    CFlexString mNamePrefix;
    CInlineArray<const CColor*> mColorTable; // index + state * colour-name count
    COwnedArray<CFlexString> mColorNames;
    COwnedArray<CFlexString> mSlotNames;
    COwnedArray<CFlexString> mStateSuffixes; // entry 0: the base state
    int32_t mCurrentState = 0;
    const CColor* mDisabledColor = nullptr;
    CFlexString mDisabledName = "Disabled";
    const CColor* mDisabledTextColor = nullptr;
    CFlexString mDisabledTextName = "DisabledText";
    const CDynamicPalette* mDynamicPalette = nullptr;
    double mGradientPosition = 0;
    bool mIsDirty = true;
    const CPaletteData* mPalette = nullptr;
    CColorSlotSet* mRootColors = nullptr;
    CInlineArray<const CColor*> mSlotTable; // slot + state * slot-name count
    CFlexString mOwnerName;
};

} // namespace qlx
