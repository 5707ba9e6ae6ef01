// CDynamicColor ("ui:dynamic-color"): one named colour of the dynamic palette, computed from a
// tone (up to three for a gradient), brightness, contrast, opacity and a hover brightness. Its
// computed colours live in a CDynamicColorData record the palette owns; views reach them only
// through the palette. A colour with a brightness above 0 also serves as an on/off switch (isOn).
// Until the palette's apply pass marks it ready, attribute changes are stored and nothing is
// computed. User-interface thread, except the colour lookups render threads make between builds.
#pragma once

#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CColor;
class CDynamicColorData;
class CDynamicColorRegistry;

class CDynamicColor : public CObject {
public:
    CDynamicColor() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    // Handlers of the class table: a ready colour recomputes.
    [[nodiscard]] virtual CErrorChain* attrAdjustment(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrHoverBrightness(CAttrValue& value);

    // Recomputes the colour from its attributes; a rebuild tells the palette.
    [[nodiscard]] CErrorChain* update();

    // "rrggbb" in hexadecimal digits of either case as 0xRRGGBB; anything else (also "#rrggbb" and
    // "0xrrggbb") gives -1, unset.
    static std::int32_t parseTone(const CFlexString& text);

    // The colours of a gradient position 0..1, through the parent for a colour that copies it.
    CColor* colorAt(double position) const;
    CColor* hoverColorAt(double position) const;

    bool isOn() const { return mIsOn; }
    // Whether the user may change brightness, contrast, opacity or tone.
    bool isEditable() const { return mIsBrightnessEditable || mIsContrastEditable || mIsOpacityEditable || mIsToneEditable; }
    bool isBrightnessEditable() const { return mIsBrightnessEditable; }
    bool isContrastEditable() const { return mIsContrastEditable; }
    bool isEnableEditable() const { return mIsEnableEditable; }
    bool isOpacityEditable() const { return mIsOpacityEditable; }
    bool isToneEditable() const { return mIsToneEditable; }
    double getEditableBrightnessMin() const { return mEditableBrightnessMin; }
    double getEditableBrightnessMax() const { return mEditableBrightnessMax; }

    // What the palette's apply pass reads and sets.
    const CFlexString& getName() const { return mName; }
    const CFlexString& getHoverName() const { return mHoverName; }
    const CFlexString& getCopyDefaultFrom() const { return mCopyDefaultFrom; }
    double getDefaultBrightness() const { return mDefaultBrightness; }
    double getDefaultContrast() const { return mDefaultContrast; }
    double getDefaultOpacity() const { return mDefaultOpacity; }
    std::int32_t getDefaultTone() const { return mDefaultTone; }
    bool isCopyParent() const { return mIsCopyParent; }
    bool isReady() const { return mIsReady; }
    void setReady(bool isReady) { mIsReady = isReady; }
    bool isFromParam() const { return mIsFromParam; }
    void setFromParam(bool isFromParam) { mIsFromParam = isFromParam; }
    CDynamicColorData* getData() const { return mData; }

private:
    // The first colour up the copy-parent chain that has data of its own.
    const CDynamicColor& source() const;
    [[nodiscard]] CErrorChain* parseEditableFeatures(const CFlexString& features);

    CDynamicColorData* mData = nullptr; // owned by the palette
    CFlexString mName;
    CFlexString mHoverName;
    CFlexString mCopyDefaultFrom;
    double mEditableBrightnessMin = -25;
    double mEditableBrightnessMax = 25;
    CDynamicColorRegistry* mPalette = nullptr; // the palette named by "palette"
    bool mIsReady = false;
    bool mIsCopyParent = false;
    bool mIsBrightnessEditable = false;
    bool mIsContrastEditable = false;
    bool mIsEnableEditable = false;
    bool mIsOpacityEditable = false;
    bool mIsToneEditable = false;
    bool mIsOn = false;
    bool mIsFromParam = false;
    double mDefaultBrightness = 0;
    double mDefaultContrast = 0;
    double mDefaultOpacity = 0;
    std::int32_t mDefaultTone = -1;
    std::int32_t mDefaultTone2 = -1;
    std::int32_t mDefaultTone3 = -1;
};

} // namespace qlx
