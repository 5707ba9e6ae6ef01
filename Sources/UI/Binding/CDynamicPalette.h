// CDynamicPalette ("ui:dynamic-palette"): the object "ui.palette" that owns the user-adjustable
// colours of the interface (its CDynamicColor children). It answers colour lookups by name, keeps
// every colour's computed record and saves them as the application-data item "ui-palette-cache"
// (so an unchanged start rebuilds nothing), applies the palette value of its UI parameter
// ".ui-param-palette" to its colours and writes it back when a colour changes, and fills the
// colour list "color-list". Raises "dynamic-palette-updated" (colours changed) and
// "palette-updated-from-param" (the parameter changed). Owns the records; user-interface thread,
// lookups also from render threads while that thread waits.
#pragma once

#include "Audio/CAudioPreset.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"
#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicColorRegistry.h"
#include "UI/Binding/CUIParamUpdateHandler.h"

#include <cstdint>
#include <functional>

namespace qlx {

class CDynamicColor;
class CDynamicColorData;
class CPosInputStream;

class CDynamicPalette : public CObject, public CUIParamUpdateHandler, public CDynamicColorRegistry {
public:
    // The versions of the stored forms.
    static constexpr std::int32_t kValueVersion = 1;
    static constexpr std::int32_t kCacheVersion = 2;

    CDynamicPalette() = default;
    ~CDynamicPalette() override;
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void detach() override;
    [[nodiscard]] CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) override;

    // Lookups: the colour of a name (or of a hover name) at a gradient position 0..1; an unknown
    // name writes "Color not found" and gives the fallback colour, never null.
    const CColor* findColor(const CFlexString& name, double position) const;
    // The colour of unknown names; callers tell an unknown name by this pointer.
    const CColor* getDefaultColor() const { return &mFallbackColor; }
    // The colour registered under a name (not a hover name), or null.
    CDynamicColor* findDynamicColor(const CFlexString& name) const;

    // For the dynamic colours.
    CDynamicColorData* getColorData(const CFlexString& name, std::int32_t gradientSize, bool isHoverable) override;
    void registerColor(CDynamicColor& color, const CFlexString& name, const CFlexString& hoverName) override;
    [[nodiscard]] CErrorChain* onColorChanged() override;

    // The palette value: version 1, then per editable colour name, brightness, contrast, opacity
    // and the three tones, ended by an empty name. applyValue sets the colours from one (a value of
    // another version, or one that cannot be read, resets every editable colour to its defaults)
    // and computes every colour; formatValue writes the colours' current values.
    [[nodiscard]] CErrorChain* applyValue(const CInlineBuf<std::uint8_t>& value);
    [[nodiscard]] CErrorChain* formatValue(CInlineBuf<std::uint8_t>& value) const;
    // The cache record: version 2, the record count, then each name and record in name order.
    void formatCache(CInlineBuf<std::uint8_t>& record);
    // Whether a record was rebuilt since the cache was read or written (the cache is then
    // written when the palette goes).
    bool isDirty() const { return mIsDirty; }
    bool isApplying() const { return mIsApplying; }

    // "rrggbb" of a tone in lower case; the empty text for an unset tone.
    static CFlexString formatTone(std::int32_t tone);
    // Whether a palette value can be read whole: every name's length within the bytes left (a
    // negative one is damage) and every entry complete. A value of another version reads as none.
    [[nodiscard]] static CErrorChain* checkValue(const CInlineBuf<std::uint8_t>& value);
    // The palette value's form in a scheme file (the colour settings' parameter "palette"): the
    // Load commands check it before a file is taken.
    static const CAudioPreset::SItemForm& getSchemeItemForm();

private:
    using CColorMap = CTreeMap<CFlexString, CDynamicColor*>;
    struct SValueEntry {
        CFlexString name;
        double brightness = 0, contrast = 0, opacity = 0;
        std::int32_t tones[3] = {};
    };
    using ValueEntryStep = std::function<CErrorChain*(const SValueEntry&)>;

    [[nodiscard]] CErrorChain* applyParamValue();
    [[nodiscard]] CErrorChain* writeParamValue();
    [[nodiscard]] CErrorChain* updateColorList();
    // Reads the stored entries into the colour's attributes; false when the value is unreadable.
    [[nodiscard]] CErrorChain* readValueEntries(const CInlineBuf<std::uint8_t>& value);
    // Reads a value of version 1 entry by entry up to its terminator, each passed to step (when given).
    [[nodiscard]] static CErrorChain* readValue(const CInlineBuf<std::uint8_t>& value, const ValueEntryStep& step);
    [[nodiscard]] CErrorChain* resetToDefaults(CDynamicColor& color);
    // A cache that cannot be read counts as none: it is logged and the records are rebuilt.
    void readCache();
    [[nodiscard]] CErrorChain* readCacheRecords(CPosInputStream& stream);
    void writeCache();
    void deleteColorData();
    void writeTimingLine(const char* label, std::int64_t startTicks) const;

    CTreeMap<CFlexString, CDynamicColorData*> mColorData; // owned records
    CColorMap mColors;
    CColorMap mHoverColors;
    CColor mFallbackColor;
    bool mIsDirty = false;
    std::int32_t mPaletteSlot = -1;
    bool mIsApplying = false;
};

} // namespace qlx
